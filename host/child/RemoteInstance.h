// RemoteInstance.h — an instance of a plugin running in a child process of its
// own (PluginHost.h), offering what any instance offers a chain. Pictures
// cross in shared memory of the picture's exact size: Process reads its input
// textures into it and uploads the child's picture into the host's
// framebuffer; a chain of this one plugin leaves OpenGL out of this process
// altogether through Input(), ProcessShared() and Output().
//
//   RemoteInstance blur(plugin, 1280, 720, false, Isolation{1.0});
//   blur.Process({&input}, target.Framebuffer());     // as an Instance
//   std::memcpy(blur.Input(0, 1), picture, bytes);  blur.ProcessShared();  use(blur.Output());
//
// A child that crashes, ends or does not answer within the timeout is ended
// and PluginLost says how; a call the plugin fails throws PluginError.
#pragma once

#include <memory>

#include "child/ChildProcess.h"
#include "child/internal/SharedPicture.h"
#include "core/Plugin.h"

struct PluginLost : PluginError {
  PluginLost(const std::string& path, const std::string& how) : PluginError(path + ": the plugin " + how), how(how) {}
  std::string how;  // "crashed with SIGSEGV", "did not answer within 1 s"
};

struct Isolation {
  double timeout = 2;                         // seconds a call may take before its child counts as hung
  std::string executable = "/proc/self/exe";  // the stargarden command, for its hidden plugin-host mode
};

class RemoteInstance : public PluginInstance {
 public:
  // Starts the child, which loads the plugin and instantiates it for width × height.
  RemoteInstance(const Plugin& plugin, int width, int height, bool powerOfTwo, const Isolation& isolation);
  ~RemoteInstance() override;
  RemoteInstance(const RemoteInstance&) = delete;
  RemoteInstance& operator=(const RemoteInstance&) = delete;

  FFResult Set(FFUInt32 index, float value) override;
  float Get(FFUInt32 index) const override;
  FFResult SetText(FFUInt32 index, const std::string& text) override;
  std::optional<std::string> Display(FFUInt32 index) const override;
  const std::vector<ParameterInfo>& Parameters() const override { return parameters; }
  std::vector<FFUInt32> TakeEvents() override;
  void Tick(double seconds, float bpm) override;
  bool Resize(int width, int height) override;
  FFResult Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo) override;

  // Input picture index of the count the next ProcessShared draws from
  // (width × height RGBA, bottom row first).
  uint8_t* Input(size_t index, size_t count);
  FFResult ProcessShared();
  // What the last frame drew.
  const uint8_t* Output() const { return output->Pixels(); }
  size_t PictureBytes() const { return static_cast<size_t>(width) * height * 4; }

 private:
  MessageReader Call(const ChildMessage& call, Deadline deadline) const;
  void Tell(const ChildMessage& call);
  void SharePictures(size_t count);
  void ReadTexture(const FFGLTextureStruct& texture, uint8_t* rgba);
  void WriteFramebuffer(FFUInt32 framebuffer) const;

  const Plugin& plugin;
  Isolation isolation;
  int width, height;
  mutable ChildProcess child;
  std::vector<ParameterInfo> parameters;
  std::vector<std::unique_ptr<SharedPicture>> inputs;
  std::unique_ptr<SharedPicture> output;
  unsigned readFramebuffer = 0;  // where input textures are read from
};
