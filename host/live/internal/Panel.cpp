/*
 * Draws the live session as one ImGui column, built anew each frame from what the session and its
 * chain report. Clicks and edits go back as calls on the session, the chain or the control queue;
 * only the typed fields and the drawn areas are kept here. Reset sizes the area tables for the
 * present chain, and the drawing code indexes them unchecked, so it has to run before Draw
 * whenever the chain changes. DrawParameters reads a widget's values into a copy, DrawWidget edits
 * that copy, and it is written back only when a change is reported.
 */
#include "live/internal/Panel.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "core/ColourGroups.h"
#include "core/Files.h"
#include "live/Live.h"
#include "render/Effects.h"

namespace {

// Taking the array by reference keeps sizeof at 512, so longer text is cut to 511 characters and
// always ends in a zero.
void CopyInto(char (&field)[512], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

// "QZTunnel.so" from "/home/me/stargarden/build/plugins/QZTunnel.so".
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A display text as ImGui prints it inside a format string.
std::string Escaped(const std::string& text) {
  // "50%" becomes "50%%", which ImGui prints as "50%" instead of reading the sign as the start of
  // a conversion.
  std::string escaped;
  for (char c : text) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  return escaped;
}

// Where ImGui drew the last item.
WidgetArea LastItemArea() {
  return {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y};
}

// A parameter waiting for a control shows the prompt even if it already has a mapping; with
// neither, the label is empty.
std::string MappingLabel(const MidiMap& midi, const std::string& name) {
  if (midi.Learning() == name) return "   [move a control]";
  const MidiMapping* mapping = midi.Find(name);
  return mapping ? "   [" + Describe(*mapping) + "]" : "";
}

// Right-click on a parameter's widget: MIDI learn, the mapping's smoothing, or forgetting it.
void DrawControlMenu(MidiMap& midi, const std::string& name, const ParameterInfo& p) {
  // Belongs to the item drawn just before the call. The plain id "control" is enough because
  // DrawParameters has pushed the link and the parameter index; EndPopup is owed only when this
  // returns true.
  if (!ImGui::BeginPopupContextItem("control")) return;
  const bool learning = midi.Learning() == name;
  MidiMapping* mapping = midi.Find(name);
  if (ImGui::MenuItem(learning ? "Cancel MIDI learn" : "MIDI learn (move a control)")) {
    // Learning again hands on the smoothing of the present mapping; a parameter without one starts
    // from its type's default.
    if (learning)
      midi.CancelLearn();
    else
      midi.Learn(name, mapping ? mapping->smooth : GlidesByDefault(p.type));
  }
  if (mapping) {
    // The tick edits the mapping in place through the pointer. Forget comes last, so nothing reads
    // the pointer after the mapping is dropped.
    ImGui::MenuItem("Smooth", nullptr, &mapping->smooth);
    if (ImGui::MenuItem(("Forget " + Describe(*mapping)).c_str())) midi.Forget(name);
  }
  ImGui::EndPopup();
}

bool DrawCheckbox(const char* label, float& value, const std::string& display) {
  bool on = value > 0.5f;
  const bool changed = ImGui::Checkbox(label, &on);
  value = on ? 1.0f : 0.0f;
  ImGui::SameLine();
  ImGui::TextDisabled("%s", display.c_str());
  return changed;
}

// The display text travels inside the format string, hence the escaping: 0.5 with the text "50%"
// uses "%.3f   50%%" and shows "0.500   50%". NoInput keeps Ctrl+click from turning the slider
// into a text field.
bool DrawSlider(const char* label, const ParameterInfo& p, float& value, const std::string& display) {
  const std::string format = "%.3f   " + Escaped(display);
  return ImGui::SliderFloat(label, &value, p.min, p.max, format.c_str(), ImGuiSliderFlags_NoInput);
}

// Rounds to the nearest whole number, where a plain cast would turn 2.9999 into 2. The rounded
// value is left in value even when nothing moved, so the caller must heed the result.
bool DrawIntegerSlider(const char* label, const ParameterInfo& p, float& value, const std::string& display) {
  int whole = static_cast<int>(std::lround(value));
  const std::string format = "%d   " + Escaped(display);
  const bool changed = ImGui::SliderInt(label, &whole, static_cast<int>(std::lround(p.min)),
                                        static_cast<int>(std::lround(p.max)), format.c_str(), ImGuiSliderFlags_NoInput);
  value = static_cast<float>(whole);
  return changed;
}

// When no element matches the value, selected is negative: the closed combo then shows the
// plugin's display text and no entry is highlighted.
bool DrawCombo(const char* label, const ParameterInfo& p, float& value, const std::string& display) {
  const int selected = SelectedElement(p, value);
  bool changed = false;
  if (ImGui::BeginCombo(label, selected >= 0 ? p.elements[selected].name.c_str() : display.c_str())) {
    for (size_t e = 0; e < p.elements.size(); ++e)
      if (ImGui::Selectable(p.elements[e].name.c_str(), static_cast<int>(e) == selected)) {
        // The element's own value is stored, not its position in the list.
        value = p.elements[e].value;
        changed = true;
      }
    ImGui::EndCombo();
  }
  return changed;
}

// A colour group's channels in one editor, each in its parameter's own units.
bool DrawColour(const char* label, const PanelWidget& w, const std::vector<ParameterInfo>& parameters,
                std::vector<float>& values) {
  // Room for four channels, so a group must not have more; the 1 stands in for alpha when there
  // are three.
  float colour[4] = {0, 0, 0, 1};
  for (size_t c = 0; c < values.size(); ++c) colour[c] = ToUnit(parameters[w.parameters[c]], values[c]);
  // Both flags are needed for an HSB group: the array then holds hue, saturation and brightness as
  // they are, with no conversion from RGB.
  const ImGuiColorEditFlags flags = w.hsb ? ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV : 0;
  const bool changed =
      values.size() == 4 ? ImGui::ColorEdit4(label, colour, flags) : ImGui::ColorEdit3(label, colour, flags);
  // Converted back on every frame, changed or not; small differences from the round trip stay out
  // of the chain because the caller writes only on a change.
  for (size_t c = 0; c < values.size(); ++c) values[c] = FromUnit(parameters[w.parameters[c]], colour[c]);
  return changed;
}

// Kinds other than error and warning come out green.
void DrawStatus(const LiveSession& session) {
  if (session.Status().empty()) return;
  const Message kind = session.StatusKind();
  ImGui::TextColored(kind == Message::kError     ? ImVec4(1, 0.4f, 0.4f, 1)
                     : kind == Message::kWarning ? ImVec4(1, 0.85f, 0.3f, 1)
                                                 : ImVec4(0.6f, 1, 0.6f, 1),
                     "%s", session.Status().c_str());
}

// The tempo 2.x plugins are told: typed (as OSC's /tempo), or tapped on T.
void DrawTempoControls(LiveSession& session) {
  double bpm = session.Tempo();
  ImGui::SetNextItemWidth(160);
  ImGui::InputDouble("BPM (T: tap)", &bpm, 0, 0, "%.1f");
  // Waits until editing ends, so typing 120 does not send 1 and 12 on the way. Zero, negative
  // numbers and anything over 1000 are dropped, and the field is filled from the session's tempo
  // again.
  if (ImGui::IsItemDeactivatedAfterEdit() && bpm > 0 && bpm <= 1000)
    session.Controls().Push({ControlMessage::kTempo, "", {static_cast<float>(bpm)}});
}

}  // namespace

// Needs a chain with at least one plugin, since the first one names the file field. Every
// parameter gets an all-zero area, so Widget() can be asked before the first Draw.
void Panel::Reset(LiveSession& session) {
  LiveChain& chain = session.Chain();
  CopyInto(presetFile, session.PresetFile());
  CopyInto(pluginFile, FileName(chain.Plugins()[0]));
  sizeField[0] = session.PictureSize().width;
  sizeField[1] = session.PictureSize().height;
  // The loop below appends, so the former chain's links have to go first.
  areas.clear();
  for (size_t link = 0; link < chain.Links(); ++link)
    areas.emplace_back(chain.PluginOf(link).Parameters().size(), WidgetArea{0, 0, 0, 0});
  restartAreas.assign(chain.Links(), {});
}

void Panel::Draw(LiveSession& session) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(kPanelWidth, static_cast<float>(session.GetWindow().FramebufferSize().height)));
  // The result of Begin can be ignored, as ImGui wants End called either way.
  ImGui::Begin("stargarden live", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                              ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar);
  // Comes first because it may open another plugin; the rates, the size and the parameters below
  // are read from the session afterwards.
  DrawPicker(session);
  const std::string controllers = session.GetControllers().StatusLine();
  if (!controllers.empty()) ImGui::TextDisabled("%s", controllers.c_str());
  const Size size = session.PictureSize();
  ImGui::Text("%.1f fps   effect %.2f ms per frame   %dx%d", session.Pace().ShownFps(), session.Pace().EffectMs(),
              size.width, size.height);
  DrawButtons(session);
  DrawPresetControls(session);
  DrawSizeControls(session);
  DrawTempoControls(session);
  DrawStatus(session);
  ImGui::TextDisabled("Tab hides the panel, F full screen, T taps the tempo; double-click resets");
  ImGui::Separator();
  DrawChain(session);
  ImGui::End();
}

