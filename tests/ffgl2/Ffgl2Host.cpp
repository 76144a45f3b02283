/*
 * Loads an FFGL 2 plugin, reads its parameter table once, and runs instances of it that draw into
 * a framebuffer owned by the host. Setting, reading and processing on an instance all pass through
 * Ffgl2Instance::Call, which binds the target, forwards to plugMain and turns every GL state fault
 * into a test failure. An instance keeps references to its plugin and target, so both must outlive
 * it. The targets, inputs and instances need a current GL context from construction to
 * destruction.
 */
#include "Ffgl2Host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "core/GlStateFaults.h"

namespace {

FFMixed Pointer(const void* p) { return MixedPointer(p); }

// Parameter values travel as the bits of a float in an integer, so they are copied and not
// converted: 0x3F800000 becomes 1.0.
float BitsToFloat(FFUInt32 bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

FFUInt32 FloatToBits(float v) {
  FFUInt32 bits;
  memcpy(&bits, &v, 4);
  return bits;
}

}  // namespace

std::string Ffgl2PluginPath(const std::string& name) {
  return std::string(STARGARDEN_FFGL2_PLUGIN_DIR) + "/" + name + ".so";
}

Ffgl2Plugin::Ffgl2Plugin(const std::string& path) {
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  plugMain = reinterpret_cast<decltype(plugMain)>(dlsym(library, "plugMain"));
  if (!plugMain) throw std::runtime_error(path + " exports no plugMain");
  info = static_cast<const PluginInfoStruct*>(Call(FF_GETINFO, 0u).PointerValue);
  // The version is checked before FF_INITIALISE_V2 is sent, so a 1.x plugin is rejected here by
  // its own information record.
  if (!info || info->APIMajorVersion < 2) throw std::runtime_error(path + " is no FFGL 2 plugin");
  if (Call(FF_INITIALISE_V2, 0u).UIntValue != FF_SUCCESS) throw std::runtime_error(path + " does not start");
  const FFUInt32 count = Call(FF_GETNUMPARAMETERS, 0u).UIntValue;
  for (FFUInt32 i = 0; i < count; ++i) {
    Ffgl2Parameter p;
    const char* name = static_cast<const char*>(Call(FF_GETPARAMETERNAME, i).PointerValue);
    // A 16-character name fills its field without a terminator, so the length is capped at 16.
    p.name = name ? std::string(name, strnlen(name, 16)) : "";
    p.type = Call(FF_GETPARAMETERTYPE, i).UIntValue;
    p.defaultValue = BitsToFloat(Call(FF_GETPARAMETERDEFAULT, i).UIntValue);
    if (p.type == FF_TYPE_OPTION) {
      const FFUInt32 elements = Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue;
      for (FFUInt32 e = 0; e < elements; ++e) {
        // An element needs two indices, the parameter's and its own, so they go in a struct passed
        // by pointer.
        GetListElementStruct element{i, e};
        const char* text = static_cast<const char*>(Call(FF_GET_PARAMETER_ELEMENT_NAME, Pointer(&element)).PointerValue);
        p.elements.push_back(text ? text : "");
        p.elementValues.push_back(BitsToFloat(Call(FF_GET_PARAMETER_ELEMENT_VALUE, Pointer(&element)).UIntValue));
      }
    }
    parameters.push_back(p);
  }
}

Ffgl2Plugin::~Ffgl2Plugin() {
  // Has to come before dlclose, which may unmap the code that plugMain points to.
  if (info) Call(FF_DEINITIALISE, 0u);
  if (library) dlclose(library);
}

FFMixed Ffgl2Plugin::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
  return plugMain(code, input, instance);
}

FFMixed Ffgl2Plugin::Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
  return plugMain(code, MixedValue(value), instance);
}

// The table was filled in index order, so a position in it is the plugin's own parameter number.
// If two parameters share a name, the first one is found.
FFUInt32 Ffgl2Plugin::ParameterIndex(const std::string& name) const {
  for (FFUInt32 i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return i;
  throw std::runtime_error("no parameter \"" + name + "\"");
}

// Both attachments get their storage at the same size before they are attached. The new
// framebuffer stays bound afterwards.
CoreTarget::CoreTarget(int width, int height) : width(width), height(height) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
}

CoreTarget::~CoreTarget() {
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &texture);
}

void CoreTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

