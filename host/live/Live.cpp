#include "live/Live.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>

#include "core/Report.h"
#include "live/Presets.h"
#include "render/Effects.h"
#include "render/Render.h"

namespace {

// "QZTunnel", "QZTunnel-QZArrayBoxes": the chain's plugin stems joined by separator.
std::string Stems(const std::vector<std::string>& plugins, const std::string& separator) {
  std::string stems;
  for (const std::string& p : plugins) stems += (stems.empty() ? "" : separator) + PluginStem(p);
  return stems;
}

}  // namespace

Rect PictureRect(Size window, Size picture, bool panelShown) {
  int left = panelShown ? std::min(kPanelWidth, window.width) : 0;
  int areaWidth = window.width - left, areaHeight = window.height;
  double scale = std::min(static_cast<double>(areaWidth) / picture.width,
                          static_cast<double>(areaHeight) / picture.height);
  int width = static_cast<int>(picture.width * scale), height = static_cast<int>(picture.height * scale);
  return {left + (areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

LiveSession::LiveSession(const LiveOptions& chosen)
    : options(chosen),
      input(options.input),
      size(options.size.width ? options.size : input.NaturalSize()),
      fps(input.FrameRate()),
      window(kPanelWidth + size.width, std::max(size.height, 720), "stargarden live — " + Stems(options.plugins, ", ")),
      texture(std::in_place, size.width, size.height, false),
      picture(size.width, size.height),
      chain(std::make_unique<LiveChain>(options.plugins, options.settings, size, ::Tempo{fps, options.bpm},
                                        options.isolate, options.isolation)),
      controllers(options, fps),
      pacer(fps, options.frames == 0 && !input.IsCamera()) {
  for (size_t link : options.bypassed) chain->SetBypassed(link, true);
  chain->WarnUnusedInput(options.input != "pattern");
  panel.Reset(*this);
}

LiveSession::~LiveSession() = default;

// The next input picture through the chain.
void LiveSession::Advance() {
  input.Next(picture);
  texture->Upload(picture.rgba.data());
  const FramePacer::Clock::time_point start = FramePacer::Clock::now();
  // Frame N of the session (--set "Name@N" fires then; a ramp runs over --frames) is render's frame N.
  RenderTarget& target = chain->Draw(texture->Struct(), drawn, options.frames, static_cast<float>(Tempo()));
  glFinish();
  pacer.Drew(start);
  ++drawn;
  if (recorder.Recording()) recorder.Write(target);
}

bool LiveSession::Frame(const Pointer* pointer) {
  window.BeginFrame(pointer);
  for (int key : window.Keys()) HandleKey(key);
  controllers.Apply(*this);
  if (!paused || stepOnce) Advance();
  stepOnce = false;
  DrawPicture();
  if (panelShown) panel.Draw(*this);
  window.EndFrame();
  if (!screenshotFile.empty()) SaveScreenshot();
  window.Show();
  pacer.Shown();
  return !window.ShouldClose();
}

void LiveSession::SaveScreenshot() {
  const std::string file = screenshotFile;
  screenshotFile.clear();
  try {
    ShowStatus(Recorder::Screenshot(window, file, fps));
  } catch (const std::exception& e) {
    if (options.frames > 0) throw;  // a scripted run fails with it
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::HandleKey(int key) {
  switch (key) {
    case GLFW_KEY_TAB: panelShown = !panelShown; break;
    case GLFW_KEY_F: window.ToggleFullScreen(); break;
    case GLFW_KEY_R: ToggleRecording(); break;
    case GLFW_KEY_S: Screenshot(); break;
    case GLFW_KEY_T: Controls().Push({ControlMessage::kTap, "", {}, {}, FramePacer::Clock::now()}); break;  // as /tap
    default: break;
  }
}

void LiveSession::DrawPicture() {
  Size windowSize = window.FramebufferSize();
  Rect rect = PictureRect(windowSize, size, panelShown);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, windowSize.width, windowSize.height);
  glClearColor(0.06f, 0.06f, 0.07f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, chain->Output().Framebuffer());
  glBlitFramebufferEXT(0, 0, size.width, size.height, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

std::string LiveSession::Stem() const { return Stems(chain->Plugins(), "-"); }

void LiveSession::Screenshot() { ScreenshotNextFrame(FreeName("out/live-" + Stem(), ".png")); }

void LiveSession::Open(const std::string& plugin) {
  try {
    chain = std::make_unique<LiveChain>(std::vector<std::string>{plugin}, std::vector<Setting>{}, size,
                                        ::Tempo{fps, static_cast<float>(Tempo())}, options.isolate, options.isolation);
    controllers.Forget();
    panel.Reset(*this);
    ShowStatus("opened " + plugin);
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::Restart(size_t link) {
  try {
    chain->Restart(link);
    ShowStatus("restarted " + PluginStem(chain->Plugins()[link]));
  } catch (const std::exception& e) {  // the plugin did not even start: still lost
    ShowStatus(e.what(), Message::kError);
  }
}

std::string LiveSession::PresetFile() const { return "presets/" + Stem() + ".json"; }

void LiveSession::SavePreset(const std::string& file) {
  try {
    WritePreset(file, chain->PresetValuesOf(), Midi().Mappings());
    ShowStatus("saved " + file);
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
}

// Its values and bypasses, and its MIDI mappings when it has any (older
// presets have none: the current ones stay). A one-effect preset sets the
// first effect of the chain it names.
void LiveSession::LoadPreset(const std::string& file) {
  try {
    const Preset preset = ReadPreset(file, chain->Plugins());
    controllers.StopMotions();
    for (const PresetEffect& e : preset.effects) {
      chain->SetBypassed(e.link, e.bypassed);
      for (const Setting& s : e.settings) chain->Set({e.link, chain->PluginOf(e.link).ParameterIndex(s.name)}, s.start);
    }
    if (preset.mappings) Midi().SetMappings(*preset.mappings);
    ShowStatus("loaded " + file);
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::Resize(Size wanted) {
  if (recorder.Recording()) return ShowStatus("stop the recording before changing the size", Message::kError);
  if (wanted.width < 1 || wanted.height < 1 || wanted.width > 16384 || wanted.height > 16384)
    return ShowStatus("a size from 1x1 to 16384x16384, not " + std::to_string(wanted.width) + "x" +
                          std::to_string(wanted.height), Message::kError);
  size = wanted;
  texture.reset();
  texture.emplace(size.width, size.height, false);
  picture = Image(size.width, size.height);
  chain->Resize(size);
  ShowStatus("drawing at " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

void LiveSession::ToggleRecording() {
  try {
    ShowStatus(recorder.Recording() ? recorder.Finish() : recorder.Start(Stem(), size, fps));
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::ShowStatus(const std::string& message, Message kind) {
  status = message;
  statusKind = kind;
  Report(kind, message);
}

void LiveSession::Finish() {
  if (recorder.Recording()) ToggleRecording();
  if (!options.savePreset.empty()) WritePreset(options.savePreset, chain->PresetValuesOf(), Midi().Mappings());
}

void RunLive(const LiveOptions& options) {
  LiveSession session(options);
  const FramePacer::Clock::time_point start = FramePacer::Clock::now();
  for (int k = 0; options.frames == 0 || k < options.frames; ++k) {
    if (StopRequested()) throw Interrupted();  // Ctrl-C, SIGTERM: an unfinished recording is removed
    if (k + 1 == options.frames && !options.screenshot.empty()) session.ScreenshotNextFrame(options.screenshot);
    if (!session.Frame()) break;
  }
  session.Finish();
  if (options.frames > 0) {
    const double seconds = Seconds(FramePacer::Clock::now() - start);
    char text[100];
    std::snprintf(text, sizeof text, "live: %d frames in %.2f s: %.1f fps", options.frames, seconds,
                  options.frames / seconds);
    Report(Message::kNote, text);
  }
}
