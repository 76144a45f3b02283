/*
 * Builds the version report by asking each library at run time for its own version. The FFmpeg
 * libraries answer with one packed integer, which is split into its three parts here. OpenGL can
 * answer only through a live context, so one is made for that line, and a failure to make it
 * becomes text in the report instead of an exception.
 */
#include "cli/Version.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <exception>

#include "core/GlContext.h"
#include "core/Plugin.h"

namespace {

std::string FfmpegVersion(const char* library, unsigned version) {
  // The integer holds the major version above bit 16, the minor in the next eight bits and the
  // micro in the lowest eight: 3933028 reads as 60.3.100.
  return std::string(library) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
         std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

std::string GlVersion() {
  try {
    // glGetString answers only while a context is current, so this one must live until both
    // strings have been copied.
    GlContext context;
    return "OpenGL " + std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + ", " +
           context.Renderer();
  } catch (const std::exception& e) {
    return std::string("OpenGL: no context (") + e.what() + ")";
  }
}

}  // namespace

std::string VersionReport() {
  return "stargarden " STARGARDEN_VERSION "\n"
         "hosts FFGL " + VersionText(1, 500) + " and " + ApiVersionText(2, 1) + " (FFGL 1.x and 2.x plugins)\n" +
         FfmpegVersion("libavformat", avformat_version()) + ", " + FfmpegVersion("libavcodec", avcodec_version()) +
         ", " + FfmpegVersion("libavutil", avutil_version()) + ", " +
         FfmpegVersion("libswscale", swscale_version()) + ", " +
         FfmpegVersion("libswresample", swresample_version()) + ", " +
         FfmpegVersion("libavdevice", avdevice_version()) + "\n" +
         "GLEW " + reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)) + ", GLFW " + glfwGetVersionString() +
         "\n" + GlVersion();
}
