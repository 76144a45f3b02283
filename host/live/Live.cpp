/*
 * Plays one effect in a window: RunLive calls Frame in a loop, and each call takes keys and queued
 * controller messages, sends the next input picture through the effect chain, copies the result
 * into the window and draws the panel over its left side. Changes from the panel, presets and
 * controllers meet in Apply, which keeps the session's stored values and the chain in step.
 * Because the panel is drawn after the effect, a change made there shows in the next picture
 * drawn. Loading, saving and recording errors on the panel become a status line, so the session
 * goes on.
 */
#include "Live.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Chain.h"
#include "ColourGroups.h"
#include "Effects.h"
#include "PanelModel.h"
#include "Presets.h"
#include "Report.h"
#include "Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// "out/live-QZTunnel-3.png": the first number not taken yet.
std::string FreeName(const std::string& stem, const std::string& extension) {
  // Counting restarts at 1 on each call, so gaps are filled: with -1 and -3 on disk the result is
  // -2.
  for (int n = 1;; ++n) {
    std::string name = stem + "-" + std::to_string(n) + extension;
    if (!FileExists(name)) return name;
  }
}

// A display text as ImGui prints it inside a format string.
std::string Escaped(const std::string& text) {
  std::string escaped;
  // A display of "50%" becomes "50%%"; left single, the percent sign would be read as the start of
  // a conversion when the slider formats its value.
  for (char c : text) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  return escaped;
}

