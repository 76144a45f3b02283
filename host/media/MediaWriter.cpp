/*
 * Encodes a run of pictures into one video file or into PNG files, under temporary names that
 * become the final ones in Finish(). The constructor fills State in a fixed order: container
 * (videos only), encoder, then file and optional sound; from there on the presence of a container
 * separates the video path from the PNG path. Each Write() converts one picture into a reused
 * frame, encodes it and stores the packets that come out. The count of pictures written is both
 * the frame's timestamp and the index of its PNG name.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/Codecs.h"
#include "media/Media.h"
#include "media/internal/ColourConversion.h"
#include "media/internal/FFmpeg.h"
#include "media/internal/SoundTrack.h"

namespace {

// For containers outside the codec table: H.264 when the container takes it
// (libx264 when FFmpeg has it), else the container's own default video codec.
const AVCodec* DefaultEncoder(const AVOutputFormat* format) {
  if (avformat_query_codec(format, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) == 1) {
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    if (const AVCodec* h264 = avcodec_find_encoder(AV_CODEC_ID_H264)) return h264;
  }
  return avcodec_find_encoder(format->video_codec);
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec) {
  // An encoder without a list states no preference, so 4:2:0 is assumed. With a list, 4:2:0 is
  // taken where offered, since Write() has its own conversion for it, else the encoder's first
  // format.
  if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == AV_PIX_FMT_YUV420P) return *f;
  return codec->pix_fmts[0];
}

}  // namespace

std::string TemporaryName(const std::string& path) {
  // The dot goes after the last slash, so the temporary stays in the final folder and the rename
  // need not cross file systems: out/clip.mp4 becomes out/.clip.mp4.part.
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + ".part";
}

std::vector<std::string> PngNames(const std::string& path, int frames) {
  // A pattern is a name with one %d or %0Nd, as image sequences are read; the
  // name is never used as a format, so any other '%' is kept as written.
  std::vector<char> name(path.size() + 32);
  bool pattern = av_get_frame_filename(name.data(), static_cast<int>(name.size()), path.c_str(), 1) == 0;
  // A pattern wins even for one frame: shot_%03d.png with one frame gives shot_001.png, while
  // shot.png stays as it is.
  if (!pattern && frames == 1) return {path};
  std::vector<std::string> names;
  for (int i = 1; i <= frames; ++i) {
    if (pattern) {
      av_get_frame_filename(name.data(), static_cast<int>(name.size()), path.c_str(), i);
      names.push_back(name.data());
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "_%04d", i);
      // Cuts off four characters, so path must end in .png, as the constructor checks first: a.png
      // becomes a_0001.png.
      names.push_back(path.substr(0, path.size() - 4) + number + path.substr(path.size() - 4));
    }
  }
  return names;
}

struct MediaWriter::State {
  AVFormatContext* container = nullptr;  // video only; PNG frames are written as plain files
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* scale = nullptr;
  std::unique_ptr<SoundTrack> sound;
  int64_t written = 0;

  // Muxes every packet the video encoder has ready.
  int WriteVideoPackets() {
    while (avcodec_receive_packet(codec, packet) == 0) {
      // The muxer may have replaced the stream's time base when the header was written: frame 2 at
      // 1/30 s becomes 1024 if the stream counts in 1/15360 s.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (int r = av_interleaved_write_frame(container, packet); r < 0) return r;
    }
    return 0;
  }

  // The constructor's steps; each throws MediaError naming the file and the reason.
  void OpenContainer(const std::string& path);
  void SetUpEncoder(const std::string& path, const AVCodec* encoder, const VideoCodec* chosen,
                    const std::string& quality, int width, int height, AVRational rate);
  void OpenEncoder(const std::string& path, const AVCodec* encoder);
  void OpenFile(const std::string& path, const std::string& temporary, double seconds, const OutputOptions& options);

  // The container does not close its file itself, so pb goes first; after Finish() it is already
  // null. The sound member is destroyed after this body, when the container is gone, so its
  // destructor must not touch the container.
  ~State() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (container) {
      avio_closep(&container->pb);
      avformat_free_context(container);
    }
  }
};

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw MediaError("cannot write " + path + ": " + reason);
}

// The encoder for the chosen codec, PNG for pictures, or the container's default.
const AVCodec* FindEncoder(const std::string& path, const VideoCodec* chosen, bool png, AVFormatContext* container) {
  const AVCodec* encoder = nullptr;
  if (chosen) {
    encoder = avcodec_find_encoder_by_name(chosen->encoder);
    if (!encoder) Fail(path, "this FFmpeg has no " + std::string(chosen->encoder) + " encoder for " + chosen->name);
  } else {
    encoder = png ? avcodec_find_encoder(AV_CODEC_ID_PNG) : DefaultEncoder(container->oformat);
  }
  if (!encoder) Fail(path, "FFmpeg has no encoder for it");
  return encoder;
}

// What the conversion writes: BT.601 in video range, from sRGB pictures.
// Untagged, players guess BT.709 for HD sizes and shift the colours.
void TagYuvColours(AVCodecContext* codec) {
  codec->colorspace = AVCOL_SPC_SMPTE170M;
  codec->color_range = AVCOL_RANGE_MPEG;
  codec->color_primaries = AVCOL_PRI_BT709;
  codec->color_trc = AVCOL_TRC_IEC61966_2_1;
  // RgbaToYuv420 averages each 2x2 block, which puts the chroma sample in the middle of its four
  // pixels.
  if (codec->pix_fmt == AV_PIX_FMT_YUV420P) codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
}

}  // namespace

void MediaWriter::State::OpenContainer(const std::string& path) {
  // Guesses the format from the final name; the temporary one ends in .part and would tell
  // nothing.
  if (avformat_alloc_output_context2(&container, nullptr, nullptr, path.c_str()) < 0)
    Fail(path, "unknown output format (use .mp4, .mkv, .mov or .png)");
  // Still-image and segmenting muxers open files of their own, past the temporary name.
  if (container->oformat->flags & AVFMT_NOFILE)
    Fail(path, "not a video container (use .mp4, .mkv, .mov, or .png for pictures)");
}

void MediaWriter::State::SetUpEncoder(const std::string& path, const AVCodec* encoder, const VideoCodec* chosen,
                                      const std::string& quality, int width, int height, AVRational rate) {
  const bool png = !container;
  codec = avcodec_alloc_context3(encoder);
  codec->width = width;
  codec->height = height;
  // One tick is one frame, so Write() can use the picture's index as its timestamp.
  codec->time_base = av_inv_q(rate);
  codec->framerate = rate;
  codec->pix_fmt = chosen ? chosen->pixels : png ? AV_PIX_FMT_RGB24 : ChoosePixelFormat(encoder);
  if (chosen) {
    if (std::string problem = SizeProblem(*chosen, width, height); !problem.empty()) Fail(path, problem);
    // fixedOption holds key=value pairs parted by colons; like the quality, it must be set before
    // OpenEncoder opens the codec.
    if (chosen->fixedOption) av_opt_set_from_string(codec->priv_data, chosen->fixedOption, nullptr, "=", ":");
    if (!quality.empty()) av_opt_set(codec->priv_data, chosen->qualityOption, quality.c_str(), 0);
  } else if (codec->pix_fmt == AV_PIX_FMT_YUV420P && (width % 2 || height % 2)) {
    // 4:2:0 keeps one chroma sample for two columns and two rows, so 1279x720 is refused; for a
    // chosen codec SizeProblem decides.
    Fail(path, std::string(encoder->name) + " needs an even width and height, not " + std::to_string(width) + "x" +
                   std::to_string(height));
  }
  if (!(av_pix_fmt_desc_get(codec->pix_fmt)->flags & AV_PIX_FMT_FLAG_RGB)) TagYuvColours(codec);
  if (!png) {
    codec->gop_size = 30;
    // For encoders without a quality setting; VP9 by its crf alone.
    codec->bit_rate = encoder->id == AV_CODEC_ID_VP9 ? 0 : static_cast<int64_t>(width) * height * 4;
    if (!chosen) {
      // An encoder without these options returns an error that is ignored here, and it keeps the
      // bit rate above: 1280x720 gives 3,686,400 bits a second.
      av_opt_set(codec->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec->priv_data, "crf", "18", 0);
    }
    if (container->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  // As many encoding threads as FFmpeg finds cores for, as its command does;
  // pictures one at a time, each packet the file of the frame just sent.
  codec->thread_count = png ? 1 : 0;
}

void MediaWriter::State::OpenEncoder(const std::string& path, const AVCodec* encoder) {
  if (int r = avcodec_open2(codec, encoder, nullptr); r < 0) Fail(path, AvError(r));
  frame->format = codec->pix_fmt;
  frame->width = codec->width;
  frame->height = codec->height;
  if (int r = av_frame_get_buffer(frame, 0); r < 0) Fail(path, AvError(r));
  // 4:2:0 pictures by hand (RgbaToYuv420), every other format through swscale.
  if (codec->pix_fmt != AV_PIX_FMT_YUV420P) {
    scale = sws_getContext(codec->width, codec->height, AV_PIX_FMT_RGBA, codec->width, codec->height, codec->pix_fmt,
                           SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scale) Fail(path, "no conversion to " + std::string(av_get_pix_fmt_name(codec->pix_fmt)));
  }
}

void MediaWriter::State::OpenFile(const std::string& path, const std::string& temporary, double seconds,
                                  const OutputOptions& options) {
  std::error_code ignored;  // a folder that cannot be made shows as "cannot write" below
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  if (!container) {
    // Fail now rather than after the whole render.
    FILE* probe = CreateUnfinished([&] { return std::fopen(temporary.c_str(), "wb"); });
    if (!probe) Fail(path, std::strerror(errno));
    std::fclose(probe);
    return;
  }
  stream = avformat_new_stream(container, nullptr);
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = codec->framerate;
  // The sound's stream must exist before the header is written, since the header lists the
  // streams. Open returns null for an input without audio, and the video is then written silent.
  if (!options.audioFrom.empty()) {
    try {
      sound = SoundTrack::Open(options.audioFrom, options.audioStart, seconds, container);
    } catch (const std::exception& e) {
      Fail(path, e.what());
    }
  }
  const int opened =
      CreateUnfinished([&] { return avio_open(&container->pb, temporary.c_str(), AVIO_FLAG_WRITE); });
  if (opened < 0) Fail(path, AvError(opened));
  if (int r = avformat_write_header(container, nullptr); r < 0) Fail(path, AvError(r));
}

MediaWriter::MediaWriter(const std::string& path, int width, int height, double fps, int frames,
                         const OutputOptions& options)
    : state(std::make_unique<State>()) {
  ForgetFfmpegErrors();
  const VideoCodec* chosen = ChooseCodec(path, options.codec);  // a wrong choice throws before any file is begun
  std::string quality = chosen ? QualityValue(*chosen, options.quality) : "";
  bool png = Extension(path) == "png";
  finals = png ? PngNames(path, frames) : std::vector<std::string>{path};
  for (const std::string& name : finals) temporaries.push_back(TemporaryName(name));
  unfinished.emplace(temporaries);
  try {
    State& s = *state;
    if (!png) s.OpenContainer(path);
    const AVCodec* encoder = FindEncoder(path, chosen, png, s.container);
    // A double such as 29.97002997 becomes the exact fraction 30000/1001, from which the time base
    // is made.
    const AVRational rate = av_d2q(fps, 1001000);
    s.SetUpEncoder(path, encoder, chosen, quality, width, height, rate);
    s.OpenEncoder(path, encoder);
    // The sound is cut to the picture's length: 150 frames at 30 a second ask for 5 seconds.
    s.OpenFile(path, temporaries[0], frames / av_q2d(rate), options);
  } catch (...) {
    Discard();  // a constructor that throws runs no destructor: discard the files begun here
    throw;
  }
}

MediaWriter::~MediaWriter() {
  if (!finished) Discard();
}

void MediaWriter::Discard() {
  // Closes the file before it is removed. Names that were never created only make remove() fail,
  // which is ignored. The state is gone afterwards, so no other method may use it.
  state.reset();
  for (const std::string& name : temporaries) std::remove(name.c_str());
}

std::string MediaWriter::Encoder() const { return state->codec->codec->name; }

// The image must have the size given to the constructor, for which the frame's planes were
// allocated.
void MediaWriter::Write(const Image& image) {
  ForgetFfmpegErrors();
  State& s = *state;
  // The encoder may still hold the last picture's buffers; the frame then gets new ones instead of
  // overwriting a picture not yet encoded.
  if (int r = av_frame_make_writable(s.frame); r < 0) throw MediaError("cannot encode: " + AvError(r));
  if (s.scale)
    ImageToFrame(s.scale, image, s.frame);
  else
    RgbaToYuv420(image.rgba.data(), image.width, image.height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.written;
  auto fail = [&](int r) {
    throw MediaError("cannot write " + finals[s.container ? 0 : static_cast<size_t>(s.written)] + ": " + AvError(r));
  };
  if (int r = avcodec_send_frame(s.codec, s.frame); r < 0) fail(r);
  if (s.container) {
    if (int r = s.WriteVideoPackets(); r < 0) fail(r);
    // Reads sound up to the end of this picture, for the first one 1/30 s at 30 a second, so the
    // interleaver need not queue a long run of video.
    if (s.sound) s.sound->WriteUntil((s.written + 1) * av_q2d(s.codec->time_base));
  } else {
    while (avcodec_receive_packet(s.codec, s.packet) == 0) {
      const std::string& name = temporaries.at(static_cast<size_t>(s.written));
      FILE* file = CreateUnfinished([&] { return std::fopen(name.c_str(), "wb"); });
      bool ok = file && std::fwrite(s.packet->data, 1, static_cast<size_t>(s.packet->size), file) ==
                            static_cast<size_t>(s.packet->size);
      // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
      if (file && std::fclose(file) != 0) ok = false;
      av_packet_unref(s.packet);
      if (!ok) fail(AVERROR(errno));
    }
  }
  ++s.written;
}

void MediaWriter::Finish() {
  ForgetFfmpegErrors();
  State& s = *state;
  // A PNG run is complete only with a file for each name, while a video may end with fewer
  // pictures than announced.
  if (!s.container && s.written != static_cast<int64_t>(finals.size()))
    throw MediaError("cannot write " + finals[0] + ": only " + std::to_string(s.written) + " frames were rendered");
  if (s.container) {
    // A null frame makes the encoder give out the pictures it held back, which must be muxed
    // before the trailer.
    avcodec_send_frame(s.codec, nullptr);
    if (int r = s.WriteVideoPackets(); r < 0) throw MediaError("cannot write " + finals[0] + ": " + AvError(r));
    if (s.sound) s.sound->Finish();
    if (int r = av_write_trailer(s.container); r < 0) throw MediaError("cannot write " + finals[0] + ": " + AvError(r));
    // Closing flushes the last bytes, and its failure has to be seen before the file gets its
    // final name.
    if (int r = avio_closep(&s.container->pb); r < 0) throw MediaError("cannot write " + finals[0] + ": " + AvError(r));
  }
  for (size_t i = 0; i < finals.size(); ++i)
    if (std::rename(temporaries[i].c_str(), finals[i].c_str()) != 0) {
      std::string reason = std::strerror(errno);
      for (size_t done = 0; done < i; ++done) std::remove(finals[done].c_str());  // all the pictures or none
      throw MediaError("cannot write " + finals[i] + ": " + reason);
    }
  finished = true;
  unfinished.reset();
}
