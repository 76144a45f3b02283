// Ffgl2Host.h — a small FFGL 2.x host for the tests, on the core context
// (SharedCoreContext, GlTest.h). It calls plugMain as the third-party 2.x hosts do: FF_GETINFO,
// FF_INITIALISE_V2 and the parameter queries with no context; FF_INSTANTIATEGL
// with its framebuffer bound and viewport set, then host information and the
// sample rate; per frame the beat, the time and FF_PROCESSOPENGL. After every
// call on an instance it checks that the plugin left no GL error and left the
// state the FFGL 2 SDK asserts, with the host's framebuffer and viewport.
//
//   Ffgl2Plugin plugin(Ffgl2PluginPath("QZTunnel2"));
//   CoreTarget target(320, 180);
//   CoreInput input(320, 180);
//   Ffgl2Instance tunnel(plugin, target);
//   tunnel.Set("Delay mode", 1.0f);
//   input.Upload(pixels); target.Clear(); tunnel.Process(input); target.Read();
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "FFGL2.h"
#include "core/Textures.h"

std::string Ffgl2PluginPath(const std::string& name);  // "QZTunnel2" → build/plugins-ffgl2/QZTunnel2.so

struct Ffgl2Parameter {
  std::string name;
  FFUInt32 type;
  float defaultValue;
  std::vector<std::string> elements;  // an option's names
  std::vector<float> elementValues;   // and the values that select them
};

class Ffgl2Plugin {
 public:
  // Loads the library and starts it with FF_INITIALISE_V2; throws
  // std::runtime_error when it cannot be loaded or started.
  explicit Ffgl2Plugin(const std::string& path);
  ~Ffgl2Plugin();
  Ffgl2Plugin(const Ffgl2Plugin&) = delete;
  Ffgl2Plugin& operator=(const Ffgl2Plugin&) = delete;

  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
  FFMixed Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
  const PluginInfoStruct& Info() const { return *info; }
  const std::vector<Ffgl2Parameter>& Parameters() const { return parameters; }
  FFUInt32 ParameterIndex(const std::string& name) const;  // throws for an unknown name

 private:
  void* library = nullptr;
  FFMixed (*plugMain)(FFUInt32, FFMixed, FFInstanceID) = nullptr;
  const PluginInfoStruct* info = nullptr;
  std::vector<Ffgl2Parameter> parameters;
};

// The host's output: an RGBA8 texture and a depth buffer, made with core calls.
class CoreTarget {
 public:
  CoreTarget(int width, int height);
  ~CoreTarget();
  CoreTarget(const CoreTarget&) = delete;
  CoreTarget& operator=(const CoreTarget&) = delete;

  GLuint Framebuffer() const { return framebuffer; }
  int Width() const { return width; }
  int Height() const { return height; }
  // Binds the framebuffer and sets the viewport, as a host does before each call.
  void Bind() const;
  void Clear() const;
  std::vector<Rgba> Read() const;  // bottom row first

 private:
  int width, height;
  GLuint texture = 0, depth = 0, framebuffer = 0;
};

// The host's input: an RGBA8 texture of exactly the picture's size.
class CoreInput {
 public:
  CoreInput(int width, int height);
  ~CoreInput();
  CoreInput(const CoreInput&) = delete;
  CoreInput& operator=(const CoreInput&) = delete;

  void Upload(const std::vector<Rgba>& pixels);  // bottom row first
  FFGLTextureStruct* Struct() { return &info; }

 private:
  FFGLTextureStruct info{};
};

class Ffgl2Instance {
 public:
  Ffgl2Instance(const Ffgl2Plugin& plugin, const CoreTarget& target);
  ~Ffgl2Instance();
  Ffgl2Instance(const Ffgl2Instance&) = delete;
  Ffgl2Instance& operator=(const Ffgl2Instance&) = delete;

  FFResult Set(FFUInt32 index, float value);
  FFResult Set(const std::string& name, float value) { return Set(plugin.ParameterIndex(name), value); }
  float Get(FFUInt32 index);
  std::string Display(FFUInt32 index);  // empty when the plugin shows none
  // One frame: the beat, the time, FF_PROCESSOPENGL into the target.
  FFResult Process(CoreInput& input);
  // Any call on the instance, checked like every other.
  FFMixed Call(FFUInt32 code, FFMixed input);
  FFInstanceID Id() const { return id; }

 private:
  const Ffgl2Plugin& plugin;
  const CoreTarget& target;
  FFInstanceID id = nullptr;
  double time = 0.0;
};

// The state the FFGL 2 SDK asserts around every call (program, texture units
// and every target, buffer bindings, vertex array, polygon mode, culling and
// front face, blending, depth, colour mask), the framebuffer bound for drawing
// and reading, the viewport, and no GL error pending.
void ExpectFfgl2State(GLuint framebuffer, int width, int height);
