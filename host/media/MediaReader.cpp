#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "media/Media.h"
#include "media/internal/FFmpeg.h"

namespace {

// The colour matrix and range the frame is tagged with (HD video is BT.709,
// often full range from phones); untagged frames keep the scaler's BT.601 and
// the range their pixel format implies.
void UseFrameColours(SwsContext* scale, const AVFrame* frame) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  if (!format || (format->flags & AV_PIX_FMT_FLAG_RGB)) return;  // no matrix between RGB and RGB
  int* inverse = nullptr;
  int* table = nullptr;
  int sourceRange = 0, range = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(scale, &inverse, &sourceRange, &table, &range, &brightness, &contrast, &saturation) < 0)
    return;
  const int* coefficients =
      frame->colorspace == AVCOL_SPC_UNSPECIFIED ? inverse : sws_getCoefficients(frame->colorspace);
  if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) sourceRange = frame->color_range == AVCOL_RANGE_JPEG;
  sws_setColorspaceDetails(scale, coefficients, sourceRange, table, range, brightness, contrast, saturation);
}

// Quarter turns clockwise, counted from the top left of each picture.
void TurnClockwise(const Image& from, Image& to, int turns) {
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x) {
      int toX = turns == 1 ? from.height - 1 - y : turns == 2 ? from.width - 1 - x : y;
      int toY = turns == 1 ? x : turns == 2 ? from.height - 1 - y : from.width - 1 - x;
      std::memcpy(to.At(toX, toY), from.At(x, y), 4);
    }
}

}  // namespace

struct MediaReader::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  AVFrame* rgba = av_frame_alloc();  // the scaler's output, padded, remade only when the size changes
  SwsContext* scale = nullptr;
  int stream = -1;
  bool draining = false;
  int64_t skipBefore = AV_NOPTS_VALUE;  // frames before this time are decoded and dropped (after a seek)
  int turns = 0;                        // quarter turns clockwise the picture is shown with
  Image stored;                         // the picture as stored, before it is turned

  ~State() {
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_frame_free(&rgba);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

MediaReader::MediaReader(const std::string& path, const std::string& format)
    : state(std::make_unique<State>()), path(path) {
  ForgetFfmpegErrors();
  State& s = *state;
  auto fail = [&](const std::string& reason) { throw MediaError("cannot read " + path + ": " + reason); };
  // A numbered image sequence may start at any number up to 99999, not only
  // at 0 to 4 (a cut from a longer sequence); other formats ignore the option.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "start_number_range", "100000", 0);
  const AVInputFormat* forced = format.empty() ? nullptr : av_find_input_format(format.c_str());
  if (!format.empty() && !forced) fail("FFmpeg has no input format " + format);
  int opened = avformat_open_input(&s.format, path.c_str(), forced, &options);
  av_dict_free(&options);
  if (opened < 0) fail(AvError(opened));
  if (int r = avformat_find_stream_info(s.format, nullptr); r < 0) fail(AvError(r));
  const AVCodec* decoder = nullptr;
  s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s.stream < 0 || !decoder) fail("it holds no picture or video that can be decoded");
  AVStream* stream = s.format->streams[s.stream];
  s.codec = avcodec_alloc_context3(decoder);
  if (int r = avcodec_parameters_to_context(s.codec, stream->codecpar); r < 0) fail(AvError(r));
  // As many decoding threads as FFmpeg finds cores for (the render loop
  // keeps decoding on a thread of its own besides).
  s.codec->thread_count = 0;
  if (int r = avcodec_open2(s.codec, decoder, nullptr); r < 0) fail(AvError(r));
  width = s.codec->width;
  height = s.codec->height;
  if (width <= 0 || height <= 0) fail("the picture has no size");
  // A phone held upright stores its picture on its side and says how to turn it.
  size_t bytes = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &bytes);
  double clockwise = matrix && bytes >= 36 ? -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)) : 0;
  if (std::isfinite(clockwise)) s.turns = static_cast<int>(std::lround(clockwise / 90)) & 3;
  if (s.turns % 2) std::swap(width, height);
  AVRational rate = av_guess_frame_rate(s.format, stream, nullptr);
  if (rate.num > 0 && rate.den > 0) frameRate = av_q2d(rate);
  frameCount = static_cast<long>(stream->nb_frames);
  if (frameCount <= 0 && frameRate > 0 && s.format->duration > 0)
    frameCount = static_cast<long>(s.format->duration * frameRate / AV_TIME_BASE + 0.5);
}

MediaReader::~MediaReader() = default;

void MediaReader::Seek(double seconds) {
  State& s = *state;
  if (seconds <= 0) return;
  AVStream* stream = s.format->streams[s.stream];
  int64_t target = av_rescale_q(static_cast<int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
  if (av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD) >= 0) avcodec_flush_buffers(s.codec);
  // Half a frame of slack, so the frame that starts at the asked time is kept.
  double halfFrame = frameRate > 0 ? 0.5 / frameRate / av_q2d(stream->time_base) : 0;
  s.skipBefore = target - static_cast<int64_t>(halfFrame);
}

bool MediaReader::Read(Image& image) {
  ForgetFfmpegErrors();
  State& s = *state;
  for (;;) {
    int r = avcodec_receive_frame(s.codec, s.frame);
    if (r == 0) {
      int64_t time = s.frame->best_effort_timestamp;
      if (s.skipBefore != AV_NOPTS_VALUE && time != AV_NOPTS_VALUE && time < s.skipBefore) {
        av_frame_unref(s.frame);
        continue;
      }
      Image* scaled = &image;
      if (s.turns) {
        int storedWidth = s.turns % 2 ? image.height : image.width;
        int storedHeight = s.turns % 2 ? image.width : image.height;
        if (s.stored.width != storedWidth || s.stored.height != storedHeight)
          s.stored = Image(storedWidth, storedHeight);
        scaled = &s.stored;
      }
      s.scale = sws_getCachedContext(s.scale, s.frame->width, s.frame->height,
                                     static_cast<AVPixelFormat>(s.frame->format), scaled->width, scaled->height,
                                     AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!s.scale) throw MediaError("cannot read " + path + ": unsupported pixel format");
      UseFrameColours(s.scale, s.frame);
      if (s.rgba->width != scaled->width || s.rgba->height != scaled->height) {
        av_frame_unref(s.rgba);
        s.rgba->format = AV_PIX_FMT_RGBA;
        s.rgba->width = scaled->width;
        s.rgba->height = scaled->height;
        if (int r = av_frame_get_buffer(s.rgba, 0); r < 0) {
          av_frame_unref(s.rgba);  // sizes back to 0: the next frame tries again
          throw MediaError("cannot read " + path + ": " + AvError(r));
        }
      }
      FrameToImage(s.scale, s.frame, s.rgba, *scaled);
      if (s.turns) TurnClockwise(s.stored, image, s.turns);
      av_frame_unref(s.frame);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN) || s.draining) throw MediaError("cannot decode " + path + ": " + AvError(r));
    r = av_read_frame(s.format, s.packet);
    if (r == AVERROR_EOF) {
      avcodec_send_packet(s.codec, nullptr);
      s.draining = true;
      continue;
    }
    if (r < 0) throw MediaError("cannot read " + path + ": " + AvError(r));
    if (s.packet->stream_index == s.stream) r = avcodec_send_packet(s.codec, s.packet);
    av_packet_unref(s.packet);
    if (r < 0 && r != AVERROR(EAGAIN)) throw MediaError("cannot decode " + path + ": " + AvError(r));
  }
}
