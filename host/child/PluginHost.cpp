/*
 * Runs the child's half of an isolated plugin: a loop receives one message at a time, dispatches
 * it on its kind and replies only to calls that expect a reply. The host object holds its own
 * OpenGL context, the loaded plugin, at most one instance and the pictures shared with the parent.
 * A frame needs kInstantiate and kPictures before kProcess; the pictures can be replaced later.
 * The first exception is kept as text, stops later calls from being carried out and is reported to
 * each later call that expects an answer.
 */
#include "child/PluginHost.h"

#include <csignal>
#include <memory>
#include <optional>

#include "child/ChildProcess.h"
#include "child/internal/PluginProtocol.h"
#include "child/internal/SharedPicture.h"
#include "core/GlContext.h"
#include "core/GlDefaults.h"
#include "core/Textures.h"

namespace {

// The parent does not wait after these four. A new call without an answer has to be listed here
// too, or after a failure it would get a kFailed reply that the parent takes for the answer to
// another call.
bool Answered(uint32_t call) { return call != kPictures && call != kSet && call != kSetText && call != kTick; }

ChildMessage Done() { return MessageWriter(kDone).Done(); }

// One plugin on this process's own context, and the pictures it shares with the parent.
class PluginHost {
 public:
  explicit PluginHost(const std::string& path) : plugin(path) {}

  // The answer to an answered call; nothing for the others.
  std::optional<ChildMessage> Answer(MessageReader& call);

 private:
  ChildMessage Instantiate(MessageReader& call);
  void TakePictures(MessageReader& call);
  ChildMessage Process();
  ChildMessage TakeEvents();
  Instance& Running();