// Taking the array by reference keeps its length in the type, so sizeof gives 512 and not a
// pointer's size. Longer text is cut to 511 characters and still terminated.
void CopyInto(char (&field)[512], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

// "QZTunnel.so" from "/home/me/stargarden/build/plugins/QZTunnel.so".
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// For a 1000x720 window with the panel shown and a 1280x720 picture, the free area is 600x720 and
// the scale min(0.469, 1). The picture becomes 600x337, placed at x 400 and y (720 - 337) / 2 =
// 191.
Rect PictureRect(Size window, Size picture, bool panelShown) {
  int left = panelShown ? std::min(kPanelWidth, window.width) : 0;
  int areaWidth = window.width - left, areaHeight = window.height;
  double scale = std::min(static_cast<double>(areaWidth) / picture.width,
                          static_cast<double>(areaHeight) / picture.height);
  int width = static_cast<int>(picture.width * scale), height = static_cast<int>(picture.height * scale);
  return {left + (areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

// Members are initialised in the order Live.h declares them, whatever the order here. Size and fps
// need the input, the window needs the size, and the texture and effect come after the window
// because they make GL objects. A width of 0 in the options selects the input's own size.
LiveSession::LiveSession(const LiveOptions& chosen)
    : options(chosen),
      input(options.input),
      size(options.size.width ? options.size : input.NaturalSize()),
      fps(input.FrameRate()),
      window(kPanelWidth + size.width, std::max(size.height, 720), "stargarden live — " + PluginStem(options.plugin)),
      texture(std::in_place, size.width, size.height, false),
      picture(size.width, size.height),
      shown(size.width, size.height),
      effect(Load(options.plugin, options.settings)),
      tempo(options.bpm) {
  CopyInto(presetFile, "presets/" + PluginStem(options.plugin) + ".json");
  CopyInto(pluginFile, FileName(options.plugin));
  sizeField[0] = size.width;
  sizeField[1] = size.height;
  midiMap.SetMappings(options.mappings);
  // The controllers start last, when the queue they feed and the rest of the session are already
  // built.
  if (options.oscPort >= 0) osc = std::make_unique<OscControl>(options.oscHost, options.oscPort, controls);
  if (options.midi) midi = std::make_unique<MidiControl>(*options.midi, controls);
  due = lastFrame = Clock::now();
}

LiveSession::~LiveSession() = default;

// Works on a local LoadedEffect and returns it, so a throw leaves the session's present effect in
// place. The constructor calls this while initialising effect, so it may use only members declared
// earlier; that is why it takes options.bpm and not tempo, which is set later.
LiveSession::LoadedEffect LiveSession::Load(const std::string& path, const std::vector<Setting>& settings) {
  constexpr InputLimit kLiveInputs{1, "live gives one"};
  LoadedEffect loaded{std::make_unique<EffectChain>(std::vector<std::string>{path}, settings, kLiveInputs), {}, {}};
  loaded.chain->Start(size.width, size.height, false, {fps, options.bpm});
  const std::vector<ParameterInfo>& parameters = loaded.chain->PluginOf(0).Parameters();
  for (const ParameterInfo& p : parameters) loaded.values.push_back(p.defaultValue);
  // One slot for each parameter, so texts and values share the same index; the slots of parameters
  // that are not texts stay empty.
  loaded.texts.resize(parameters.size());
  // Settings are applied in order over the defaults, so a later one for the same parameter wins. A
  // ramp shows its start value.
  for (const EffectChain::BoundSetting& b : loaded.chain->Settings()) {
    if (b.setting.eventFrame >= 0) continue;  // fired at its frame, as a button
    if (b.setting.numeric)
      loaded.values[b.index] = b.setting.start;
    else
      loaded.texts[b.index] = b.setting.text;
  }
  // Sized to the new effect's parameters once loading has succeeded. The empty areas are filled as
  // the panel draws each widget.
  widgets.assign(parameters.size(), Area{0, 0, 0, 0});
  return loaded;
}

void LiveSession::Apply(FFUInt32 index, float value) {
  // at() throws on an index out of range before the chain hears of it. Apply leaves a running
  // motion alone, since the motions themselves step through it; callers that want to override one
  // must stop it first.
  effect.values.at(index) = value;
  effect.chain->Set(0, index, value);
}

// The next input picture through the effect.
void LiveSession::Advance() {
  input.Next(picture);
  texture->Upload(picture.rgba.data());
  Clock::time_point start = Clock::now();
  effect.chain->SetBpm(static_cast<float>(tempo));  // --bpm, then /tempo or /tap
  // Frame N of the session (--set "Name@N" fires then; a ramp runs over --frames) is render's frame N.
  RenderTarget& target = effect.chain->Draw(texture->Struct(), nullptr, drawn, options.frames);
  // Values the plugin changed by itself are copied back, so the panel and a saved preset show
  // them. They go straight into values, as there is nothing to send to the chain.
  for (const ParameterChange& c : effect.chain->PluginChanges()) effect.values[c.index] = c.value;
  // GL calls can return before the GPU has done the work; waiting here makes the time below cover
  // the drawing itself.
  glFinish();
  // A running average that gives the newest frame a tenth of the weight: from 0, two frames of 10
  // ms give 1.0 and then 1.9.
  effectMs = 0.9 * effectMs + 0.1 * 1000 * Seconds(Clock::now() - start);
  // Counted after the draw, so the first picture is frame 0 and, between draws, drawn is the
  // number of the next one. The panel's event buttons rely on that.
  ++drawn;
  // Only pictures that were really drawn are recorded, so a pause adds no frames to the file.
  // Reading back comes after the timing and is not part of effectMs.
  if (recording) {
    target.Read(shown.rgba.data());
    recording->Write(shown);
  }
}

bool LiveSession::Frame(const Pointer* pointer) {
  window.BeginFrame(pointer);
  // Keys come before ApplyControls, so a tap that T puts in the queue is applied in this same
  // frame.
  for (int key : window.Keys()) HandleKey(key);
  ApplyControls();
  if (!paused || stepOnce) Advance();
  // Cleared before the panel is drawn, so a press of Step there lasts until the next frame's test.
  stepOnce = false;
  DrawPicture();
  if (panelShown) DrawPanel();
  window.EndFrame();
  if (!screenshotFile.empty()) {
    std::string file = screenshotFile;
    // Cleared before the attempt, so a file that cannot be written is tried once and not again on
    // each frame.
    screenshotFile.clear();
    try {
      Screenshot(file);
    } catch (const std::exception& e) {
      if (options.frames > 0) throw;  // a scripted run fails with it
      ShowStatus(e.what(), Message::kError);
    }
  }
  window.Show();

  Clock::time_point now = Clock::now();
  // The floor of a microsecond keeps two equal clock readings from dividing by zero.
  shownFps = 0.9 * shownFps + 0.1 / std::max(Seconds(now - lastFrame), 1e-6);
  lastFrame = now;
  // Files and the pattern play at their own rate (paused too); a camera paces
  // itself, scripted runs go flat out. A late frame moves the schedule, not the next frames.
  if (options.frames == 0 && !input.IsCamera()) {
    // At 25 fps a frame is due 40 ms after the last. If it is ready only at 55 ms, due becomes 55,
    // the sleep returns at once and the next frame is due at 95, so lost time is not made up by a
    // burst.
    due = std::max(due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / fps)), now);
    std::this_thread::sleep_until(due);
  }
  return !window.ShouldClose();
}

void LiveSession::HandleKey(int key) {
  switch (key) {
    case GLFW_KEY_TAB: panelShown = !panelShown; break;
    case GLFW_KEY_F: window.ToggleFullScreen(); break;
    case GLFW_KEY_R: ToggleRecording(); break;
    // The free name is chosen at the key press; Frame writes the file once this frame's picture
    // and panel are complete. The panel's button and the controllers' screenshot message come
    // through here too.
    case GLFW_KEY_S: ScreenshotNextFrame(FreeName("out/live-" + PluginStem(options.plugin), ".png")); break;
    case GLFW_KEY_T: controls.Push({ControlMessage::kTap, "", {}, {}, Clock::now()}); break;  // as OSC's /tap
    default: break;
  }
}

void LiveSession::DrawPicture() {
  Size windowSize = window.FramebufferSize();
  Rect rect = PictureRect(windowSize, size, panelShown);
  // GL_FRAMEBUFFER_EXT binds for both drawing and reading. Further down only the read side moves
  // to the chain's output, so the blit goes from there into the window.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, windowSize.width, windowSize.height);
  glClearColor(0.06f, 0.06f, 0.07f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour is state of the whole context; put back to zero, the margin's grey does not
  // leak into a later clear that sets no colour.
  glClearColor(0, 0, 0, 0);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, effect.chain->Output().Framebuffer());
  glBlitFramebufferEXT(0, 0, size.width, size.height, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void LiveSession::DrawPanel() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(kPanelWidth, static_cast<float>(window.FramebufferSize().height)));
  ImGui::Begin("stargarden live", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                              ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar);
  // The picker and the Open button only note a path in chosen. The switch happens after both, so
  // the effect is not replaced while the list is being walked, and the widgets below already
  // belong to the new one.
  std::string current = PluginStem(options.plugin), chosen;
  if (ImGui::BeginCombo("Effect", current.c_str())) {
    for (const ::Effect& e : Effects()) {
      std::string path = options.pluginFolder + "/" + e.file;
      bool selected = PluginStem(e.file) == current;
      if (FileExists(path) && ImGui::Selectable((e.name + "  (" + PluginStem(e.file) + ")").c_str(), selected))
        chosen = path;
    }
    ImGui::EndCombo();
  }
  // The field shows the plugin's file name, the whole path on hover; left as
  // it is, Open reopens that path, else it opens the path typed.
  ImGui::InputText("##plugin", pluginFile, sizeof pluginFile);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", options.plugin.c_str());
  ImGui::SameLine();
  if (ImGui::Button("Open plugin")) chosen = pluginFile == FileName(options.plugin) ? options.plugin : pluginFile;
  if (!chosen.empty()) SwitchEffect(chosen);
  DrawControlStatus();
  ImGui::Text("%.1f fps   effect %.2f ms per frame   %dx%d", shownFps, effectMs, size.width, size.height);
  if (ImGui::Button(paused ? "Resume" : "Pause")) paused = !paused;
  ImGui::SameLine();
  // Step also pauses: the next frame draws one picture because of stepOnce, and those after it
  // stand still.
  if (ImGui::Button("Step")) paused = stepOnce = true;
  ImGui::SameLine();
  if (ImGui::Button(recording ? "Stop recording (R)" : "Record (R)")) ToggleRecording();
  ImGui::SameLine();
  if (ImGui::Button("Screenshot (S)")) HandleKey(GLFW_KEY_S);
  DrawPresetControls();
  DrawSizeControls();
  DrawTempoControls();
  if (!status.empty())
    ImGui::TextColored(statusKind == Message::kError     ? ImVec4(1, 0.4f, 0.4f, 1)
                       : statusKind == Message::kWarning ? ImVec4(1, 0.85f, 0.3f, 1)
                                                         : ImVec4(0.6f, 1, 0.6f, 1),
                       "%s", status.c_str());
  ImGui::TextDisabled("Tab hides the panel, F full screen, T taps the tempo; double-click resets");
  ImGui::Separator();
  DrawParameters();
  ImGui::End();
}

// A new instance with its defaults, or the current one kept and the reason shown.
void LiveSession::SwitchEffect(const std::string& path) {
  try {
    // Load runs before anything else changes, so if it throws, the old effect, its mappings and
    // its motions all remain.
    effect = Load(path, {});
    options.plugin = path;
    midiMap.SetMappings({});  // named for the parameters of the effect before
    // Motions are kept by parameter index, so one left running would move whichever parameter has
    // that index in the new effect.
    motions.Clear();
    CopyInto(presetFile, "presets/" + PluginStem(path) + ".json");
    ShowStatus("opened " + path);
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
  // Outside the try on purpose: after a failure the field goes back to the plugin that is still
  // playing.
  CopyInto(pluginFile, FileName(options.plugin));
}

void LiveSession::DrawParameters() {
  PluginInstance& instance = effect.chain->InstanceOf(0);
  const std::vector<ParameterInfo>& parameters = instance.Parameters();
  for (const PanelWidget& w : PanelWidgets(parameters)) {
    const ParameterInfo& p = parameters[w.parameters[0]];
    // The parameter's index keeps widgets apart for ImGui even when two of them have the same
    // label.
    ImGui::PushID(static_cast<int>(p.index));
    std::vector<float> values;
    // A copy in the widget's channel order: several entries for a colour, and entry 0 for the
    // single-valued kinds. Nothing is stored unless DrawWidget reports a change.
    for (FFUInt32 channel : w.parameters) values.push_back(effect.values[channel]);
    const bool changed = DrawWidget(w, parameters, values);
    // ImGui's item rectangle is that of the last item drawn, so it must be read before another
    // item follows. Channels of one colour share the same area.
    for (FFUInt32 channel : w.parameters)
      widgets[channel] = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                          ImGui::GetItemRectMax().y};
    if (changed)
      for (size_t c = 0; c < w.parameters.size(); ++c) {
        // The hand on the panel wins over a running ramp, whose next step would otherwise
        // overwrite the new value.
        motions.Stop(w.parameters[c]);
        Apply(w.parameters[c], values[c]);
        // Sent to the plugin directly as well, without waiting for the chain's next draw, so that
        // its display text can follow while the session is paused.
        instance.Set(w.parameters[c], values[c]);
      }
    if (w.kind != PanelWidget::kText && w.kind != PanelWidget::kButton && w.kind != PanelWidget::kColour)
      DrawControlMenu(p);
    ImGui::PopID();
  }
}

// One widget; true when it changed the values (in the parameters' own units).
// Texts and events go to the chain at once.
bool LiveSession::DrawWidget(const PanelWidget& w, const std::vector<ParameterInfo>& parameters,
                             std::vector<float>& values) {
  const ParameterInfo& p = parameters[w.parameters[0]];
  const char* label = w.label.c_str();
  const std::string display = effect.chain->InstanceOf(0).Display(p.index).value_or("") + MappingLabel(p);
  // A reference into values, so what the cases assign to it goes back to DrawParameters.
  float& value = values[0];
  bool changed = false;
  switch (w.kind) {
    case PanelWidget::kCheckbox: {
      bool on = value > 0.5f;
      changed = ImGui::Checkbox(label, &on);
      value = on ? 1.0f : 0.0f;
      ImGui::SameLine();
      ImGui::TextDisabled("%s", display.c_str());
      break;
    }
    case PanelWidget::kSlider: {
      const std::string format = "%.3f   " + Escaped(display);
      changed = ImGui::SliderFloat(label, &value, p.min, p.max, format.c_str(), ImGuiSliderFlags_NoInput);
      break;
    }
    case PanelWidget::kIntegerSlider: {
      // A stored 2.6 is shown as 3, but the rounded number replaces it only when the slider is
      // moved, because the caller ignores values that did not change.
      int whole = static_cast<int>(std::lround(value));
      const std::string format = "%d   " + Escaped(display);
      changed = ImGui::SliderInt(label, &whole, static_cast<int>(std::lround(p.min)),
                                 static_cast<int>(std::lround(p.max)), format.c_str(), ImGuiSliderFlags_NoInput);
      value = static_cast<float>(whole);
      break;
    }
    case PanelWidget::kCombo: {
      // Negative when no element matches the value; the closed combo then shows the plugin's own
      // display text.
      const int selected = SelectedElement(p, value);
      if (ImGui::BeginCombo(label, selected >= 0 ? p.elements[selected].name.c_str() : display.c_str())) {
        for (size_t e = 0; e < p.elements.size(); ++e)
          if (ImGui::Selectable(p.elements[e].name.c_str(), static_cast<int>(e) == selected)) {
            // The element's value is what the parameter takes, not its position in the list.
            value = p.elements[e].value;
            changed = true;
          }
        ImGui::EndCombo();
      }
      break;
    }
    case PanelWidget::kText: {
      std::string& text = effect.texts[p.index];
      char field[512];
      std::snprintf(field, sizeof field, "%s", text.c_str());
      if (ImGui::InputText(label, field, sizeof field)) {
        text = field;
        effect.chain->SetText(0, p.index, text);
      }
      break;
    }
    case PanelWidget::kButton:
      // Fired for the next frame to be drawn, so during a pause it waits for Step or Resume.
      if (ImGui::Button(label)) effect.chain->Fire(0, p.index, drawn);
      break;
    case PanelWidget::kColour: {
      float colour[4] = {0, 0, 0, 1};
      // ImGui edits colours in 0..1, so each channel is mapped from its own range and back again
      // below. A three-channel colour leaves the alpha at 1 and unused.
      for (size_t c = 0; c < values.size(); ++c) colour[c] = ToUnit(parameters[w.parameters[c]], values[c]);
      const ImGuiColorEditFlags flags = w.hsb ? ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV : 0;
      changed = values.size() == 4 ? ImGui::ColorEdit4(label, colour, flags) : ImGui::ColorEdit3(label, colour, flags);
      for (size_t c = 0; c < values.size(); ++c) values[c] = FromUnit(parameters[w.parameters[c]], colour[c]);
      break;
    }
  }
  // The second press of a double-click makes the widget active again (and moves the slider): the default wins.
  const bool resets = w.kind == PanelWidget::kCheckbox || w.kind == PanelWidget::kSlider ||
                      w.kind == PanelWidget::kIntegerSlider;
  if (resets && ImGui::IsItemActive() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    value = p.defaultValue;
    changed = true;
  }
  return changed;
}

void LiveSession::DrawPresetControls() {
  ImGui::InputText("##preset", presetFile, sizeof presetFile);
  ImGui::SameLine();
  if (ImGui::Button("Save")) {
    try {
      WritePreset(presetFile, effect.chain->PluginOf(0), effect.values, midiMap.Mappings());
      ShowStatus(std::string("saved ") + presetFile);
    } catch (const std::exception& e) {
      ShowStatus(e.what(), Message::kError);
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Load")) LoadPreset(presetFile);
}

// Its values, and its MIDI mappings when it has any (older presets have none: the current ones stay).
void LiveSession::LoadPreset(const std::string& file) {
  try {
    // The file is read completely before anything is touched, so one that cannot be read leaves
    // values, ramps and mappings as they were.
    Preset preset = ReadPreset(file, {options.plugin});
    motions.Clear();
    for (const Setting& s : preset.settings) Apply(effect.chain->PluginOf(0).ParameterIndex(FullName(s)), s.start);
    if (preset.mappings) midiMap.SetMappings(*preset.mappings);
    ShowStatus("loaded " + file);
  } catch (const std::exception& e) {
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::DrawSizeControls() {
  ImGui::SetNextItemWidth(160);
  ImGui::InputInt2("##size", sizeField);
  ImGui::SameLine();
  if (ImGui::Button("Set size")) Resize({sizeField[0], sizeField[1]});
}

// The tempo 2.x plugins are told: typed (as OSC's /tempo), or tapped on T.
void LiveSession::DrawTempoControls() {
  double bpm = tempo;
  ImGui::SetNextItemWidth(160);
  ImGui::InputDouble("BPM (T: tap)", &bpm, 0, 0, "%.1f");
  // Sent through the queue once the edit has ended, so it takes effect at the start of the next
  // frame like a controller's tempo. Entries of 0 or less, or above 1000, are dropped without a
  // message.
  if (ImGui::IsItemDeactivatedAfterEdit() && bpm > 0 && bpm <= 1000)
    controls.Push({ControlMessage::kTempo, "", {static_cast<float>(bpm)}});
}

void LiveSession::Resize(Size wanted) {
  // The recording was opened with the present size, and its frames must keep it.
  if (recording) return ShowStatus("stop the recording before changing the size", Message::kError);
  if (wanted.width < 1 || wanted.height < 1 || wanted.width > 16384 || wanted.height > 16384)
    return ShowStatus("a size from 1x1 to 16384x16384, not " + std::to_string(wanted.width) + "x" +
                          std::to_string(wanted.height), Message::kError);
  // From here on size, the texture, both images and the chain must agree: Advance fills and reads
  // these buffers at this size, and DrawPicture blits by it.
  size = wanted;
  texture.reset();
  texture.emplace(size.width, size.height, false);
  picture = Image(size.width, size.height);
  shown = Image(size.width, size.height);
  effect.chain->Resize(size.width, size.height);
  ShowStatus("drawing at " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

void LiveSession::ToggleRecording() {
  try {
    if (recording) {
      // Finish completes the file before the writer is destroyed; if it throws, the catch below
      // drops the writer and shows the reason.
      recording->Finish();
      recording.reset();
      ShowStatus("wrote " + recordingFile);
      return;
    }
    recordingFile = FreeName("out/live-" + PluginStem(options.plugin), ".mp4");
    recording.emplace(recordingFile, size.width, size.height, fps, 0);
    ShowStatus("recording " + recordingFile);
  } catch (const std::exception& e) {
    recording.reset();  // its unfinished file goes with it
    ShowStatus(e.what(), Message::kError);
  }
}

void LiveSession::ShowStatus(const std::string& message, Message kind) {
  status = message;
  statusKind = kind;
  Report(kind, message);
}

void LiveSession::Screenshot(const std::string& file) {
  // Reads the window, panel included, so the image has the window's size and not the picture's. It
  // is then written as a single frame through the same writer class that recordings use.
  Image image = window.Read();
  MediaWriter writer(file, image.width, image.height, fps, 1);
  writer.Write(image);
  writer.Finish();
  ShowStatus("wrote " + file);
}

void LiveSession::Finish() {
  // ToggleRecording turns its own errors into a status message, so the preset below is still
  // written; an error in writing that preset reaches the caller.
  if (recording) ToggleRecording();
  if (!options.savePreset.empty()) {
    WritePreset(options.savePreset, effect.chain->PluginOf(0), effect.values, midiMap.Mappings());
  }
}

void RunLive(const LiveOptions& options) {
  LiveSession session(options);
  Clock::time_point start = Clock::now();
  for (int k = 0; options.frames == 0 || k < options.frames; ++k) {
    // Asked for just before the last frame: with 100 frames, at k = 99. With frames at 0 the test
    // does not hold, so an open-ended run takes no such picture.
    if (k + 1 == options.frames && !options.screenshot.empty()) session.ScreenshotNextFrame(options.screenshot);
    if (!session.Frame()) break;
  }
  session.Finish();
  if (options.frames > 0) {
    char text[100];
    std::snprintf(text, sizeof text, "live: %d frames in %.2f s: %.1f fps", options.frames,
                  Seconds(Clock::now() - start), options.frames / Seconds(Clock::now() - start));
    Report(Message::kNote, text);
  }
}