// One effect's parameters as they are; a chain's under a collapsible header
// per link, each with its bypass switch. A lost plugin's link says so first.
void Panel::DrawChain(LiveSession& session) {
  LiveChain& chain = session.Chain();
  for (size_t link = 0; link < chain.Links(); ++link) {
    // Each link has a "Bypass" and perhaps a "Restart" with the same label; the pushed number
    // keeps their ImGui ids apart.
    ImGui::PushID(static_cast<int>(link));
    // Drawn ahead of the header, so a loss stays visible while the link is folded up.
    DrawLoss(session, link);
    // Stays true for a single effect, which has no header to fold.
    bool open = true;
    if (chain.Links() > 1) {
      bool bypassed = chain.Bypassed(link);
      if (ImGui::Checkbox("Bypass", &bypassed)) chain.SetBypassed(link, bypassed);
      ImGui::SameLine();
      const std::string title = std::to_string(link + 1) + "  " + PluginStem(chain.Plugins()[link]);
      open = ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    }
    ImGui::PopID();
    // A folded link is skipped, so its entries in areas keep the places where its widgets were
    // last drawn.
    if (open) DrawParameters(session, link);
  }
}

// "QZBlur crashed with SIGSEGV at frame 20" and its Restart button, while the link's plugin is lost.
void Panel::DrawLoss(LiveSession& session, size_t link) {
  LiveChain& chain = session.Chain();
  // Cleared on each call, so the area goes back to zero once the plugin is no longer lost.
  restartAreas[link] = {};
  if (!chain.Lost(link)) return;
  const PluginLoss& loss = *chain.LastLoss(link);
  // The stored frame counts from 0: 19 is shown as "at frame 20".
  ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "%s %s at frame %d", PluginStem(chain.Plugins()[link]).c_str(),
                     loss.how.c_str(), loss.frame + 1);
  if (ImGui::Button("Restart")) session.Restart(link);
  restartAreas[link] = LastItemArea();
}

