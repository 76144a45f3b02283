/*
 * Drives a plugin in a child process by turning instance methods into messages. Settings go out
 * through Tell without waiting, while queries and frames go through Call, which waits for the
 * reply until a deadline. For a frame, Process reads the input textures into shared pictures,
 * ProcessShared has the child draw, and WriteFramebuffer uploads the result. A setting that fails
 * in the child therefore shows only at a later Call.
 */
#include "child/RemoteInstance.h"

#include <GL/glew.h>

#include <algorithm>

#include "child/PluginProtocol.h"

namespace {

// Starting takes a new process, an OpenGL context and the plugin's own start.
constexpr double kStartSeconds = 10;

}  // namespace

RemoteInstance::RemoteInstance(const Plugin& plugin, int width, int height, bool powerOfTwo, const Isolation& isolation)
    : plugin(plugin),
      isolation(isolation),
      width(width),
      height(height),
      child({kPluginHostMode, plugin.Path()}, isolation.executable) {
  // The start gets at least kStartSeconds: a timeout of 2 still allows 10 seconds here, a timeout
  // of 30 allows 30.
  MessageReader answer = Call(MessageWriter(kInstantiate).Add(width).Add(height).Add(uint8_t(powerOfTwo)).Done(),
                              After(std::max(kStartSeconds, isolation.timeout)));
  parameters = TakeParameters(answer);
}

RemoteInstance::~RemoteInstance() {
  // Set only once ReadTexture has run, so an instance used through Input() and ProcessShared()
  // alone makes no OpenGL call here.
  if (readFramebuffer) glDeleteFramebuffersEXT(1, &readFramebuffer);
  if (child.Send(MessageWriter(kRelease).Done(), After(isolation.timeout)))
    child.Receive(After(isolation.timeout));  // the plugin deinstantiates; the destructor ends the child
}

// Send and wait share one deadline. No reply becomes PluginLost with the reason, a kFailed reply
// becomes PluginError with the child's text, and otherwise the caller gets the reader with the
// answer's fields still to be taken, in protocol order.
MessageReader RemoteInstance::Call(const ChildMessage& call, Deadline deadline) const {
  child.Send(call, deadline);  // a child that does not take it cannot answer either
  ChildProcess::Reply reply = child.Receive(deadline);
  if (!reply.message) throw PluginLost(plugin.Path(), reply.why);
  MessageReader answer(std::move(*reply.message));
  if (answer.Kind() == kFailed) throw PluginError(answer.TakeString());
  return answer;
}

void RemoteInstance::Tell(const ChildMessage& call) {
  child.Send(call, After(isolation.timeout));  // a child that is gone shows at the next Call
}

// Success here means only that the message was handed on: the child does not send back the
// plugin's own result.
FFResult RemoteInstance::Set(FFUInt32 index, float value) {
  Tell(MessageWriter(kSet).Add(index).Add(value).Done());
  return FF_SUCCESS;
}

float RemoteInstance::Get(FFUInt32 index) const {
  return Call(MessageWriter(kGet).Add(index).Done(), After(isolation.timeout)).Take<float>();
}

FFResult RemoteInstance::SetText(FFUInt32 index, const std::string& text) {
  Tell(MessageWriter(kSetText).Add(index).Add(text).Done());
  return FF_SUCCESS;
}

std::optional<std::string> RemoteInstance::Display(FFUInt32 index) const {
  MessageReader answer = Call(MessageWriter(kDisplay).Add(index).Done(), After(isolation.timeout));
  const bool shown = answer.Take<uint8_t>() != 0;
  std::string text = answer.TakeString();
  return shown ? std::optional<std::string>(text) : std::nullopt;
}

std::vector<FFUInt32> RemoteInstance::TakeEvents() {
  std::vector<FFUInt32> changed;
  if (plugin.ApiMajor() != 2) return changed;  // FFGL 1.x has no parameter events
  MessageReader answer = Call(MessageWriter(kTakeEvents).Done(), After(isolation.timeout));
  changed.resize(answer.Take<uint32_t>());
  for (FFUInt32& index : changed) index = answer.Take<FFUInt32>();
  // Replaces the vector that Parameters() refers to, so references to its elements must not be
  // kept across this call.
  if (answer.Take<uint8_t>()) parameters = TakeParameters(answer);
  return changed;
}

void RemoteInstance::Tick(double seconds, float bpm) {
  if (plugin.ApiMajor() == 2) Tell(MessageWriter(kTick).Add(seconds).Add(bpm).Done());
}

bool RemoteInstance::Resize(int newWidth, int newHeight) {
  MessageReader answer = Call(MessageWriter(kResize).Add(newWidth).Add(newHeight).Done(), After(isolation.timeout));
  // The new size is adopted only once the child accepts it. The shared pictures keep the old size
  // until SharePictures next notices the difference.
  if (!answer.Take<uint8_t>()) return false;
  width = newWidth;
  height = newHeight;
  return true;
}

// Keeps the pictures while count and size match and otherwise remakes them all, which invalidates
// pointers from Input() and Output(). The kPictures message needs no answer because the child
// handles calls in order and so has the pictures before the next kProcess.
void RemoteInstance::SharePictures(size_t count) {
  if (output && inputs.size() == count && output->Width() == width && output->Height() == height) return;
  inputs.clear();
  MessageWriter pictures(kPictures);
  pictures.Add(static_cast<uint32_t>(count)).Add(width).Add(height);
  for (size_t i = 0; i < count; ++i) {
    inputs.push_back(std::make_unique<SharedPicture>(width, height));
    pictures.AddFd(inputs.back()->Fd());
  }
  output = std::make_unique<SharedPicture>(width, height);
  Tell(pictures.AddFd(output->Fd()).Done());
}

// Pass the same count for each input of a frame: Input(0, 2) and then Input(1, 2) share one set,
// while a different count would discard what was already filled in. An index not below count
// throws.
uint8_t* RemoteInstance::Input(size_t index, size_t count) {
  SharePictures(count);
  return inputs.at(index)->Pixels();
}

FFResult RemoteInstance::ProcessShared() {
  // Catches a Resize since the last frame, and makes the output picture for a plugin without
  // inputs.
  SharePictures(inputs.size());
  return Call(MessageWriter(kProcess).Done(), After(isolation.timeout)).Take<FFResult>();
}

FFResult RemoteInstance::Process(const std::vector<FFGLTextureStruct*>& textures, FFUInt32 hostFbo) {
  SharePictures(textures.size());
  for (size_t i = 0; i < textures.size(); ++i) ReadTexture(*textures[i], inputs[i]->Pixels());
  const FFResult result = ProcessShared();
  WriteFramebuffer(hostFbo);
  return result;
}

void RemoteInstance::ReadTexture(const FFGLTextureStruct& texture, uint8_t* rgba) {
  if (!readFramebuffer) glGenFramebuffersEXT(1, &readFramebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, readFramebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture.Handle, 0);
  // The picture has exactly width × 4 bytes a row. With an alignment of 8, a width of 3 would take
  // 16 bytes a row instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Detached so this framebuffer does not keep the caller's texture storage alive after the
  // texture is deleted.
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// Into the texture the host's framebuffer draws to, as the plugin would have drawn it there.
void RemoteInstance::WriteFramebuffer(FFUInt32 framebuffer) const {
  GLint texture = 0;
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  // The attachment must be a texture, as its name is bound as one below. The upload then replaces
  // only the width × height corner, so a larger texture keeps the rest.
  glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &texture);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, output->Pixels());
  glBindTexture(GL_TEXTURE_2D, 0);
}
