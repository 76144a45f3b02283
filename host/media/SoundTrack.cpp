/*
 * Carries the first audio stream of an input file into the writer's container, cut to the rendered
 * range and moved to start at zero. Open() adds the output stream and picks the way: packets are
 * copied where the container takes their codec, otherwise they are decoded, resampled, gathered in
 * a fifo and encoded again as Opus or AAC. WriteUntil() and Finish() pull input packets through
 * ReadOne(), which hands those of the stream to Copy() or Decode(). Open() must come before the
 * container's header is written, WriteUntil() and Finish() after it and before the trailer.
 */
#include "media/internal/SoundTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/Media.h"
#include "media/internal/FFmpeg.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace {

int FirstAudioStream(const AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

// Where the input's picture starts, in seconds: the render's time zero before a seek.
double VideoStart(const AVFormatContext* format) {
  int video = av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && format->streams[video]->start_time != AV_NOPTS_VALUE)
    return format->streams[video]->start_time * av_q2d(format->streams[video]->time_base);
  // Without a video start, the whole file's start in AV_TIME_BASE units serves, and 0 where that
  // is unknown too.
  return format->start_time != AV_NOPTS_VALUE ? static_cast<double>(format->start_time) / AV_TIME_BASE : 0;
}

bool IsMatroska(const AVOutputFormat* format) {
  return std::strstr(format->name, "matroska") || std::strstr(format->name, "webm");
}

}  // namespace

// A null decoder means packets are copied. in and out belong to their contexts and are not freed
// here; neither is output, which may already be gone when this is destroyed.
struct SoundTrack::State {
  std::string input;
  AVFormatContext* source = nullptr;
  AVFormatContext* output = nullptr;  // the writer's
  AVStream* in = nullptr;
  AVStream* out = nullptr;
  AVPacket* packet = av_packet_alloc();
  double origin = 0, length = 0;  // the range: seconds of the input's timeline, and its length
  double readTo = -1e9;           // the range's time of the last packet read
  bool sourceDone = false;

  // Re-encoding only.
  AVCodecContext* decoder = nullptr;
  AVCodecContext* encoder = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* decoded = av_frame_alloc();
  AVFrame* encoded = av_frame_alloc();
  // Negative while the samples still lie before the range.
  int64_t nextSample = AV_NOPTS_VALUE;  // index from the range's start (output rate) of the next resampled sample
  int64_t fifoStart = AV_NOPTS_VALUE;   // index of the first sample waiting in the fifo
  int64_t wanted = 0;                   // samples in the range

  ~State() {
    av_audio_fifo_free(fifo);
    swr_free(&resampler);
    avcodec_free_context(&encoder);
    avcodec_free_context(&decoder);
    av_frame_free(&encoded);
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avformat_close_input(&source);
  }

  [[noreturn]] void Fail(const std::string& what, int code) {
    throw MediaError("cannot carry the audio of " + input + ": " + what + (code ? ": " + AvError(code) : ""));
  }
  void Check(int code, const char* what) {
    if (code < 0) Fail(what, code);
  }

