// The stargarden command as the user runs it: each test works in a fresh
// folder, runs the built executable and checks its output files by decoding
// them again with the FFmpeg libraries.
#include <cstring>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "CommandFixture.h"
#include "core/Plugin.h"
#include "render/ContactSheet.h"

namespace {

// One raw frame in Matroska (.mkv) or QuickTime (.mov), as a camera or an
// editor writes it: fill paints the planes; the stream carries a colour matrix
// and range and, in QuickTime, the display rotation a phone held upright sets.
struct RawClip {
  int width, height;
  AVPixelFormat format;
  std::function<void(AVFrame*)> fill;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  double rotation = 0;  // the angle handed to av_display_rotation_set
};

void WriteRawClip(const std::string& path, const RawClip& clip) {
  AVFormatContext* container = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&container, nullptr, nullptr, path.c_str()), 0);
  const AVCodec* raw = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
  AVCodecContext* codec = avcodec_alloc_context3(raw);
  codec->width = clip.width;
  codec->height = clip.height;
  codec->pix_fmt = clip.format;
  codec->time_base = {1, 25};
  codec->colorspace = clip.matrix;
  codec->color_range = clip.range;
  ASSERT_GE(avcodec_open2(codec, raw, nullptr), 0);
  AVStream* stream = avformat_new_stream(container, nullptr);
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  if (clip.rotation != 0) {
    auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 36));
    av_display_rotation_set(matrix, clip.rotation);
  }
  ASSERT_GE(avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(container, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = clip.width;
  frame->height = clip.height;
  av_frame_get_buffer(frame, 0);
  clip.fill(frame);
  frame->pts = 0;
  avcodec_send_frame(codec, frame);
  avcodec_send_frame(codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(codec, packet) == 0) {
    packet->duration = 1;  // QuickTime drops a frame that lasts no time
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    av_interleaved_write_frame(container, packet);
  }
  av_write_trailer(container);
  avio_closep(&container->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(container);
}

// A 16x16 frame of flat colour, 4:2:0.
void WriteFlatYuv(const std::string& path, uint8_t y, uint8_t cb, uint8_t cr, AVColorSpace matrix,
                  AVColorRange range) {
  auto fill = [=](AVFrame* frame) {
    for (int plane = 0; plane < 3; ++plane)
      for (int row = 0; row < (plane ? 8 : 16); ++row)
        memset(frame->data[plane] + row * frame->linesize[plane], plane == 0 ? y : plane == 1 ? cb : cr,
               plane ? 8 : 16);
  };
  WriteRawClip(path, {16, 16, AV_PIX_FMT_YUV420P, fill, matrix, range});
}

}  // namespace

TEST_F(Command, ListNamesTheEffectsAndWhichAreBuilt) {
  fs::create_directory(folder / "plugins");
  fs::copy_file(kPassThrough, folder / "plugins" / "QZArrayBoxes.so");
  Outcome run = Stargarden("list", "STARGARDEN_PLUGINS=plugins");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Plugins in plugins\n"), std::string::npos) << run.out;
  for (const char* line : {"tunnel    QZTunnel.so          not built", "boxes     QZArrayBoxes.so      available",
                           "screens   QZArrayScreens.so    not built"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("FFGL 2.1"), std::string::npos) << run.out;  // none built
  // A 2.1 form, when built beside the folder, under the short name render takes.
  fs::create_directory(folder / "plugins-ffgl2");
  fs::copy_file(kPassThrough, folder / "plugins-ffgl2" / "QZMultiSphere2.so");
  run = Stargarden("list", "STARGARDEN_PLUGINS=plugins");
  EXPECT_NE(run.out.find("    not built\nFFGL 2.1 forms in plugins-ffgl2\n  spheres2  QZMultiSphere2.so    available\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("tunnel2"), std::string::npos) << run.out;  // not built: not listed
  // --plugins wins over the variable; without either, plugins/ beside the command.
  EXPECT_NE(Stargarden("list --plugins elsewhere", "STARGARDEN_PLUGINS=plugins").out.find("Plugins in elsewhere\n"),
            std::string::npos);
  EXPECT_NE(Stargarden("list", "unset STARGARDEN_PLUGINS;").out.find("Plugins in " STARGARDEN_PLUGIN_DIR "\n"),
            std::string::npos);
}

TEST_F(Command, InfoPrintsTheRecordAndEveryParameterWithItsExactName) {
  Outcome run = Stargarden("info " + kPassThrough);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line : {"ID           QZPT\n", "Name         QZPassThroughTes\n", "Type         effect\n",
                           "API version  1.0\n", "Version      1.0\n", "Description  QZ StarGarden version 1.2\n",
                           "About        Test effect of the QZ StarGarden kit\n", "Parameters (5):\n",
                           "      0  standard  0.04      4             \"Count\"\n",
                           "      1  standard  0.5       Mid           \"Mode\"\n",
                           "      2  boolean   1         -             \"Switch\"\n",
                           "      4  standard  0.25      -             \"A name longer th\"\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;

  run = Stargarden("info " + kColour);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("      1  standard  0.5       50            \"H\\V texture\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("      2  standard  0.75      75            \"Blue \"quoted\"\"\n"), std::string::npos);
}

TEST_F(Command, InfoOfTheTunnelListsEveryParameterTheHostLibrarySees) {
  const std::string tunnel = PluginPath("QZTunnel");
  if (!fs::exists(tunnel)) GTEST_SKIP() << "the tunnel is not built";
  Outcome run = Stargarden("info tunnel", "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR);
  ASSERT_EQ(run.status, 0) << run.err;
  Plugin plugin(tunnel);
  EXPECT_NE(run.out.find("Parameters (" + std::to_string(plugin.Parameters().size()) + "):"), std::string::npos);
  for (const ParameterInfo& p : plugin.Parameters())
    EXPECT_NE(run.out.find("\"" + p.name + "\"\n"), std::string::npos) << p.name;
  EXPECT_NE(run.out.find("\"H\\V texture\"\n"), std::string::npos);
}

TEST_F(Command, RendersThePatternExactlyThroughThePassThrough) {
  Outcome run = Stargarden("render " + kPassThrough + " --frames 4 --size 96x64 --output seq.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"seq_0001.png", "seq_0002.png", "seq_0003.png", "seq_0004.png"}));
  for (int k = 0; k < 4; ++k) {
    std::vector<Image> frames = Decode("seq_000" + std::to_string(k + 1) + ".png");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 96);
    EXPECT_EQ(frames[0].height, 64);
    EXPECT_EQ(Difference(frames[0], Pattern(k, 96, 64)), 0) << "frame " << k << " is not pattern frame " << k;
  }
  // One frame gives one PNG under the name as given.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 1 --size 30x20 -o one.png").status, 0);
  EXPECT_EQ(Decode("one.png").size(), 1u);
  // --seek starts the pattern later too: 1.5 s at 20 fps is pattern frame 30.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 96x64 --fps 20 --seek 1.5 -o later.png").status, 0);
  EXPECT_EQ(Difference(Decode("later_0001.png")[0], Pattern(30, 96, 64)), 0);
  EXPECT_EQ(Difference(Decode("later_0002.png")[0], Pattern(31, 96, 64)), 0);
  // Without --output: out/ and the effect's name, a video or one PNG.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16").status, 0);
  EXPECT_EQ(Decode("out/QZPassThrough.mp4").size(), 2u);
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 1 --size 32x16").status, 0);
  EXPECT_EQ(Decode("out/QZPassThrough.png")[0].width, 32);
  // Folders named in --output are made as needed, as in the README's examples.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16 -o out/new/clip.mp4").status, 0);
  EXPECT_EQ(Decode("out/new/clip.mp4").size(), 2u);
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16 -o shots/seq.png").status, 0);
  EXPECT_EQ(Decode("shots/seq_0002.png").size(), 1u);
  // The extension in any case.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16 -o upper.PNG").status, 0);
  EXPECT_EQ(Difference(Decode("upper_0002.PNG")[0], Pattern(1, 32, 16)), 0);
}

TEST_F(Command, RendersVideoInAndOutWithTheRightFramesAndSize) {
  Outcome run = Stargarden("render " + kPassThrough + " --frames 12 --size 96x64 --output clip.mp4");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Image> clip = Decode("clip.mp4");
  ASSERT_EQ(clip.size(), 12u);
  EXPECT_EQ(clip[0].width, 96);
  EXPECT_EQ(clip[0].height, 64);
  for (int k : {0, 11}) EXPECT_LT(Difference(clip[k], Pattern(k, 96, 64)), 12) << k;
  // Tagged with the matrix and range it was encoded with, so that players do
  // not guess BT.709 for HD sizes.
  for (const char* name : {"tagged.mp4", "tagged.mkv"}) {
    ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 1280x720 -o " + name).status, 0);
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, (folder / name).c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const AVCodecParameters* video = format->streams[0]->codecpar;
    EXPECT_EQ(video->color_space, AVCOL_SPC_SMPTE170M) << name;
    EXPECT_EQ(video->color_range, AVCOL_RANGE_MPEG) << name;
    EXPECT_EQ(video->color_primaries, AVCOL_PRI_BT709) << name;
    EXPECT_EQ(video->color_trc, AVCOL_TRC_IEC61966_2_1) << name;
    avformat_close_input(&format);
  }

  // The clip as input, whole (the default length) and from 0.2 s on (frame 6 at 30 fps).
  run = Stargarden("render " + kPassThrough + " --input clip.mp4 --output again.mp4");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Decode("again.mp4").size(), 12u);
  run = Stargarden("render " + kPassThrough + " -i clip.mp4 --seek 0.2 -o seek.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(folder / "seek_0006.png"));
  EXPECT_FALSE(fs::exists(folder / "seek_0007.png"));
  Image seekFirst = Decode("seek_0001.png")[0];
  EXPECT_LT(Difference(seekFirst, Pattern(6, 96, 64)), 12);
  EXPECT_GT(Difference(seekFirst, Pattern(0, 96, 64)), 3 * Difference(seekFirst, Pattern(6, 96, 64)));
  // Scaled to the size asked for.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -i clip.mp4 --size 48x32 -n 1 -o small.png").status, 0);
  EXPECT_EQ(Decode("small.png")[0].width, 48);
  EXPECT_EQ(Decode("small.png")[0].height, 32);
  // The still-image path: a PNG repeated for every frame asked for.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 1 --size 96x64 -o frame.png").status, 0);
  run = Stargarden("render " + kPassThrough + " -i frame.png -n 3 -o still_%02d.png");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"still_01.png", "still_02.png", "still_03.png"})
    EXPECT_EQ(Difference(Decode(name)[0], Pattern(0, 96, 64)), 0) << name;
  // An input shorter than the render holds its last picture, not an older one.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16 -o short_%d.png").status, 0);
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -i short_%d.png -n 6 -o held.png").status, 0);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(Difference(Decode("held_000" + std::to_string(k + 1) + ".png")[0], Pattern(std::min(k, 1), 32, 16)), 0)
        << "frame " << k;
  // A numbered image sequence as input.
  run = Stargarden("render " + kPassThrough + " -i still_%02d.png -o sequence.mp4");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Decode("sequence.mp4").size(), 3u);
  // One that starts at a later number, as a cut from a longer sequence does.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 2 --size 32x16 -o later_%04d.png").status, 0);
  fs::rename(folder / "later_0001.png", folder / "later_0120.png");
  fs::rename(folder / "later_0002.png", folder / "later_0121.png");
  run = Stargarden("render " + kPassThrough + " -i later_%04d.png -o copy.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(folder / "copy_0003.png"));
  EXPECT_EQ(Difference(Decode("copy_0002.png")[0], Pattern(1, 32, 16)), 0);
}

TEST_F(Command, DecodesColoursByTheMatrixAndRangeTheInputIsTaggedWith) {
  struct Case {
    const char* name;
    uint8_t y, cb, cr;
    AVColorSpace matrix;
    AVColorRange range;
    uint8_t r, g, b;
  } cases[] = {
      {"red709", 63, 102, 240, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 255, 0, 0},  // as HD cameras and phones tag it
      {"green709", 173, 42, 26, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0, 255, 0},
      {"red601", 81, 90, 240, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 255, 0, 0},
      {"redUntagged", 81, 90, 240, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 255, 0, 0},  // taken as 601
      {"greyFull", 200, 128, 128, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 200, 200, 200},
  };
  for (const Case& c : cases) {
    WriteFlatYuv((folder / (std::string(c.name) + ".mkv")).string(), c.y, c.cb, c.cr, c.matrix, c.range);
    Outcome run = Stargarden("render " + kPassThrough + " -i " + c.name + ".mkv -n 1 -o " + c.name + ".png");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto frames = Decode(std::string(c.name) + ".png");  // kept: p points into it
    const uint8_t* p = frames[0].At(8, 8);
    EXPECT_NEAR(p[0], c.r, 3) << c.name;
    EXPECT_NEAR(p[1], c.g, 3) << c.name;
    EXPECT_NEAR(p[2], c.b, 3) << c.name;
  }
}

TEST_F(Command, TurnsVideoAsItsDisplayMatrixSays) {
  // Red on the left, blue on the right, stored as the camera saw it.
  auto halves = [](AVFrame* frame) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
        p[0] = x < 16 ? 255 : 0, p[1] = 0, p[2] = x < 16 ? 0 : 255;
      }
  };
  struct Case {
    double rotation;
    int width, height;
    int redX, redY, blueX, blueY;  // from the top left of the output
  } cases[] = {
      {0, 32, 16, 4, 8, 28, 8},
      // A phone held upright writes the matrix [0 1, -1 0] that FFmpeg's
      // rotation_set(90) makes (and its tools report as -90): shown turned
      // clockwise, red on top.
      {90, 16, 32, 8, 4, 8, 28},
      {-90, 16, 32, 8, 28, 8, 4},
      {180, 32, 16, 28, 8, 4, 8},
  };
  for (const Case& c : cases) {
    WriteRawClip((folder / "turned.mov").string(), {32, 16, AV_PIX_FMT_RGB24, halves, AVCOL_SPC_UNSPECIFIED,
                                                    AVCOL_RANGE_UNSPECIFIED, c.rotation});
    Outcome run = Stargarden("render " + kPassThrough + " -i turned.mov -n 1 -o turned.png");
    ASSERT_EQ(run.status, 0) << run.err;
    Image turned = Decode("turned.png")[0];
    EXPECT_EQ(turned.width, c.width) << c.rotation;
    EXPECT_EQ(turned.height, c.height) << c.rotation;
    EXPECT_TRUE(turned.At(c.redX, c.redY)[0] > 200 && turned.At(c.redX, c.redY)[2] < 50) << c.rotation;
    EXPECT_TRUE(turned.At(c.blueX, c.blueY)[2] > 200 && turned.At(c.blueX, c.blueY)[0] < 50) << c.rotation;
  }
}

TEST_F(Command, SetChangesTheOutputByExactNameAndRampsAcrossFrames) {
  // Options may come before the effect: each --set takes one value.
  Outcome run = Stargarden("render --set Red=1 --set 'H\\V texture=0' --set 'Blue \"quoted\"=0.5' " + kColour +
                           " -n 1 --size 8x8 -o set.png");
  ASSERT_EQ(run.status, 0) << run.err;
  Image set = Decode("set.png")[0];
  const uint8_t* p = set.rgba.data();
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 128, 1);
  run = Stargarden("render " + kColour + " -n 1 --size 8x8 -o defaults.png");
  Image defaults = Decode("defaults.png")[0];
  p = defaults.rgba.data();
  EXPECT_NEAR(p[0], 64, 1);  // Red's default 0.25
  EXPECT_NEAR(p[1], 128, 1);
  EXPECT_NEAR(p[2], 191, 1);

  run = Stargarden("render " + kColour + " -n 5 --size 8x8 -o ramp.png --set Red=0:1 --set 'H\\V texture=1:0'");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int k = 0; k < 5; ++k) {
    Image frame = Decode("ramp_000" + std::to_string(k + 1) + ".png")[0];
    const uint8_t* q = frame.rgba.data();
    EXPECT_NEAR(q[0], 255 * k / 4.0, 1) << k;
    EXPECT_NEAR(q[1], 255 * (4 - k) / 4.0, 1) << k;
  }
}