// Every built effect of the list, through the one lookup of plugin files; or
// the file typed. The field shows the plugin's file name, the whole path on
// hover; left as it is, Open reopens that path.
void Panel::DrawPicker(LiveSession& session) {
  const std::vector<std::string>& plugins = session.Chain().Plugins();
  const std::string plugin = plugins[0];
  std::string current;
  // Two plugins give "QZBlur, QZTunnel", which equals no single plugin's stem, so a chain
  // highlights no entry in the list.
  for (const std::string& p : plugins) current += (current.empty() ? "" : ", ") + PluginStem(p);
  // The list and the button only note a path here; Open runs after both are drawn, so the chain is
  // not replaced halfway through.
  std::string chosen;
  if (ImGui::BeginCombo("Effect", current.c_str())) {
    for (const Effect& e : Effects()) {
      const std::string path = EffectPlugin(e.name, session.PluginFolder());
      if (FileExists(path) && ImGui::Selectable((e.name + "  (" + PluginStem(e.file) + ")").c_str(),
                                                PluginStem(e.file) == current))
        chosen = path;
    }
    ImGui::EndCombo();
  }
  ImGui::InputText("##plugin", pluginFile, sizeof pluginFile);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", plugin.c_str());
  ImGui::SameLine();
  // The field holds just the file name, so an untouched field must be turned back into the whole
  // path or its folder would be lost.
  if (ImGui::Button("Open plugin")) chosen = pluginFile == FileName(plugin) ? plugin : pluginFile;
  if (chosen.empty()) return;
  session.Open(chosen);  // on success the session resets the panel
  // Asks the session for the list again, since the reference taken above may belong to a chain
  // that Open replaced. If the chain stayed, this puts the loaded plugin's name back in the field.
  CopyInto(pluginFile, FileName(session.Chain().Plugins()[0]));
}

