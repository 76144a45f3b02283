// The live session's controllers: OSC and MIDI messages taken from the queue
// at the start of a frame and applied on the GL thread, and their part of the
// panel (the status line, MIDI learn on a widget's right-click menu).
#include "live/Live.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "core/ColourGroups.h"
#include "live/control/OscAddress.h"
#include "render/Effects.h"

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Controllers move numbers: not texts, not events (fired from the panel).
bool Controllable(const ParameterInfo& p) {
  return p.type != FF_TYPE_TEXT && p.type != FF_TYPE_EVENT && p.type != FF_TYPE_BUFFER && p.type != FF_TYPE_FILE;
}

}  // namespace

void LiveSession::ApplyControls() {
  clampShown = false;
  for (const ControlMessage& message : controls.Take()) ApplyControl(message);
  motions.Step([this](FFUInt32 index, float value) { Apply(index, value); });
}

void LiveSession::ApplyControl(const ControlMessage& m) {
  switch (m.kind) {
    case ControlMessage::kSet:
    case ControlMessage::kRamp: {
      std::optional<FFUInt32> index = Addressed(m.text);
      if (!index) return controls.Ignore();
      const ParameterInfo& p = effect.chain->PluginOf(0).Parameters()[*index];
      ControlValue v = ValueFor(p.type, m.numbers[0], p.min, p.max);
      if (v.clamped && !clampShown) {
        ShowStatus(m.text + " " + Number(m.numbers[0]) + " clamped to " + Number(v.value) + " (its range " +
                       Number(p.min) + ".." + Number(p.max) + ")",
                   Message::kWarning);
        clampShown = true;
      }
      bool ramp = m.kind == ControlMessage::kRamp && GlidesByDefault(p.type);  // a switch just switches
      Move(*index, v.value, ramp ? static_cast<int>(std::lround(m.numbers[1] * fps)) : 0);
      break;
    }
    case ControlMessage::kTempo: tempo = m.numbers[0]; break;
    case ControlMessage::kTap:
      if (std::optional<double> bpm = taps.Tap(std::chrono::duration<double>(m.time.time_since_epoch()).count()))
        tempo = *bpm;
      break;
    case ControlMessage::kLoadPreset:
      if (std::optional<std::string> file = PresetFileFor(m.text)) return LoadPreset(*file);
      controls.Ignore();
      ShowStatus("/preset/load \"" + m.text + "\": not a preset name (letters, digits, ' ', '_', '-', '.')",
                 Message::kError);
      break;
    case ControlMessage::kPause: paused = m.numbers.empty() ? !paused : m.numbers[0] > 0.5f; break;
    case ControlMessage::kScreenshot: HandleKey(GLFW_KEY_S); break;
    case ControlMessage::kQuery: m.reply(Addresses()); break;
    case ControlMessage::kMidi: ApplyMidi(m.midi); break;
  }
}

// A switch mapped to a note toggles on it; any other mapped parameter takes the value, gliding if the mapping says so.
void LiveSession::ApplyMidi(const std::array<uint8_t, 3>& bytes) {
  const Plugin& plugin = effect.chain->PluginOf(0);
  for (const MidiAction& a : midiMap.Feed(bytes)) {
    std::optional<FFUInt32> index = plugin.FindParameter(a.parameter);
    if (!index || !Controllable(plugin.Parameters()[*index])) continue;
    const ParameterInfo& p = plugin.Parameters()[*index];
    if (p.type == FF_TYPE_BOOLEAN && a.noteOn)
      Move(*index, effect.values[*index] > 0.5f ? 0.0f : 1.0f, 0);
    else  // 0..1 over the parameter's range
      Move(*index, ValueFor(p.type, FromUnit(p, a.value), p.min, p.max).value, a.smooth ? kGlideFrames : 0);
  }
}

// To the value at once (frames 0), or over that many frames from the value now.
void LiveSession::Move(FFUInt32 index, float value, int frames) {
  if (frames > 0) return motions.Start(index, effect.values[index], value, frames);
  motions.Stop(index);
  Apply(index, value);
}

std::optional<FFUInt32> LiveSession::Addressed(const std::string& address) const {
  std::optional<ParameterAddress> parts = SplitAddress(address);
  if (!parts || !NamesEffect(parts->effect, 0, options.plugin)) return std::nullopt;
  for (const ParameterInfo& p : effect.chain->PluginOf(0).Parameters())
    if (Controllable(p) && OscName(p.name) == parts->parameter) return p.index;
  return std::nullopt;
}

AddressValues LiveSession::Addresses() const {
  AddressValues all;
  for (const ParameterInfo& p : effect.chain->PluginOf(0).Parameters())
    if (Controllable(p)) all.push_back({"/1/" + OscName(p.name), effect.values[p.index]});
  all.push_back({"/tempo", static_cast<float>(tempo)});
  return all;
}

void LiveSession::DrawControlStatus() {
  if (!osc && !midi) return;
  std::string line;
  if (osc) line += "OSC port " + std::to_string(osc->Port()) + "   ";
  if (midi) line += "MIDI ports " + std::to_string(midi->Ports().size()) + "   ";
  line += "tempo " + Number(std::round(tempo * 10) / 10) + "   ignored " + std::to_string(controls.Ignored());
  ImGui::TextDisabled("%s", line.c_str());
}

// Right-click on a parameter's widget: MIDI learn, the mapping's smoothing, or forgetting it.
void LiveSession::DrawControlMenu(const ParameterInfo& p) {
  if (!ImGui::BeginPopupContextItem("control")) return;
  const bool learning = midiMap.Learning() == p.name;
  MidiMapping* mapping = midiMap.Find(p.name);
  if (ImGui::MenuItem(learning ? "Cancel MIDI learn" : "MIDI learn (move a control)")) {
    if (learning)
      midiMap.CancelLearn();
    else
      midiMap.Learn(p.name, mapping ? mapping->smooth : GlidesByDefault(p.type));
  }
  if (mapping) {
    ImGui::MenuItem("Smooth", nullptr, &mapping->smooth);
    if (ImGui::MenuItem(("Forget " + Describe(*mapping)).c_str())) midiMap.Forget(p.name);
  }
  ImGui::EndPopup();
}

std::string LiveSession::MappingLabel(const ParameterInfo& p) const {
  if (midiMap.Learning() == p.name) return "   [move a control]";
  const MidiMapping* mapping = midiMap.Find(p.name);
  return mapping ? "   [" + Describe(*mapping) + "]" : "";
}
