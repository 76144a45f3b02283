#include "PlugMainScript.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxOperations = 64;
constexpr size_t kMaxLive = 4;
constexpr size_t kMaxStale = 16;  // released ids remembered for stale calls
// Creating or releasing an instance costs a lifecycle; a script starts with
// kMaxLifecycles and earns one back every kPlaysPerLifecycle Plays.
constexpr unsigned kMaxLifecycles = 8, kPlaysPerLifecycle = 16;
constexpr int kTargetSize = 256;  // the script's framebuffer; viewports stay inside it

// Float bits a host can send: zeros, NaNs, infinities, denormals, the largest
// floats, the edges of 0..1.
constexpr FFUInt32 kSpecialBits[] = {0x00000000, 0x80000000, 0x3f800000, 0x3f000000, 0x7fc00000, 0xffc00000,
                                     0x7f800000, 0xff800000, 0x00000001, 0x807fffff, 0x7f7fffff, 0xff7fffff,
                                     0x4e6e6b28, 0xbf800000, 0x3f7fffff, 0x3f800001};

// The codes whose input is a pointer: they get real, zeroed memory.
bool TakesPointer(FFUInt32 code) {
  switch (code) {
    case FF_PROCESSFRAME: case FF_SETPARAMETER: case FF_INSTANTIATE: case FF_PROCESSFRAMECOPY:
    case FF_PROCESSOPENGL: case FF_INSTANTIATEGL: case FF_SETTIME: return true;
    default: return false;
  }
}

bool Failed(FFMixed answer) {
  return answer.PointerValue == nullptr || reinterpret_cast<uintptr_t>(answer.PointerValue) == FF_FAIL;
}

// Reads a text answer to its end, so that a sanitizer sees a string that is not
// terminated or no longer alive.
void Touch(FFMixed answer, size_t limit) {
  if (!Failed(answer)) static_cast<void>(strnlen(static_cast<const char*>(answer.PointerValue), limit));
}

alignas(16) uint8_t zeroes[256];  // pointer inputs of any type, and a made-up instance
GLint maxTextureSize = 0;

}  // namespace