TEST_F(Command, ErrorsExitWithStatus2AndOneMessageAndLeaveNoOutput) {
  std::ofstream(folder / "garbage.mp4") << "this is not a video";
  std::ofstream(folder / "junk.so") << "this is not a library";
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 10 --size 64x48 -o good.mp4").status, 0);
  std::string good = ReadFile(folder / "good.mp4");
  std::ofstream(folder / "cut.mp4", std::ios::binary) << good.substr(0, good.size() / 2);
  fs::create_directory(folder / "blocked_0002.png");
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 8 --size 32x16 -o gap_%04d.png").status, 0);
  fs::remove(folder / "gap_0004.png");
  {
    MediaWriter wide((folder / "wide.png").string(), 16400, 2, 30, 1);
    wide.Write(Image(16400, 2));
    wide.Finish();
  }
  struct Case {
    std::string args, environment, message;
  } cases[] = {
      {"render nosuch -o out.mp4", "", "unknown effect \"nosuch\""},
      {"info nosuch", "", "unknown effect \"nosuch\""},
      {"render screens -o out.mp4", "STARGARDEN_PLUGINS=" + folder.string(), "effect \"screens\" is not available"},
      {"render " + kColour + " --set Green=1 -o out.mp4", "", "has no parameter named \"Green\""},
      {"render " + kColour + " --set 'Red=up' -o out.mp4", "", "\"up\" is not a number"},
      {"render " + kColour + " --size 640 -o out.mp4", "", "size \"640\""},
      {"render " + kColour + " -i missing.mp4 -o out.mp4", "", "cannot read missing.mp4: No such file"},
      {"render " + kColour + " -i garbage.mp4 -o out.mp4", "", "cannot read garbage.mp4: Invalid data"},
      {"render " + kColour + " -i cut.mp4 -o out.mp4", "", "cut.mp4"},
      // Wider than OpenGL's largest texture once rounded up to a power of two.
      {"render " + kPassThrough + " -i wide.png -n 1 -o out.png", "", "16400x2"},
      // FFmpeg names the picture missing from a sequence only in its log.
      {"render " + kColour + " -i gap_%04d.png -o out.mp4", "", "gap_0004.png"},
      {"render " + kColour + " -o garbage.mp4/out.mp4", "", "cannot write garbage.mp4/out.mp4: Not a directory"},
      {"gallery --output garbage.mp4/shots", "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR,
       "cannot write garbage.mp4/shots: Not a directory"},
      {"render " + kColour + " -o out.xyz", "", "cannot write out.xyz: unknown output format"},
      // Formats that write files of their own would bypass the temporary name.
      {"render " + kColour + " -n 1 -o out.jpg", "", "cannot write out.jpg: not a video container"},
      {"render " + kColour + " -o out.m3u8", "", "cannot write out.m3u8: not a video container"},
      // The PSP muxer refuses a stream without sound only once its file is open.
      {"render " + kColour + " -o out.psp", "", "cannot write out.psp: Invalid argument"},
      {"render " + kColour + " --size 63x48 -o out.mp4", "", "needs an even width and height"},
      {"render ./junk.so -o out.mp4", "", "./junk.so: cannot load the plugin"},
      {"render " + kMixer + " --set Title@2 -o out.mp4", "", "\"Title\" is not an event"},
      {"info ./junk.so", "", "./junk.so: cannot load the plugin"},
      {"render " + kPassThrough + " -o out.mp4", "MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object",
       "failed to instantiate"},
      // The effect fails half way through (Red above 1): the video begun is removed.
      {"render " + kColour + " -n 6 --size 16x16 --set Red=0:2 -o out.mp4", "", "failed to draw frame 3"},
      {"render " + kColour + " -n 6 --size 16x16 --set Red=0:2 -o out.png", "", "failed to draw frame 3"},
      // A folder in the way of the second picture: the first is not left behind either.
      {"render " + kColour + " -n 3 --size 8x8 -o blocked.png", "", "cannot write blocked_0002.png"},
  };
  std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    Outcome run = Stargarden(c.args, c.environment);
    EXPECT_EQ(run.status, 2) << c.args;
    std::string line = run.err.substr(run.err.find("stargarden: "));
    EXPECT_NE(line.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Files(), before) << c.args;
    EXPECT_FALSE(fs::exists(folder / "out")) << c.args;
  }
}