  void OpenEncoder() {
    const AVCodecParameters* given = in->codecpar;
    const AVCodec* decoding = avcodec_find_decoder(given->codec_id);
    if (!decoding) Fail(std::string("FFmpeg cannot decode ") + avcodec_get_name(given->codec_id), 0);
    decoder = avcodec_alloc_context3(decoding);
    Check(avcodec_parameters_to_context(decoder, given), "decoder");
    decoder->pkt_timebase = in->time_base;
    Check(avcodec_open2(decoder, decoding, nullptr), "decoder");

    bool opus = IsMatroska(output->oformat);
    const AVCodec* encoding = avcodec_find_encoder_by_name(opus ? "libopus" : "aac");
    // Thrown without Fail(), as MediaWriter puts the output's name in front. An input codec that
    // is itself the one to encode to is named once, not twice.
    if (!encoding || avformat_query_codec(output->oformat, encoding->id, FF_COMPLIANCE_NORMAL) != 1)
      throw MediaError(std::string("it cannot hold the input's ") + avcodec_get_name(given->codec_id) + " audio" +
                       (encoding && encoding->id == given->codec_id ? "" : opus ? " nor Opus" : " nor AAC") +
                       ": use --no-audio");
    encoder = avcodec_alloc_context3(encoding);
    int rate = 48000;  // Opus takes only 48 kHz among common rates
    // AAC keeps the input's rate where the encoder lists it, such as 44100, and falls back to
    // 48000 otherwise.
    for (const int* r = encoding->supported_samplerates; !opus && r && *r; ++r)
      if (*r == decoder->sample_rate) rate = *r;
    encoder->sample_rate = rate;
    encoder->sample_fmt = encoding->sample_fmts[0];
    // Mono stays mono; 5.1 sound is mixed down to stereo.
    av_channel_layout_default(&encoder->ch_layout, std::min(decoder->ch_layout.nb_channels, 2));
    // One tick is one sample, so fifo positions serve as timestamps.
    encoder->time_base = {1, rate};
    encoder->bit_rate = 96000 * encoder->ch_layout.nb_channels;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(encoder, encoding, nullptr), "encoder");
    Check(avcodec_parameters_from_context(out->codecpar, encoder), "encoder");
    out->time_base = encoder->time_base;
    fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
    wanted = std::llround(length * rate);
  }

  // From the first decoded frame: some decoders learn their sample format only then.
  void OpenResampler(const AVFrame* frame) {
    AVChannelLayout from;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&from, frame->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&from, &frame->ch_layout);
    int made = swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &from,
                                   static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    // The resampler has its own copy of the layout; this one is freed before the checks, which may
    // throw.
    av_channel_layout_uninit(&from);
    Check(made, "resampler");
    Check(swr_init(resampler), "resampler");
  }

  void Mux(AVPacket* p) {
    p->stream_index = out->index;
    Check(av_interleaved_write_frame(output, p), "writing");
  }

  // A copied packet keeps its place in time, cut to whole packets.
  void Copy(AVPacket* p, double time) {
    // A packet stays if at least half of it lies after the range's start and more than half before
    // its end. With 1024 samples at 48 kHz half is about 10.7 ms: one starting 5 ms early is kept
    // and moved to 0, one starting 15 ms early is dropped.
    double half = p->duration * av_q2d(in->time_base) / 2;
    if (time < -half || time >= length - half) return;
    int64_t pts = av_rescale_q(std::llround(std::max(time, 0.0) * 1e6), {1, 1000000}, out->time_base);
    p->duration = av_rescale_q(p->duration, in->time_base, out->time_base);
    p->pts = p->dts = pts;
    p->pos = -1;
    Mux(p);
  }

  // Resampled samples [first, first + count) of the range; what lies outside it is dropped.
  void Keep(uint8_t** samples, int count) {
    int64_t first = nextSample;
    nextSample += count;
    // With first -300 and count 1024, skip is 300 and end 1024: all are written, 300 drained, and
    // fifoStart is 0. For 5 s at 48 kHz wanted is 240000, so from first 239500 only 500 samples
    // are kept.
    int64_t skip = std::clamp<int64_t>(-first, 0, count);
    int64_t end = std::clamp<int64_t>(wanted - first, 0, count);
    if (end <= skip) return;
    // Only the very first samples kept can have samples before the range with them, so the fifo is empty.
    Check(av_audio_fifo_write(fifo, reinterpret_cast<void**>(samples), static_cast<int>(end)), "buffer");
    av_audio_fifo_drain(fifo, static_cast<int>(skip));
    if (fifoStart == AV_NOPTS_VALUE) fifoStart = first + skip;
  }

  void Resample(const AVFrame* frame) {
    // The first frame with a time fixes the position; from then on samples are only counted. A
    // frame 10 ms before the range at 48 kHz gives -480. A null frame before that has nothing to
    // flush and returns.
    if (nextSample == AV_NOPTS_VALUE) {
      int64_t time = frame ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
      if (time == AV_NOPTS_VALUE) return;
      nextSample = std::llround((time * av_q2d(in->time_base) - origin) * encoder->sample_rate);
      OpenResampler(frame);
    }
    int room = swr_get_out_samples(resampler, frame ? frame->nb_samples : 0);
    if (room <= 0) return;
    uint8_t** buffer = nullptr;
    Check(av_samples_alloc_array_and_samples(&buffer, nullptr, encoder->ch_layout.nb_channels, room,
                                             encoder->sample_fmt, 0),
          "buffer");
    int count = swr_convert(resampler, buffer, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                            frame ? frame->nb_samples : 0);
    if (count > 0) Keep(buffer, count);
    // Frees the samples, then the pointer array, before the Check on count may throw.
    av_freep(&buffer[0]);
    av_freep(&buffer);
    Check(count, "resampling");
    Encode(false);
  }

  void Decode(const AVPacket* p) {
    // A null packet flushes the decoder. p must not be used after this call: for input packets it
    // is the shared packet, which Drain() refills while the frames below are encoded.
    Check(avcodec_send_packet(decoder, p), "decoding");
    while (avcodec_receive_frame(decoder, decoded) == 0) {
      Resample(decoded);
      av_frame_unref(decoded);
    }
  }

  // Encodes every whole frame waiting in the fifo, and at the end the rest.
  void Encode(bool last) {
    // A frame_size of 0 means the encoder takes any length. With 2500 samples waiting and size
    // 1024, two frames go out and 452 samples stay until last is set.
    int size = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= size || (last && av_audio_fifo_size(fifo) > 0)) {
      av_frame_unref(encoded);
      encoded->nb_samples = std::min(size, av_audio_fifo_size(fifo));
      encoded->format = encoder->sample_fmt;
      encoded->sample_rate = encoder->sample_rate;
      av_channel_layout_copy(&encoded->ch_layout, &encoder->ch_layout);
      Check(av_frame_get_buffer(encoded, 0), "buffer");
      av_audio_fifo_read(fifo, reinterpret_cast<void**>(encoded->data), encoded->nb_samples);
      encoded->pts = fifoStart;
      fifoStart += encoded->nb_samples;
      Check(avcodec_send_frame(encoder, encoded), "encoding");
      Drain();
    }
    if (last) {
      // After this null frame the encoder takes no more input, so last may be passed only once.
      Check(avcodec_send_frame(encoder, nullptr), "encoding");
      Drain();
    }
  }

  void Drain() {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      av_packet_rescale_ts(packet, encoder->time_base, out->time_base);
      Mux(packet);
    }
  }

  // Reads one packet of the input and passes it on if it is audio of the range.
  void ReadOne() {
    int r = av_read_frame(source, packet);
    if (r == AVERROR_EOF) {
      sourceDone = true;
      return;
    }
    Check(r, "reading");
    int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // Packets without a time of either kind are dropped, as their place in the range is unknown.
    if (packet->stream_index == in->index && stamp != AV_NOPTS_VALUE) {
      readTo = stamp * av_q2d(in->time_base) - origin;
      // The packet itself still goes on below; Copy() or Keep() drops what lies past the end.
      if (readTo >= length) sourceDone = true;  // past the range: no more packets are needed
      if (decoder)
        Decode(packet);
      else
        Copy(packet, readTo);
    }
    av_packet_unref(packet);
  }
};

