/*
 * Installs an FFmpeg log callback that prints nothing and keeps the last error line that is not
 * blank.
 */
#include "media/Media.h"

#include "media/internal/FFmpeg.h"

void KeepFfmpegErrors() {
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback([](void*, int level, const char* format, va_list arguments) {
    // FFmpeg applies the level set above only in its default callback.
    if (level > AV_LOG_ERROR) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    if (line.empty()) return;
    FfmpegErrorLine::ThisThreads() = line;
    std::lock_guard<std::mutex> hold(FfmpegErrorLine::Kept().lock);
    FfmpegErrorLine::Kept().text = line;
  });
}