TEST_F(Command, NumbersOutOfRangeAreRefusedByName) {
  // "nan" and "1e300" once slipped through: the first rendered at 30 fps, the
  // second from the start of the clip; "0" was answered with the whole range of a double.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 4 --size 32x16 -o clip.mp4").status, 0);
  for (const char* option : {"--frames 0", "--frames -3", "--fps 0", "--fps nan", "--fps inf", "--fps 1e-9",
                             "--seek nan", "--seek -1", "--seek 1e300"}) {
    std::string value = std::string(option).substr(std::string(option).find(' ') + 1);
    Outcome run = Stargarden("render " + kPassThrough + " -i clip.mp4 -o out.mp4 " + option);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_NE(run.err.find("\"" + value + "\" must be"), std::string::npos) << option << "\n" << run.err;
    EXPECT_EQ(run.err.find("179769"), std::string::npos) << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"clip.mp4"}) << option;
  }
}

TEST_F(Command, InterruptStopsTheRenderAndRemovesItsUnfinishedFiles) {
  // A render far longer than the wait before SIGTERM (a shell's background job
  // ignores SIGINT, so Ctrl-C is stood in for by SIGTERM). The signal goes once
  // the render has begun its file (up to 60 s on a busy machine), so that it
  // finds the command's handler in place.
  std::string command = "cd '" + folder.string() + "' && { " STARGARDEN_COMMAND " render " + kPassThrough +
                        " --frames 1000000 --size 64x32 -q -o long.mp4 2>stderr.txt & pid=$!; "
                        "for i in $(seq 600); do [ -e .long.mp4.part ] && break; sleep 0.1; done; "
                        "kill -TERM $pid; wait $pid; echo $? >status.txt; }";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(folder / "status.txt"), "130\n");
  EXPECT_NE(ReadFile(folder / "stderr.txt").find("stargarden: interrupted"), std::string::npos);
  fs::remove(folder / "status.txt");
  fs::remove(folder / "stderr.txt");
  EXPECT_EQ(Files(), std::vector<std::string>{});  // neither long.mp4 nor .long.mp4.part
}