void Panel::DrawButtons(LiveSession& session) {
  if (ImGui::Button(session.Paused() ? "Resume" : "Pause")) session.SetPaused(!session.Paused());
  ImGui::SameLine();
  if (ImGui::Button("Step")) session.Step();
  ImGui::SameLine();
  if (ImGui::Button(session.Recording() ? "Stop recording (R)" : "Record (R)")) session.ToggleRecording();
  ImGui::SameLine();
  if (ImGui::Button("Screenshot (S)")) session.Screenshot();
}

void Panel::DrawPresetControls(LiveSession& session) {
  ImGui::InputText("##preset", presetFile, sizeof presetFile);
  ImGui::SameLine();
  if (ImGui::Button("Save")) session.SavePreset(presetFile);
  ImGui::SameLine();
  if (ImGui::Button("Load")) session.LoadPreset(presetFile);
}

// The numbers wait in sizeField until the button is pressed, so typing 1920 does not resize to 1,
// 19 and 192.
void Panel::DrawSizeControls(LiveSession& session) {
  ImGui::SetNextItemWidth(160);
  ImGui::InputInt2("##size", sizeField);
  ImGui::SameLine();
  if (ImGui::Button("Set size")) session.Resize({sizeField[0], sizeField[1]});
}

void Panel::DrawParameters(LiveSession& session, size_t link) {
  LiveChain& chain = session.Chain();
  const std::vector<ParameterInfo>& parameters = chain.InstanceOf(link).Parameters();
  ImGui::PushID(static_cast<int>(link));
  for (const PanelWidget& w : PanelWidgets(parameters)) {
    const ParameterInfo& p = parameters[w.parameters[0]];
    // Parameters may share a label, so the index keeps their widgets and their "control" menus
    // apart.
    ImGui::PushID(static_cast<int>(p.index));
    std::vector<float> values;
    for (FFUInt32 channel : w.parameters) values.push_back(chain.Value({link, channel}));
    const bool changed = DrawWidget(session, link, w, parameters, values);
    // The channels of a colour group all get the area of their one editor.
    for (FFUInt32 channel : w.parameters)
      areas[link][channel] = LastItemArea();
    // The test on changed keeps values that were merely rounded or converted for display out of
    // the chain. After a change all channels are written, even if one moved.
    for (size_t c = 0; changed && c < w.parameters.size(); ++c) {
      session.GetControllers().Stop({link, w.parameters[c]});
      chain.Set({link, w.parameters[c]}, values[c]);
    }
    // Has to follow the widget directly, as the menu opens on the last item drawn. A mapping goes
    // by one parameter's name, while a colour covers several.
    if (w.kind != PanelWidget::kText && w.kind != PanelWidget::kButton && w.kind != PanelWidget::kColour)
      DrawControlMenu(session.GetControllers().Midi(), chain.NameOf({link, p.index}), p);
    ImGui::PopID();
  }
  ImGui::PopID();
}

// One widget; true when it changed the values (in the parameters' own units).
// Texts and events go to the chain at once.
bool Panel::DrawWidget(LiveSession& session, size_t link, const PanelWidget& w,
                       const std::vector<ParameterInfo>& parameters, std::vector<float>& values) {
  LiveChain& chain = session.Chain();
  const ParameterInfo& p = parameters[w.parameters[0]];
  const ParameterRef ref{link, p.index};
  const char* label = w.label.c_str();
  // A bypassed plugin is not called at all, not even for its display texts.
  const std::optional<std::string> shown = chain.Display({link, p.index});
  const std::string display = shown.value_or("") + MappingLabel(session.GetControllers().Midi(), chain.NameOf(ref));
  // Refers to the first channel inside values, so what a widget stores here is what the caller
  // writes back.
  float& value = values[0];
  bool changed = false;
  switch (w.kind) {
    case PanelWidget::kCheckbox: changed = DrawCheckbox(label, value, display); break;
    case PanelWidget::kSlider: changed = DrawSlider(label, p, value, display); break;
    case PanelWidget::kIntegerSlider: changed = DrawIntegerSlider(label, p, value, display); break;
    case PanelWidget::kCombo: changed = DrawCombo(label, p, value, display); break;
    case PanelWidget::kColour: changed = DrawColour(label, w, parameters, values); break;
    case PanelWidget::kText: {
      char field[512];
      std::snprintf(field, sizeof field, "%s", chain.Text(ref).c_str());
      // True on each edit, so the chain receives the text as it is typed; changed stays false and
      // the caller writes nothing more.
      if (ImGui::InputText(label, field, sizeof field)) chain.SetText(ref, field);
      break;
    }
    case PanelWidget::kButton:
      if (ImGui::Button(label)) chain.Fire(ref, session.Drawn());
      break;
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