class PlugMainScript::Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
  bool Done() const { return at >= size; }
  uint8_t U8() { return at < size ? data[at++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
  // Small numbers mostly, the GL limit and any 16 bits sometimes.
  FFUInt32 Size() {
    switch (U8() % 8) {
      case 0: return 0;
      case 1: return 1;
      case 2: return 63;
      case 3: return 64;
      case 4: return 640;
      case 5: return static_cast<FFUInt32>(maxTextureSize);
      case 6: return static_cast<FFUInt32>(maxTextureSize) + 1;
      default: return U32() & 0xffff;
    }
  }
  // Mostly near the parameter table's end, sometimes any 32 bits.
  FFUInt32 Index() {
    const uint8_t b = U8();
    return b < 224 ? b % 40 : U32();
  }
  FFUInt32 FloatBits() {
    const uint8_t b = U8();
    return b < 128 ? kSpecialBits[b % 16] : U32();
  }

 private:
  const uint8_t* data;
  size_t size, at = 0;
};

PlugMainScript::PlugMainScript(PlugMainFunction plugMain)
    : plugMain(plugMain), credit(kMaxLifecycles * kPlaysPerLifecycle) {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffersEXT(1, &colour);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kTargetSize, kTargetSize);
  glGenFramebuffersEXT(1, &framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

FFMixed PlugMainScript::Call(FFUInt32 code, FFMixed input, FFInstanceID id) {
  ++calls;
  return plugMain(code, input, id);
}

FFInstanceID PlugMainScript::PickInstance(Bytes& bytes) {
  const uint8_t b = bytes.U8();
  if (!live.empty() && b < 192) return live[b % live.size()];
  switch (b % 4) {
    case 0: return nullptr;
    case 1: return reinterpret_cast<FFInstanceID>(static_cast<uintptr_t>(FF_FAIL));
    case 2: return stale.empty() ? nullptr : stale[b % stale.size()];
    default: return zeroes;
  }
}

bool PlugMainScript::SpendLifecycle() {
  if (credit < kPlaysPerLifecycle) return false;
  credit -= kPlaysPerLifecycle;
  return true;
}

void PlugMainScript::Instantiate(Bytes& bytes) {
  FFGLViewportStruct viewport{bytes.U8(), bytes.U8(), bytes.Size() % 2049, bytes.Size() % 2049};
  const bool none = bytes.U8() % 8 == 0;
  if (live.size() >= kMaxLive || !SpendLifecycle()) return;
  FFMixed answer = Call(FF_INSTANTIATEGL, none ? MixedPointer(nullptr) : MixedPointer(&viewport), nullptr);
  if (!Failed(answer)) {
    live.push_back(answer.PointerValue);
    stale.erase(std::remove(stale.begin(), stale.end(), answer.PointerValue), stale.end());
  }
}

void PlugMainScript::Deinstantiate(Bytes& bytes) {
  FFInstanceID id = PickInstance(bytes);
  if (!SpendLifecycle()) return;
  Call(FF_DEINSTANTIATEGL, MixedValue(0), id);
  auto found = std::find(live.begin(), live.end(), id);
  if (found != live.end()) {
    live.erase(found);
    stale.push_back(id);
  }
}

void PlugMainScript::SetParameter(Bytes& bytes) {
  FFInstanceID id = PickInstance(bytes);
  SetParameterStruct p{};
  p.ParameterNumber = bytes.Index();
  p.NewParameterValue = MixedValue(bytes.FloatBits());
  Call(FF_SETPARAMETER, bytes.U8() % 16 == 0 ? MixedPointer(nullptr) : MixedPointer(&p), id);
}

void PlugMainScript::Process(Bytes& bytes) {
  FFInstanceID id = PickInstance(bytes);
  FFGLTextureStruct textures[2];
  FFGLTextureStruct* inputs[2] = {};
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = bytes.U8() % 3;
  for (FFUInt32 i = 0; i < frame.numInputTextures; ++i) {
    if (bytes.U8() % 4 == 0) continue;  // a null texture pointer
    textures[i] = {bytes.Size(), bytes.Size(), bytes.Size(), bytes.Size(), 0};
    const uint8_t handle = bytes.U8() % 3;
    textures[i].Handle = handle == 0 ? texture : handle == 1 ? 0 : 31337;
    inputs[i] = &textures[i];
  }
  frame.inputTextures = frame.numInputTextures && bytes.U8() % 8 == 0 ? nullptr : inputs;
  const uint8_t fbo = bytes.U8() % 4;
  frame.HostFBO = fbo == 1 ? 0 : fbo == 2 ? 4242 : framebuffer;
  const GLsizei width = bytes.U8(), height = bytes.U8();
  // What a host does before each frame.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame.HostFBO);
  glViewport(0, 0, width, height);
  glActiveTexture(GL_TEXTURE0);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  Call(FF_PROCESSOPENGL, bytes.U8() % 16 == 0 ? MixedPointer(nullptr) : MixedPointer(&frame), id);
}

void PlugMainScript::AnyCode(Bytes& bytes) {
  const uint8_t b = bytes.U8();
  const FFUInt32 code = b < 192 ? b % 56 : bytes.U32();
  if (code == FF_INSTANTIATEGL) return Instantiate(bytes);
  if (code == FF_DEINSTANTIATEGL) return Deinstantiate(bytes);
  memset(zeroes, 0, sizeof zeroes);
  const FFMixed input = TakesPointer(code) ? MixedPointer(zeroes) : MixedValue(bytes.U32());
  Call(code, input, PickInstance(bytes));
}

PlugMainScript::~PlugMainScript() {
  for (FFInstanceID id : live) Call(FF_DEINSTANTIATEGL, MixedValue(0), id);
  glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteRenderbuffersEXT(1, &colour);
  glDeleteTextures(1, &texture);
}

void PlugMainScript::Play(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  credit = std::min(credit + 1, kMaxLifecycles * kPlaysPerLifecycle);
  for (int op = 0; op < kMaxOperations && !bytes.Done(); ++op) {
    // An instance is created or released by one operation in 128 each, and
    // seldom over a long run (see kPlaysPerLifecycle): in a host an instance
    // lives for many frames, and creating one allocates its frame history
    // (32 MB for the tunnel), which would otherwise take most of the fuzzer's
    // time. Operation bytes 0 to 9 keep one meaning each.
    const uint8_t code = bytes.U8();
    if (code < 2) {
      Instantiate(bytes);
      continue;
    }
    if (code < 4) {
      Deinstantiate(bytes);
      continue;
    }
    switch (code % 8) {
      case 2: SetParameter(bytes); break;
      case 3: Call(FF_GETPARAMETER, MixedValue(bytes.Index()), PickInstance(bytes)); break;
      case 4: {
        FFInstanceID id = PickInstance(bytes);
        Touch(Call(FF_GETPARAMETERDISPLAY, MixedValue(bytes.Index()), id), 4096);
        break;
      }
      case 5: Process(bytes); break;
      case 6: {
        double seconds;
        const uint64_t bits = static_cast<uint64_t>(bytes.U32()) << 32 | bytes.U32();
        memcpy(&seconds, &bits, sizeof seconds);
        FFInstanceID id = PickInstance(bytes);
        Call(FF_SETTIME, bytes.U8() % 8 == 0 ? MixedPointer(nullptr) : MixedPointer(&seconds), id);
        break;
      }
      case 7: {  // the global queries, names read to their 16 bytes
        const FFUInt32 index = bytes.Index();
        for (FFUInt32 query : {FF_GETNUMPARAMETERS, FF_GETPARAMETERTYPE, FF_GETPARAMETERDEFAULT, FF_GETPLUGINCAPS})
          Call(query, MixedValue(index), nullptr);
        Touch(Call(FF_GETPARAMETERNAME, MixedValue(index), nullptr), 16);
        break;
      }
      case 0: AnyCode(bytes); break;
      default: {  // a sweep over the table and past its end on one instance
        FFInstanceID id = PickInstance(bytes);
        for (FFUInt32 i = 0, n = bytes.U8(); i < n; ++i) {
          Call(FF_GETPARAMETER, MixedValue(i), id);
          Touch(Call(FF_GETPARAMETERDISPLAY, MixedValue(i), id), 4096);
          Call(FF_GETINPUTSTATUS, MixedValue(i), id);
        }
      }
    }
  }
  if (stale.size() > kMaxStale) stale.erase(stale.begin(), stale.end() - kMaxStale);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  while (glGetError() != GL_NO_ERROR) {
  }
}
