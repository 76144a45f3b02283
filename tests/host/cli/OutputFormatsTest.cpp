// What a render hands on to players and editors, checked by decoding its file
// again: the input's sound (copied or re-encoded, cut to the rendered range, in
// step with the picture), sizes every codec takes, each codec in its
// containers, and the effect's alpha where the codec keeps one.
#include "Clips.h"
#include "CommandFixture.h"
#include "media/Codecs.h"

namespace {

// Every white frame of a decoded clip, as a time at the clip's rate.
std::vector<double> WhiteFrames(const std::vector<Image>& frames, double fps) {
  std::vector<double> times;
  for (size_t k = 0; k < frames.size(); ++k)
    if (frames[k].rgba[0] > 128) times.push_back(k / fps);
  return times;
}

uint8_t Alpha(const Image& image, bool lowest) {
  uint8_t found = lowest ? 255 : 0;
  for (size_t i = 3; i < image.rgba.size(); i += 4) found = lowest ? std::min(found, image.rgba[i]) : std::max(found, image.rgba[i]);
  return found;
}

}  // namespace

TEST_F(Command, SoundGoesAlongCutToTheRenderedRangeAndInStep) {
  WriteClip((folder / "aac.mp4").string(), {});
  ClipShape pcm;
  pcm.audio = AV_CODEC_ID_PCM_S16LE, pcm.sampleRate = 44100;
  WriteClip((folder / "pcm.mkv").string(), pcm);
  struct Case {
    const char *input, *output, *codec;
  } cases[] = {
      {"aac.mp4", "copied.mp4", "aac"},       // the container takes the input's codec
      {"aac.mp4", "copied.mov", "aac"},
      {"pcm.mkv", "copied.mkv", "pcm_s16le"},
      {"pcm.mkv", "aac.mp4", "aac"},          // re-encoded: AAC in MP4 and MOV
      {"aac.mp4", "opus.webm", "opus"},       // Opus in WebM and Matroska
  };
  // Seconds 0.5 to 2.5 of the 4-second clips: clicks and white frames at 0.5 and 1.5.
  const double frame = 1 / 25.0;
  for (const Case& c : cases) {
    std::string name = std::string("cut-") + c.output;
    Outcome run = Stargarden("render " + kPassThrough + " -q -i " + c.input + " --seek 0.5 --frames 50 -o " + name);
    ASSERT_EQ(run.status, 0) << run.err;
    Sound sound = ReadSound((folder / name).string());
    EXPECT_EQ(sound.codec, c.codec) << name;
    EXPECT_NEAR(sound.firstPacket, 0, frame) << name;
    EXPECT_NEAR(sound.Seconds(), 2.0, frame) << name;
    std::vector<double> clicks = sound.Clicks(), whites = WhiteFrames(Decode(name), 25);
    ASSERT_EQ(clicks.size(), 2u) << name;
    ASSERT_EQ(whites.size(), 2u) << name;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(whites[i], 0.5 + i, frame) << name << " mark " << i;
      EXPECT_NEAR(clicks[i], whites[i], frame) << name << " mark " << i;
    }
  }
  // The whole clip by default; --no-audio, a picture, a sequence (here one
  // numbered from 120) and the pattern have none.
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -q -i pcm.mkv -o whole.mp4").status, 0);
  EXPECT_NEAR(ReadSound((folder / "whole.mp4").string()).Seconds(), 4.0, frame);
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -q -i aac.mp4 --no-audio -o silent.mp4").status, 0);
  EXPECT_EQ(ReadSound((folder / "silent.mp4").string()).codec, "");
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -q -n 1 -i aac.mp4 -o still.png").status, 0);
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -q -n 3 -i still.png -o fromPicture.mp4").status, 0);
  EXPECT_EQ(ReadSound((folder / "fromPicture.mp4").string()).codec, "");
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -q -n 2 -o later_%04d.png").status, 0);
  fs::rename(folder / "later_0001.png", folder / "later_0120.png");
  fs::rename(folder / "later_0002.png", folder / "later_0121.png");
  Outcome run = Stargarden("render " + kPassThrough + " -q -i later_%04d.png -o fromSequence.mp4");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Decode("fromSequence.mp4").size(), 2u);
  EXPECT_EQ(ReadSound((folder / "fromSequence.mp4").string()).codec, "");
}

