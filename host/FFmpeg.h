// FFmpeg.h — the FFmpeg headers the media code uses, and their error text.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "Image.h"

inline std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Converts between an FFmpeg frame and a bottom-first RGBA image: the image is
// addressed from its last row with a negative stride, which flips it.
inline void FrameToImage(SwsContext* scale, const AVFrame* frame, Image& image) {
  uint8_t* rows[4] = {image.rgba.data() + static_cast<size_t>(image.height - 1) * image.width * 4};
  int strides[4] = {-image.width * 4};
  sws_scale(scale, frame->data, frame->linesize, 0, frame->height, rows, strides);
}

inline void ImageToFrame(SwsContext* scale, const Image& image, AVFrame* frame) {
  const uint8_t* rows[4] = {image.rgba.data() + static_cast<size_t>(image.height - 1) * image.width * 4};
  int strides[4] = {-image.width * 4};
  sws_scale(scale, rows, strides, 0, image.height, frame->data, frame->linesize);
}
