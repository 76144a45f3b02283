/*
 * Loads an FFGL plugin from a shared library and wraps its one entry point, plugMain, in typed
 * calls. Plugin initialises the library and lists the parameters once, in its constructor;
 * Instance asks it for an instance and passes the id it gets back with its later calls. An
 * Instance has to end while the library is still loaded, since its destructor calls into it.
 * Numbers, floats and pointers all travel in an FFMixed, so the caller must know which one an
 * answer holds.
 */
#include "Plugin.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstring>

namespace {

// Only for answers that carry a pointer: a numeric answer of 0 could read as null and count as
// failed.
bool Failed(FFMixed answer) {
  return answer.PointerValue == nullptr || reinterpret_cast<uintptr_t>(answer.PointerValue) == FF_FAIL;
}

// Stops at size, because a name that fills its whole field has no terminating zero.
std::string Field(const unsigned char* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0.
float AsFloat(FFUInt32 bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

Plugin::Plugin(const std::string& path) : path(path) {
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw PluginError(path + ": cannot load the plugin: " + dlerror());
  plugMain = reinterpret_cast<decltype(plugMain)>(dlsym(library, "plugMain"));
  if (!plugMain) {
    // The destructor does not run when the constructor throws, so each failure from here on closes
    // the library itself.
    dlclose(library);
    throw PluginError(path + ": not an FFGL plugin (no plugMain)");
  }
  if (Call(FF_INITIALISE, 0u).UIntValue != FF_SUCCESS) {
    dlclose(library);
    throw PluginError(path + ": the plugin refused FF_INITIALISE");
  }
  FFUInt32 count = Call(FF_GETNUMPARAMETERS, 0u).UIntValue;
  // FF_FAIL is a number too and would otherwise become the loop's bound.
  if (count == FF_FAIL) count = 0;
  for (FFUInt32 i = 0; i < count; ++i) {
    // A parameter without a name is still listed, with an empty one, so its type and default stay
    // reachable by index.
    FFMixed name = Call(FF_GETPARAMETERNAME, i);
    parameters.push_back({i, Failed(name) ? "" : Field(static_cast<unsigned char*>(name.PointerValue), 16),
                          Call(FF_GETPARAMETERTYPE, i).UIntValue, AsFloat(Call(FF_GETPARAMETERDEFAULT, i).UIntValue)});
  }
}

Plugin::~Plugin() {
  // Must come before dlclose, which may unmap the code that plugMain points to.
  Call(FF_DEINITIALISE, 0u);
  dlclose(library);
}

FFMixed Plugin::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
  return plugMain(code, input, instance);
}

FFMixed Plugin::Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
  return plugMain(code, MixedValue(value), instance);
}

PluginInformation Plugin::Information() const {
  FFMixed infoAnswer = Call(FF_GETINFO, 0u);
  if (Failed(infoAnswer)) throw PluginError(path + ": the plugin gives no information record");
  auto* info = static_cast<const PluginInfoStruct*>(infoAnswer.PointerValue);
  PluginInformation result{Field(info->PluginUniqueID, 4), Field(info->PluginName, 16), info->PluginType,
                           info->APIMajorVersion, info->APIMinorVersion, 0, 0, "", ""};
  // The extended record is optional: without it the versions stay 0 and the texts empty.
  FFMixed extendedAnswer = Call(FF_GETEXTENDEDINFO, 0u);
  if (!Failed(extendedAnswer)) {
    auto* extended = static_cast<const PluginExtendedInfoStruct*>(extendedAnswer.PointerValue);
    result.pluginMajor = extended->PluginMajorVersion;
    result.pluginMinor = extended->PluginMinorVersion;
    if (extended->Description) result.description = extended->Description;
    if (extended->About) result.about = extended->About;
  }
  return result;
}

// The first match wins when several parameters share a name.
FFUInt32 Plugin::ParameterIndex(const std::string& name) const {
  for (const ParameterInfo& p : parameters)
    if (p.name == name) return p.index;
  throw PluginError(path + ": no parameter named \"" + name + "\"");
}

FFUInt32 Plugin::Capability(FFUInt32 cap) const { return Call(FF_GETPLUGINCAPS, cap).UIntValue; }

Instance::Instance(const Plugin& plugin, int width, int height) : plugin(plugin), width(width), height(height) {
  FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
  // The viewport is a local, valid only during this call.
  FFMixed answer = plugin.Call(FF_INSTANTIATEGL, MixedPointer(&viewport));
  if (Failed(answer)) throw PluginError(plugin.Path() + ": the plugin failed to instantiate on this OpenGL context");
  id = answer.PointerValue;
}

Instance::~Instance() { plugin.Call(FF_DEINSTANTIATEGL, 0u, id); }

FFResult Instance::SetBits(FFUInt32 index, FFUInt32 bits) {
  SetParameterStruct p{};
  p.ParameterNumber = index;
  p.NewParameterValue = MixedValue(bits);
  return plugin.Call(FF_SETPARAMETER, MixedPointer(&p), id).UIntValue;
}

// Sends the float's bit pattern, so 0.5 goes out as 0x3F000000; Get reverses this.
FFResult Instance::Set(FFUInt32 index, float value) {
  FFUInt32 bits;
  memcpy(&bits, &value, 4);
  return SetBits(index, bits);
}

FFUInt32 Instance::GetBits(FFUInt32 index) const { return plugin.Call(FF_GETPARAMETER, index, id).UIntValue; }

float Instance::Get(FFUInt32 index) const { return AsFloat(GetBits(index)); }

std::optional<std::string> Instance::Display(FFUInt32 index) const {
  FFMixed answer = plugin.Call(FF_GETPARAMETERDISPLAY, index, id);
  if (Failed(answer)) return std::nullopt;
  // Copied into a string, so the result does not depend on the plugin's buffer.
  return std::string(static_cast<const char*>(answer.PointerValue));
}

FFResult Instance::Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, hostFbo);
  glViewport(0, 0, width, height);
  glActiveTexture(GL_TEXTURE0);  // first, so the texture matrix reset is unit 0's
  // GL_MODELVIEW comes last, so it is also the matrix mode the plugin starts in.
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = static_cast<FFUInt32>(inputs.size());
  frame.inputTextures = const_cast<FFGLTextureStruct**>(inputs.data());
  frame.HostFBO = hostFbo;
  return ProcessRaw(&frame);
}

// Passes the frame on as it stands; binding the framebuffer, the viewport and the matrices is left
// to the caller.
FFResult Instance::ProcessRaw(ProcessOpenGLStruct* frame) {
  return plugin.Call(FF_PROCESSOPENGL, MixedPointer(frame), id).UIntValue;
}