TEST_F(Command, AStageThatFailsStopsTheOtherStagesOfALongRender) {
  // Decoding, drawing and encoding run on threads of their own, a few frames
  // apart: whichever fails, the others must stop (not wait for its frames for
  // good; the timeout turns that into a failure), the message is its own and
  // nothing is left behind.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 8 --size 16x16 -o gap_%04d.png").status, 0);
  fs::remove(folder / "gap_0004.png");
  fs::create_directory(folder / "blocked_0002.png");
  struct Case {
    std::string args, message;
  } cases[] = {
      {"-i gap_%04d.png -o out.mp4", "gap_0004.png"},        // decoding
      {"--set Red=2 -o out.mp4", "failed to draw frame 0"},  // the effect
      {"-o blocked.png", "cannot write blocked_0002.png"},   // encoding
  };
  std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    Outcome run = Stargarden("render " + kColour + " --frames 1000 --size 16x16 -q " + c.args, "timeout 60");
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find("stargarden: "), std::string::npos) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(Files(), before) << c.args;
  }
}

TEST_F(Command, GalleryRendersAClipEachAndALabelledContactSheet) {
  fs::create_directory(folder / "plugins");
  fs::copy_file(PluginPath("QZArrayScreens"), folder / "plugins" / "QZArrayScreens.so");
  Outcome run = Stargarden("gallery --output out/shots", "STARGARDEN_PLUGINS=plugins");  // folders made as needed
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* clip : {"out/shots/screens.mp4", "out/shots/screens-1.mp4", "out/shots/screens-2.mp4"}) {
    std::vector<Image> frames = Decode(clip);
    ASSERT_EQ(frames.size(), 60u) << clip;
    EXPECT_EQ(frames[0].width, 256);
  }
  std::vector<Image> sheet = Decode("out/shots/gallery.png");
  ASSERT_EQ(sheet.size(), 1u);
  SheetLayout layout = LayoutSheet(3, 3, 256, 144);
  EXPECT_EQ(sheet[0].width, layout.width);
  EXPECT_EQ(sheet[0].height, layout.height);
}

TEST_F(Command, AGalleryPictureThatFailsFailsTheGallery) {
  // A stand-in without the tunnel's parameters: its gallery settings name none of them.
  fs::create_directory(folder / "plugins");
  fs::copy_file(kPassThrough, folder / "plugins" / "QZTunnel.so");
  Outcome run = Stargarden("gallery --output out/shots", "STARGARDEN_PLUGINS=plugins");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("stargarden: gallery picture out/shots/tunnel-1.mp4: plugins/QZTunnel.so has no parameter "
                         "named \"Count rings\""),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(folder / "out/shots/gallery.png"));
}