// 30000/1001 frames a second against 44.1 kHz: any rounding that builds up
// shows by the end of a minute.
TEST_F(Command, SoundStaysInStepOverAMinute) {
  const AVRational ntsc = {30000, 1001};
  ClipShape minute;
  minute.width = minute.height = 16, minute.fps = ntsc, minute.seconds = 62;
  minute.audio = AV_CODEC_ID_PCM_S16LE, minute.sampleRate = 44100;
  WriteClip((folder / "long.mkv").string(), minute);
  for (const char* name : {"long.mp4", "long.webm"}) {
    Outcome run = Stargarden("render " + kPassThrough + " -q -i long.mkv --seek 0.5 -o " + name);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<double> clicks = ReadSound((folder / name).string()).Clicks();
    std::vector<double> whites = WhiteFrames(Decode(name), av_q2d(ntsc));
    ASSERT_EQ(clicks.size(), 61u) << name;
    ASSERT_EQ(whites.size(), 61u) << name;
    for (size_t i = 0; i < clicks.size(); ++i)
      EXPECT_NEAR(clicks[i], whites[i], 1 / av_q2d(ntsc)) << name << " second " << i + 1;
  }
}

TEST_F(Command, AnInputSizeRendersRoundedToWhatTheCodecTakes) {
  ClipShape odd;
  odd.width = 33, odd.height = 19, odd.seconds = 0.2, odd.video = AV_CODEC_ID_FFV1, odd.audio = AV_CODEC_ID_NONE;
  WriteClip((folder / "odd.mkv").string(), odd);
  struct Case {
    std::string args;
    int width, height;
    std::string line;
  } cases[] = {
      {"-o even.mp4", 32, 18, "the input is 33x19; rendering 32x18 since h264 needs an even width and height\n"},
      {"--codec hap -o four.mov", 32, 16, "rendering 32x16 since hap needs a width and height that are multiples of 4"},
      {"--codec png -o any.mov", 33, 19, ""},
  };
  for (const Case& c : cases) {
    Outcome run = Stargarden("render " + kPassThrough + " -q -i odd.mkv " + c.args);
    ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out.find(c.line) != std::string::npos && !c.line.empty(), !c.line.empty()) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), c.line.empty() ? 1 : 2) << run.out;
    std::string output = c.args.substr(c.args.rfind(' ') + 1);
    std::vector<Image> frames = Decode(output);
    ASSERT_EQ(frames.size(), 5u) << c.args;
    EXPECT_EQ(frames[0].width, c.width) << c.args;
    EXPECT_EQ(frames[0].height, c.height) << c.args;
  }
}

// Scaling 333 pixels to 332 makes swscale write 16 bytes past each row's end.
// With glibc's pictures on its heap rather than in mappings of their own, a
// picture buffer without room for that corrupted the heap and the command
// aborted on a clip this size.
TEST_F(Command, ScalingADecodedFrameStaysInsideThePicture) {
  ClipShape odd;
  odd.width = 333, odd.height = 187, odd.seconds = 0.2, odd.video = AV_CODEC_ID_FFV1, odd.audio = AV_CODEC_ID_NONE;
  WriteClip((folder / "odd.mkv").string(), odd);
  Outcome run = Stargarden("render " + kPassThrough + " -q -i odd.mkv -o out.mp4",
                           "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Image> frames = Decode("out.mp4");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].width, 332);
}

// QuickTime names the variant with its four-letter tag, which VJ software and
// editors go by: HAP, HAP Alpha, HAP Q; ProRes Proxy, Standard, HQ, 4444.
TEST_F(Command, EachCodecWritesFramesThatDecodeAtTheirSize) {
  struct Case {
    std::string options, output, decoder, tag;
  } cases[] = {
      {"", "default.mp4", "h264", "avc1"},
      {"--quality low", "default.webm", "vp9", ""},
      {"--codec h264 --quality best", "h264.mkv", "h264", ""},
      {"--codec vp9", "vp9.mp4", "vp9", "vp09"},
      {"--codec hap", "hap.mov", "hap", "Hap1"},
      {"--codec hap-alpha", "hapa.mov", "hap", "Hap5"},
      {"--codec hap-q", "hapq.mov", "hap", "HapY"},
      {"--codec prores --quality low", "proxy.mov", "prores", "apco"},
      {"--codec prores", "standard.mov", "prores", "apcn"},
      {"--codec prores --quality best", "hq.mkv", "prores", ""},
      {"--codec prores-4444 --quality best", "p4.mov", "prores", "ap4h"},
      {"--codec png", "png.mov", "png", "png "},
      {"--codec qtrle", "qtrle.mov", "qtrle", "rle "},
  };
  for (const Case& c : cases) {
    Outcome run = Stargarden("render " + kPassThrough + " -q -n 6 --size 96x64 " + c.options + " -o " + c.output);
    ASSERT_EQ(run.status, 0) << c.output << "\n" << run.err;
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, (folder / c.output).c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const AVCodecParameters* video = format->streams[0]->codecpar;
    EXPECT_EQ(avcodec_get_name(video->codec_id), c.decoder) << c.output;
    if (!c.tag.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&video->codec_tag), 4), c.tag) << c.output;
    }
    avformat_close_input(&format);
    std::vector<Image> frames = Decode(c.output);
    ASSERT_EQ(frames.size(), 6u) << c.output;
    EXPECT_EQ(frames[0].width, 96) << c.output;
    EXPECT_EQ(frames[0].height, 64) << c.output;
    // The pattern's last frame, within what the lossy codecs lose at their lowest quality.
    EXPECT_LT(Difference(frames[5], Pattern(5, 96, 64)), 16) << c.output;
  }
}

