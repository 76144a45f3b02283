// FFmpeg.h — the FFmpeg headers the media code uses, and their error text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "core/Image.h"

// FFmpeg explains many failures only in its log ("Could not open file :
// shots/frame_0004.png"). KeepFfmpegErrors() (Media.h) silences the log but keeps
// its last error line, which AvError adds to the error code's text. The render's
// reader and writer run on threads of their own, so each thread keeps its own
// line; a line a codec logs from one of its worker threads is kept for all.
struct FfmpegErrorLine {
  std::mutex lock;
  std::string text;  // the last line of any thread
  static FfmpegErrorLine& Kept() {
    static FfmpegErrorLine kept;
    return kept;
  }
  static std::string& ThisThreads() {
    thread_local std::string line;
    return line;
  }
};

// Forgets the lines kept so far, before calls whose failure AvError describes.
inline void ForgetFfmpegErrors() {
  FfmpegErrorLine::ThisThreads().clear();
  std::lock_guard<std::mutex> hold(FfmpegErrorLine::Kept().lock);
  FfmpegErrorLine::Kept().text.clear();
}

inline std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::lock_guard<std::mutex> hold(FfmpegErrorLine::Kept().lock);
  std::string& own = FfmpegErrorLine::ThisThreads();
  std::string kept = own.empty() ? FfmpegErrorLine::Kept().text : own;
  own.clear();
  FfmpegErrorLine::Kept().text.clear();
  return kept.empty() ? text : std::string(text) + " (" + kept + ")";
}

// Converts a decoded frame to a bottom-first RGBA image by way of rgba, an
// RGBA frame of the image's size from av_frame_get_buffer: swscale may write
// past the end of a row (16 bytes when it scales 333 pixels to 332), which the
// frame's padded rows take and the picture's exact buffer would not.
inline void FrameToImage(SwsContext* scale, const AVFrame* frame, AVFrame* rgba, Image& image) {
  sws_scale(scale, frame->data, frame->linesize, 0, frame->height, rgba->data, rgba->linesize);
  const size_t row = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::memcpy(image.rgba.data() + (image.height - 1 - y) * row, rgba->data[0] + y * rgba->linesize[0], row);
}

// The other way, the image addressed from its last row with a negative stride,
// which flips it.
inline void ImageToFrame(SwsContext* scale, const Image& image, AVFrame* frame) {
  const uint8_t* rows[4] = {image.rgba.data() + static_cast<size_t>(image.height - 1) * image.width * 4};
  int strides[4] = {-image.width * 4};
  sws_scale(scale, rows, strides, 0, image.height, frame->data, frame->linesize);
}
