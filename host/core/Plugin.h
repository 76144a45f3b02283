// Plugin.h — any FFGL plugin library, loaded and asked through plugMain as a
// host does; Instance is one instantiation of it on the current GL context.
//
//   Plugin plugin("build/plugins/QZTunnel.so");
//   Instance tunnel(plugin, 640, 480);
//   tunnel.Set("Delay mode", 1.0f);
//   tunnel.Process({&input.Struct()}, target.Framebuffer());
//
// Failures throw PluginError with a message that names the plugin and the reason.
// FFGL 2.x plugins are refused from their information record, before FF_INITIALISE.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FFGL.h"

struct PluginError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ParameterInfo {
  FFUInt32 index;
  std::string name;       // without the trailing spaces some plugins pad their names with
  std::string exactName;  // the bytes of the 16-byte field up to its first NUL
  FFUInt32 type;
  float defaultValue;
};

struct PluginInformation {
  std::string id;    // the 4-byte unique ID
  std::string name;  // up to 16 characters
  FFUInt32 type, apiMajor, apiMinor, pluginMajor, pluginMinor;
  std::string description, about;
};

// A version as FFGL writes it, the minor number in thousandths: (1, 500) is
// "1.5", (1, 0) "1.0", (1, 250) "1.25".
std::string VersionText(FFUInt32 major, FFUInt32 minor);

class Plugin {
 public:
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The raw entry point, for callers that speak FFGL themselves.
  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
  FFMixed Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;

  const std::string& Path() const { return path; }
  PluginInformation Information() const;
  const std::vector<ParameterInfo>& Parameters() const { return parameters; }
  // The index of the parameter with this name, trailing spaces ignored on both
  // sides: nothing when there is none, or ParameterIndex throws.
  std::optional<FFUInt32> FindParameter(const std::string& name) const;
  FFUInt32 ParameterIndex(const std::string& name) const;
  FFUInt32 Capability(FFUInt32 cap) const;

 private:
  std::string path;
  void* library = nullptr;
  FFMixed (*plugMain)(FFUInt32, FFMixed, FFInstanceID) = nullptr;
  std::vector<ParameterInfo> parameters;
};

class Instance {
 public:
  // Instantiates on the current GL context with this viewport.
  Instance(const Plugin& plugin, int width, int height);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  FFResult SetBits(FFUInt32 index, FFUInt32 bits);
  FFResult Set(FFUInt32 index, float value);
  FFResult Set(const std::string& name, float value) { return Set(plugin.ParameterIndex(name), value); }
  FFUInt32 GetBits(FFUInt32 index) const;
  float Get(FFUInt32 index) const;
  float Get(const std::string& name) const { return Get(plugin.ParameterIndex(name)); }
  // The plugin's display text, copied at once; nothing when it gives none.
  std::optional<std::string> Display(FFUInt32 index) const;
  // One frame as a host draws it: resets OpenGL to its defaults, binds
  // hostFbo and sets the viewport, then calls FF_PROCESSOPENGL. Instantiation
  // and deinstantiation start from the defaults too (on the bound framebuffer).
  FFResult Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo);
  // FF_PROCESSOPENGL with exactly this structure and no host preparation.
  FFResult ProcessRaw(ProcessOpenGLStruct* frame);
  FFInstanceID Id() const { return id; }

 private:
  const Plugin& plugin;
  FFInstanceID id = nullptr;
  int width, height;
};
