// Clips.h — clips with picture and sound made by the tests themselves through
// the FFmpeg libraries, and the sound of a file read back.
//
// A made clip marks every whole second twice: its video frame that starts the
// second is white (the others black) and its sound clicks (a 5 ms burst of
// 1 kHz, silence between), so the times of white frames and clicks read from
// a rendered file show whether picture and sound are still in step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

struct ClipShape {
  int width = 32, height = 32;
  AVRational fps = {25, 1};
  double seconds = 4;
  AVCodecID video = AV_CODEC_ID_MPEG4;
  AVCodecID audio = AV_CODEC_ID_AAC;  // AV_CODEC_ID_NONE: no sound
  int sampleRate = 48000;
};

// The frame of rate fps that starts second s.
inline int64_t FirstFrameOfSecond(int s, AVRational fps) { return av_rescale(s, fps.num, fps.den); }

namespace clips {

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&codec); }
};

inline void Open(Encoder& e, AVFormatContext* container, AVCodecID id, void (*setUp)(AVCodecContext*, const ClipShape&),
                 const ClipShape& clip) {
  const AVCodec* encoder = avcodec_find_encoder(id);
  ASSERT_NE(encoder, nullptr) << avcodec_get_name(id);
  e.codec = avcodec_alloc_context3(encoder);
  setUp(e.codec, clip);
  if (container->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ASSERT_GE(avcodec_open2(e.codec, encoder, nullptr), 0) << avcodec_get_name(id);
  e.stream = avformat_new_stream(container, nullptr);
  avcodec_parameters_from_context(e.stream->codecpar, e.codec);
  e.stream->time_base = e.codec->time_base;
}

inline void Send(Encoder& e, AVFormatContext* container, AVFrame* frame) {
  avcodec_send_frame(e.codec, frame);
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(e.codec, packet) == 0) {
    if (packet->duration == 0 && e.codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;  // one frame
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    av_interleaved_write_frame(container, packet);
  }
  av_packet_free(&packet);
}

}  // namespace clips

inline void WriteClip(const std::string& path, const ClipShape& clip) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics
  AVFormatContext* container = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&container, nullptr, nullptr, path.c_str()), 0);
  clips::Encoder video, audio;
  clips::Open(video, container, clip.video, [](AVCodecContext* c, const ClipShape& s) {
    c->width = s.width;
    c->height = s.height;
    c->time_base = av_inv_q(s.fps);
    c->framerate = s.fps;
    c->pix_fmt = c->codec->pix_fmts ? c->codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
  }, clip);
  bool sound = clip.audio != AV_CODEC_ID_NONE;
  if (sound)
    clips::Open(audio, container, clip.audio, [](AVCodecContext* c, const ClipShape& s) {
      c->sample_rate = s.sampleRate;
      c->sample_fmt = c->codec->sample_fmts[0];
      av_channel_layout_default(&c->ch_layout, 1);
      c->time_base = {1, s.sampleRate};
      c->bit_rate = 128000;
    }, clip);
  ASSERT_GE(avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(container, nullptr), 0);

  AVFrame* picture = av_frame_alloc();
  picture->format = video.codec->pix_fmt;
  picture->width = clip.width;
  picture->height = clip.height;
  av_frame_get_buffer(picture, 0);
  AVFrame* samples = av_frame_alloc();
  int chunk = sound && audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
  int64_t frames = std::llround(clip.seconds * av_q2d(clip.fps));
  int64_t sampleCount = std::llround(clip.seconds * clip.sampleRate), sampleDone = 0;
  for (int64_t k = 0; k < frames; ++k) {
    av_frame_make_writable(picture);
    bool white = FirstFrameOfSecond(static_cast<int>(av_rescale(k, clip.fps.den, clip.fps.num)), clip.fps) == k;
    // Luma and chroma planes of any 8-bit YUV format: white or black, no colour.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(video.codec->pix_fmt);
    for (int plane = 0; plane < 3 && picture->data[plane]; ++plane) {
      int rows = plane ? AV_CEIL_RSHIFT(clip.height, d->log2_chroma_h) : clip.height;
      std::fill(picture->data[plane], picture->data[plane] + rows * picture->linesize[plane],
                plane ? 128 : white ? 235 : 16);
    }
    picture->pts = k;
    clips::Send(video, container, picture);
    // The sound up to the end of this frame.
    int64_t until = k + 1 == frames ? sampleCount : av_rescale(k + 1, clip.sampleRate * clip.fps.den, clip.fps.num);
    while (sound && sampleDone + chunk <= until) {
      samples->nb_samples = chunk;
      samples->format = audio.codec->sample_fmt;
      samples->sample_rate = clip.sampleRate;
      av_channel_layout_default(&samples->ch_layout, 1);
      av_frame_get_buffer(samples, 0);
      for (int i = 0; i < chunk; ++i) {
        int64_t n = sampleDone + i;
        int64_t sinceSecond = n % clip.sampleRate;
        double value = sinceSecond < clip.sampleRate / 200 ? 0.8 * std::sin(2 * M_PI * 1000.0 * n / clip.sampleRate) : 0;
        if (samples->format == AV_SAMPLE_FMT_S16)
          reinterpret_cast<int16_t*>(samples->data[0])[i] = static_cast<int16_t>(value * 32767);
        else
          reinterpret_cast<float*>(samples->data[0])[i] = static_cast<float>(value);
      }
      samples->pts = sampleDone;
      sampleDone += chunk;
      clips::Send(audio, container, samples);
      av_frame_unref(samples);
    }
  }
  clips::Send(video, container, nullptr);
  if (sound) clips::Send(audio, container, nullptr);
  av_write_trailer(container);
  avio_closep(&container->pb);
  av_frame_free(&picture);
  av_frame_free(&samples);
  avformat_free_context(container);
}