TEST_F(Command, TheEffectsAlphaReachesCodecsThatKeepIt) {
  std::string tunnel = PluginPath("QZTunnel");
  if (!fs::exists(tunnel)) GTEST_SKIP() << "the tunnel is not built";  // its empty corners are transparent
  struct Case {
    const char *codec, *output;
    bool alpha;
  } cases[] = {
      {"hap-alpha", "hapa.mov", true}, {"prores-4444", "p4.mov", true}, {"png", "png.mov", true},
      {"png", "pictures.png", true},   {"qtrle", "qtrle.mov", true},    {"hap", "hap.mov", false},
      {"prores", "prores.mov", false}, {"h264", "h264.mp4", false},     {"", "opaque.png", false},
  };
  for (const Case& c : cases) {
    std::string codec = *c.codec ? std::string(" --codec ") + c.codec : "";
    Outcome run = Stargarden("render " + tunnel + " -q -n 2 --size 64x36" + codec + " -o " + c.output);
    ASSERT_EQ(run.status, 0) << c.output << "\n" << run.err;
    std::string output = Extension(c.output) == "png" ? std::string(c.output).insert(strlen(c.output) - 4, "_0002")
                                                      : c.output;
    Image last = Decode(output).back();
    EXPECT_EQ(Alpha(last, false), 255) << c.output;
    if (c.alpha)
      EXPECT_LT(Alpha(last, true), 8) << c.output;
    else
      EXPECT_EQ(Alpha(last, true), 255) << c.output;
  }
}

TEST_F(Command, CodecsOutsideTheirContainersAndSizesTheyCannotTakeAreRefused) {
  ClipShape brief;
  brief.seconds = 0.2;
  WriteClip((folder / "clip.mp4").string(), brief);
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--codec hap -o out.mp4", "hap cannot be written into out.mp4: use .mov"},
      {"--codec h264 -o out.webm", "h264 cannot be written into out.webm: use .mp4, .mov or .mkv"},
      {"--codec prores -n 1 -o out.png", "prores cannot be written into out.png: use .mov or .mkv"},
      {"--codec divx -o out.mp4", "unknown codec \"divx\" (known: h264, vp9, hap"},
      {"--quality ultra -o out.mp4", "quality \"ultra\" must be low, medium, high or best"},
      {"--codec png --quality low -o out.mov", "png has one quality only"},
      {"--size 33x19 -o out.mp4", "h264 needs an even width and height, not 33x19: use 32x18 or 34x20"},
      {"--codec hap-q --size 66x38 -o out.mov", "not 66x38: use 64x36 or 68x40"},
      {"--codec hap --size 3x5 -o out.mov", "not 3x5: use 4x4 or 4x8"},
      {"--size 1x1 -o out.mp4", "not 1x1: use 2x2\n"},
      // Sound the container takes in no form.
      {"-i clip.mp4 -o out.y4m", "cannot write out.y4m: it cannot hold the input's aac audio: use --no-audio"},
  };
  std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    Outcome run = Stargarden("render " + kPassThrough + " -q " + c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Files(), before) << c.args;
  }
}