  // Declared first, so the context exists before the plugin loads and, as members are destroyed in
  // reverse order, outlives the instance, the textures and the target.
  GlContext context;
  Plugin plugin;
  std::unique_ptr<Instance> instance;
  bool powerOfTwo = false;
  std::vector<std::unique_ptr<SharedPicture>> inputs;
  std::unique_ptr<SharedPicture> output;
  std::vector<std::unique_ptr<InputTexture>> textures;
  std::vector<FFGLTextureStruct*> inputStructs;
  std::unique_ptr<RenderTarget> target;
  std::vector<uint8_t> parametersSent;  // the parameters as the parent last received them
};

Instance& PluginHost::Running() {
  if (!instance) throw PluginError(plugin.Path() + ": the plugin is not instantiated");
  return *instance;
}

std::optional<ChildMessage> PluginHost::Answer(MessageReader& call) {
  switch (call.Kind()) {
    case kInstantiate: return Instantiate(call);
    case kPictures: TakePictures(call); return std::nullopt;
    case kSet: {
      // Taken in a statement of its own: C++ leaves the order in which arguments are evaluated
      // open, and the fields must be read in message order.
      const auto index = call.Take<FFUInt32>();
      Running().Set(index, call.Take<float>());
      return std::nullopt;
    }
    case kSetText: {
      const auto index = call.Take<FFUInt32>();
      Running().SetText(index, call.TakeString());
      return std::nullopt;
    }
    case kTick: {
      const auto seconds = call.Take<double>();
      Running().Tick(seconds, call.Take<float>());
      return std::nullopt;
    }
    case kGet: return MessageWriter(kDone).Add(Running().Get(call.Take<FFUInt32>())).Done();
    case kDisplay: {
      const std::optional<std::string> text = Running().Display(call.Take<FFUInt32>());
      // Both fields are written even without a text, so the layout is fixed; the flag tells a
      // missing text from an empty one.
      return MessageWriter(kDone).Add(static_cast<uint8_t>(text.has_value())).Add(text.value_or("")).Done();
    }
    case kResize: {
      const int width = call.Take<int>(), height = call.Take<int>();
      return MessageWriter(kDone).Add(static_cast<uint8_t>(Running().Resize(width, height))).Done();
    }
    case kProcess: return Process();
    case kTakeEvents: return TakeEvents();
    // The instance is destroyed before the answer is made, so the parent's wait covers the
    // plugin's deinstantiation.
    case kRelease: instance.reset(); return Done();
  }
  throw ProtocolError("unknown call " + std::to_string(call.Kind()));
}

ChildMessage PluginHost::Instantiate(MessageReader& call) {
  const int width = call.Take<int>(), height = call.Take<int>();
  powerOfTwo = call.Take<uint8_t>() != 0;
  // Without this, the assignment below would build the new instance while the old one still lived.
  instance.reset();
  instance = std::make_unique<Instance>(plugin, width, height);
  MessageWriter answer(kDone);
  AddParameters(answer, instance->Parameters());
  ChildMessage done = answer.Done();
  // The serialized answer becomes the baseline that TakeEvents compares against.
  parametersSent = done.payload;
  return done;
}

void PluginHost::TakePictures(MessageReader& call) {
  const auto count = call.Take<uint32_t>();
  const int width = call.Take<int>(), height = call.Take<int>();
  // The three vectors stay aligned: inputs[i] is uploaded to textures[i], whose struct is
  // inputStructs[i]. The structs are raw pointers obtained from the textures, so they are dropped
  // together. A count of 2 takes three descriptors, the output's last.
  inputs.clear();
  textures.clear();
  inputStructs.clear();
  for (uint32_t i = 0; i < count; ++i) {
    inputs.push_back(std::make_unique<SharedPicture>(call.TakeFd(), width, height));
    textures.push_back(std::make_unique<InputTexture>(width, height, powerOfTwo));
    inputStructs.push_back(textures.back()->Struct());
  }
  output = std::make_unique<SharedPicture>(call.TakeFd(), width, height);
  target = std::make_unique<RenderTarget>(width, height, powerOfTwo);
}

ChildMessage PluginHost::Process() {
  // TakePictures makes the target last, so once it exists the output picture does too.
  if (!target) throw ProtocolError("a frame before its pictures");
  for (size_t i = 0; i < inputs.size(); ++i) textures[i]->Upload(inputs[i]->Pixels());
  ResetGlDefaults();
  target->Clear();
  const FFResult result = Running().Process(inputStructs, target->Framebuffer());
  // Done again after the plugin has drawn, so that state it changed does not carry over into the
  // read-back.
  ResetGlDefaults();
  target->Read(output->Pixels());
  return MessageWriter(kDone).Add(result).Done();
}

ChildMessage PluginHost::TakeEvents() {
  const std::vector<FFUInt32> changed = Running().TakeEvents();
  MessageWriter parameters(kDone);
  AddParameters(parameters, instance->Parameters());
  // Serialized just as in Instantiate, so comparing bytes reveals a change in any field sent, such
  // as a name, a range or the visibility.
  std::vector<uint8_t> now = parameters.Done().payload;
  const bool news = now != parametersSent;
  MessageWriter answer(kDone);
  answer.Add(static_cast<uint32_t>(changed.size()));
  for (FFUInt32 index : changed) answer.Add(index);
  answer.Add(static_cast<uint8_t>(news));
  if (news) {
    AddParameters(answer, instance->Parameters());
    parametersSent = std::move(now);
  }
  return answer.Done();
}

}  // namespace

int RunPluginHost(const std::vector<std::string>& arguments) {
  signal(SIGINT, SIG_IGN);  // Ctrl-C reaches the terminal's whole process group: the parent ends this child itself
  Channel parent = ParentChannel();
  std::unique_ptr<PluginHost> host;
  std::string failure;  // the first failure, told in answer to the next answered call
  try {
    // A missing argument makes at() throw, and like a failed load it is then told to the parent in
    // answer to its first answered call.
    host = std::make_unique<PluginHost>(arguments.at(0));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  for (;;) {
    Channel::Received received = parent.Receive(NoDeadline());
    if (received.outcome != Channel::Outcome::kDone) return 0;  // the parent is gone
    MessageReader call(std::move(received.message));
    std::optional<ChildMessage> answer;
    try {
      // After a failed load host is null; testing failure first keeps it from being used.
      if (failure.empty()) answer = host->Answer(call);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // If a kSet throws, nothing is sent yet; a kTick after it is skipped in silence, and the next
    // kProcess gets kFailed with the text from the kSet.
    if (!failure.empty() && Answered(call.Kind())) answer = MessageWriter(kFailed).Add(failure).Done();
    if (answer) parent.Send(*answer, NoDeadline());
    // Tests only the kind, so a release ends the child even after a failure.
    if (call.Kind() == kRelease) return 0;
  }
}