// The first audio stream of a file: its codec, the time of its first packet,
// and channel 0 decoded.
struct Sound {
  std::string codec;  // "" when the file has no audio
  double firstPacket = 0;
  double start = 0;  // the time of the first decoded sample
  int rate = 0;
  std::vector<float> samples;

  double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
  // Times where a click starts: a loud sample after at least 0.2 s of quiet.
  std::vector<double> Clicks() const {
    std::vector<double> times;
    int64_t quietSince = -rate;
    for (size_t i = 0; i < samples.size(); ++i) {
      if (std::fabs(samples[i]) < 0.2) continue;
      if (static_cast<int64_t>(i) - quietSince > rate / 5) times.push_back(start + static_cast<double>(i) / rate);
      quietSince = static_cast<int64_t>(i);
    }
    return times;
  }
};

inline Sound ReadSound(const std::string& path) {
  Sound sound;
  AVFormatContext* format = nullptr;
  EXPECT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
  if (!format) return sound;
  avformat_find_stream_info(format, nullptr);
  int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&format);
    return sound;
  }
  AVStream* stream = format->streams[index];
  sound.codec = avcodec_get_name(stream->codecpar->codec_id);
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  sound.rate = codec->sample_rate;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool first = true;
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      if (sound.samples.empty()) sound.start = frame->best_effort_timestamp * av_q2d(stream->time_base);
      for (int i = 0; i < frame->nb_samples; ++i) {
        int step = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? 1 : frame->ch_layout.nb_channels;
        switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format))) {
          case AV_SAMPLE_FMT_S16: sound.samples.push_back(reinterpret_cast<int16_t*>(frame->data[0])[i * step] / 32768.0f); break;
          case AV_SAMPLE_FMT_FLT: sound.samples.push_back(reinterpret_cast<float*>(frame->data[0])[i * step]); break;
          default: ADD_FAILURE() << "sample format " << frame->format; return;
        }
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) == 0) {
    if (packet->stream_index == index) {
      if (first) sound.firstPacket = packet->pts * av_q2d(stream->time_base);
      first = false;
      avcodec_send_packet(codec, packet);
      receive();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(codec, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return sound;
}