std::unique_ptr<SoundTrack> SoundTrack::Open(const std::string& input, double start, double length,
                                             AVFormatContext* output) {
  auto state = std::make_unique<State>();
  State& s = *state;
  s.input = input;
  s.output = output;
  s.length = length;
  AVDictionary* options = nullptr;  // a sequence numbered from anywhere, as MediaReader opens it
  av_dict_set(&options, "start_number_range", "100000", 0);
  int opened = avformat_open_input(&s.source, input.c_str(), nullptr, &options);
  av_dict_free(&options);
  s.Check(opened, "opening");
  s.Check(avformat_find_stream_info(s.source, nullptr), "opening");
  int audio = FirstAudioStream(s.source);
  // Returns before a stream is added, so the output gets no empty audio track.
  if (audio < 0) return nullptr;
  s.in = s.source->streams[audio];
  s.origin = VideoStart(s.source) + start;
  for (unsigned i = 0; i < s.source->nb_streams; ++i)
    if (static_cast<int>(i) != audio) s.source->streams[i]->discard = AVDISCARD_ALL;
  // Lands at or before the start, and Copy() or Keep() drops the surplus.
  if (start > 0) av_seek_frame(s.source, -1, std::llround(s.origin * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);

  s.out = avformat_new_stream(output, nullptr);
  if (avformat_query_codec(output->oformat, s.in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1) {
    s.Check(avcodec_parameters_copy(s.out->codecpar, s.in->codecpar), "copying");
    // The input container's tag may not exist in the output's format; 0 lets the muxer choose.
    s.out->codecpar->codec_tag = 0;
    s.out->time_base = s.in->time_base;
  } else {
    s.OpenEncoder();
  }
  return std::unique_ptr<SoundTrack>(new SoundTrack(std::move(state)));
}

SoundTrack::SoundTrack(std::unique_ptr<State> state) : state(std::move(state)) {}
SoundTrack::~SoundTrack() = default;

void SoundTrack::WriteUntil(double seconds) {
  while (!state->sourceDone && state->readTo < seconds) state->ReadOne();
}

void SoundTrack::Finish() {
  State& s = *state;
  while (!s.sourceDone) s.ReadOne();
  // Copied packets leave nothing held back. When re-encoding, each stage is emptied into the next,
  // so the order counts: decoder, resampler, then fifo and encoder.
  if (!s.decoder) return;
  s.Decode(nullptr);
  s.Resample(nullptr);  // what the resampler holds back
  s.Encode(true);
}