// glClear obeys the colour and depth write masks, so both must be open when this is called.
void CoreTarget::Clear() const {
  Bind();
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<Rgba> CoreTarget::Read() const {
  // The cast makes the multiplication run in size_t, so a large target does not overflow int.
  std::vector<Rgba> pixels(static_cast<size_t>(width) * height);
  // glReadPixels reads from the bound framebuffer, which may be another one by now.
  Bind();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

CoreInput::CoreInput(int width, int height) : info(TextureSizes(width, height, false)) {
  glGenTextures(1, &info.Handle);
  glBindTexture(GL_TEXTURE_2D, info.Handle);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps. This texture has only level 0 and would be
  // incomplete without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

CoreInput::~CoreInput() { glDeleteTextures(1, &info.Handle); }

void CoreInput::Upload(const std::vector<Rgba>& pixels) {
  glBindTexture(GL_TEXTURE_2D, info.Handle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, info.Width, info.Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

Ffgl2Instance::Ffgl2Instance(const Ffgl2Plugin& plugin, const CoreTarget& target) : plugin(plugin), target(target) {
  target.Bind();
  FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(target.Width()), static_cast<FFUInt32>(target.Height())};
  FFMixed answer = plugin.Call(FF_INSTANTIATEGL, Pointer(&viewport));
  // A plugin may fail with null or with FF_FAIL carried in the union; neither may be kept as an
  // id.
  if (!answer.PointerValue || answer.PointerValue == MixedValue(FF_FAIL).PointerValue)
    throw std::runtime_error("FF_INSTANTIATEGL failed");
  id = answer.PointerValue;
  // Instantiation goes straight to the plugin because there is no id yet, so the check that Call
  // would make is made here. The calls below need the id stored above.
  ExpectFfgl2State(target.Framebuffer(), target.Width(), target.Height());
  SetHostinfoStruct host{"stargarden tests", "1.2"};
  EXPECT_EQ(Call(FF_SET_HOSTINFO, Pointer(&host)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(Call(FF_SET_SAMPLERATE, MixedValue(48000)).UIntValue, FF_SUCCESS);
}

// Uses Call, so the target is bound once more and the state is checked after the instance has
// released its GL objects.
Ffgl2Instance::~Ffgl2Instance() { EXPECT_EQ(Call(FF_DEINSTANTIATEGL, MixedValue(0)).UIntValue, FF_SUCCESS); }

// Binding first gives the check a known framebuffer and viewport to compare with. The trace adds
// the code to each failure, and the answer is returned even when the state is wrong.
FFMixed Ffgl2Instance::Call(FFUInt32 code, FFMixed input) {
  target.Bind();
  FFMixed answer = plugin.Call(code, input, id);
  SCOPED_TRACE("after plugMain code " + std::to_string(code));
  ExpectFfgl2State(target.Framebuffer(), target.Width(), target.Height());
  return answer;
}

FFResult Ffgl2Instance::Set(FFUInt32 index, float value) {
  SetParameterStruct p{};
  p.ParameterNumber = index;
  p.NewParameterValue = MixedValue(FloatToBits(value));
  return Call(FF_SETPARAMETER, Pointer(&p)).UIntValue;
}

float Ffgl2Instance::Get(FFUInt32 index) { return BitsToFloat(Call(FF_GETPARAMETER, MixedValue(index)).UIntValue); }

std::string Ffgl2Instance::Display(FFUInt32 index) {
  const char* text = static_cast<const char*>(Call(FF_GETPARAMETERDISPLAY, MixedValue(index)).PointerValue);
  // FF_FAIL as a pointer is not null, so it has to be excluded before the text is read.
  return text && text != MixedValue(FF_FAIL).PointerValue ? text : "";
}

FFResult Ffgl2Instance::Process(CoreInput& input) {
  // The second value is the fraction of time × 0.5, so it wraps every 2 seconds, which is four
  // beats at 120 a minute. A time of 3.0 gives 1.5 − 1 = 0.5.
  SetBeatinfoStruct beat{120.0f, static_cast<float>(time * 0.5 - static_cast<int>(time * 0.5))};
  EXPECT_EQ(Call(FF_SET_BEATINFO, Pointer(&beat)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(Call(FF_SETTIME, Pointer(&time)).UIntValue, FF_SUCCESS);
  // Advances after the time was sent, so the first frame gets 0 and the second 1/30. It moves on
  // even if the frame then fails.
  time += 1.0 / 30;
  // This array and the frame struct live only until Process returns, so the plugin may use them
  // only during the call.
  FFGLTextureStruct* textures[] = {input.Struct()};
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = 1;
  frame.inputTextures = textures;
  frame.HostFBO = target.Framebuffer();
  return Call(FF_PROCESSOPENGL, Pointer(&frame)).UIntValue;
}

void ExpectFfgl2State(GLuint framebuffer, int width, int height) {
  // ADD_FAILURE does not stop the test, so all faults of one call are reported together.
  for (const std::string& fault : Ffgl2StateFaults(framebuffer, width, height)) ADD_FAILURE() << fault;
}
