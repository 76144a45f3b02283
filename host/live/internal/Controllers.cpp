/*
 * Applies queued OSC and MIDI messages to the live chain once per frame and advances the motions
 * they start. Apply empties the queue through ApplyMessage, which passes values to ApplyValue or
 * ApplyMidi; both end in Move, which sets the chain at once or starts a motion for its link. The
 * motions then write straight to the chain, so its stored value is the shared state from which
 * later moves begin.
 */
#include "live/internal/Controllers.h"

#include <cmath>
#include <cstdio>

#include "core/ColourGroups.h"
#include "live/Live.h"
#include "live/control/OscAddress.h"

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

Controllers::Controllers(const LiveOptions& options, double fps) : fps(fps), tempo(options.bpm) {
  midiMap.SetMappings(options.mappings);
  if (options.oscPort >= 0) osc = std::make_unique<OscControl>(options.oscHost, options.oscPort, queue);
  if (options.midi) midi = std::make_unique<MidiControl>(*options.midi, queue);
}

void Controllers::Apply(LiveSession& session) {
  clampShown = false;
  for (const ControlMessage& message : queue.Take()) ApplyMessage(session, message);
  LiveChain& chain = session.Chain();
  // Stepping comes after the messages, so a ramp that arrives in this frame already takes its
  // first step. The callback sets the chain directly, since going through Move would erase from
  // the motions being stepped.
  for (size_t link = 0; link < motions.size(); ++link)
    motions[link].Step([&](FFUInt32 index, float value) { chain.Set({link, index}, value); });
}

void Controllers::ApplyMessage(LiveSession& session, const ControlMessage& m) {
  switch (m.kind) {
    case ControlMessage::kSet:
    case ControlMessage::kRamp: ApplyValue(session, m); break;
    case ControlMessage::kTempo: tempo = m.numbers[0]; break;
    case ControlMessage::kTap:
      // The first tap, or one after a long pause, gives nothing and leaves the tempo as it was.
      if (std::optional<double> bpm = taps.Tap(std::chrono::duration<double>(m.time.time_since_epoch()).count()))
        tempo = *bpm;
      break;
    case ControlMessage::kLoadPreset:
      if (std::optional<std::string> file = PresetFileFor(m.text)) return session.LoadPreset(*file);
      queue.Ignore();
      session.ShowStatus("/preset/load \"" + m.text + "\": not a preset name (letters, digits, ' ', '_', '-', '.')",
                         Message::kError);
      break;
    // Without a number the message toggles the pause.
    case ControlMessage::kPause: session.SetPaused(m.numbers.empty() ? !session.Paused() : m.numbers[0] > 0.5f); break;
    case ControlMessage::kScreenshot: session.Screenshot(); break;
    case ControlMessage::kQuery: {
      AddressValues all = session.Chain().Addresses();
      all.push_back({"/tempo", static_cast<float>(tempo)});
      m.reply(all);
      break;
    }
    case ControlMessage::kMidi: ApplyMidi(session.Chain(), m.midi); break;
    case ControlMessage::kRestart:
      if (std::optional<size_t> link = session.Chain().Link(m.text)) return session.Restart(*link);
      queue.Ignore();
      break;
  }
}

// A value within the parameter's range (a warning when it had to be clamped), at once or as a ramp.
void Controllers::ApplyValue(LiveSession& session, const ControlMessage& m) {
  LiveChain& chain = session.Chain();
  const std::optional<ParameterRef> addressed = chain.Addressed(m.text);
  if (!addressed) return queue.Ignore();
  const ParameterInfo& p = chain.Parameter(*addressed);
  const ControlValue v = ValueFor(p.type, m.numbers[0], p.min, p.max);
  if (v.clamped && !clampShown) {
    session.ShowStatus(m.text + " " + Number(m.numbers[0]) + " clamped to " + Number(v.value) + " (its range " +
                           Number(p.min) + ".." + Number(p.max) + ")",
                       Message::kWarning);
    clampShown = true;
  }
  const bool ramp = m.kind == ControlMessage::kRamp && GlidesByDefault(p.type);  // a switch just switches
  // At 30 fps a ramp of 1.5 seconds takes 45 frames; one that rounds to 0 frames sets the value at
  // once.
  Move(chain, *addressed, v.value, ramp ? static_cast<int>(std::lround(m.numbers[1] * fps)) : 0);
}

// A switch mapped to a note toggles on it; any other mapped parameter takes the value, gliding if the mapping says so.
void Controllers::ApplyMidi(LiveChain& chain, const std::array<uint8_t, 3>& bytes) {
  for (const MidiAction& a : midiMap.Feed(bytes)) {
    const std::optional<ParameterRef> mapped = chain.Find(a.parameter);
    // A mapping that names no parameter of this chain, or one that takes no number, is passed over
    // without being counted as ignored.
    if (!mapped || !Controllable(chain.Parameter(*mapped))) continue;
    const ParameterInfo& p = chain.Parameter(*mapped);
    if (p.type == FF_TYPE_BOOLEAN && a.noteOn)
      Move(chain, *mapped, chain.Value(*mapped) > 0.5f ? 0.0f : 1.0f, 0);
    else  // 0..1 over the parameter's range
      Move(chain, *mapped, ValueFor(p.type, FromUnit(p, a.value), p.min, p.max).value, a.smooth ? kGlideFrames : 0);
  }
}

// To the value at once (frames 0), or over that many frames from the value now.
void Controllers::Move(LiveChain& chain, ParameterRef p, float value, int frames) {
  // The start is the value now, so a ramp that replaces another half way from 0 to 1 begins at
  // 0.5, without a jump.
  if (frames > 0) return MotionsOf(p.link).Start(p.index, chain.Value(p), value, frames);
  // An older motion left running would overwrite the value at its next Step.
  Stop(p);
  chain.Set(p, value);
}

// Grows the list when a link is first used. The reference holds only until the next growth, so use
// it at once.
Motions& Controllers::MotionsOf(size_t link) {
  if (motions.size() <= link) motions.resize(link + 1);
  return motions[link];
}

void Controllers::Stop(ParameterRef p) { MotionsOf(p.link).Stop(p.index); }

void Controllers::Forget() {
  midiMap.SetMappings({});
  motions.clear();
}

std::string Controllers::StatusLine() const {
  if (!osc && !midi) return "";
  std::string line;
  if (osc) line += "OSC port " + std::to_string(osc->Port()) + "   ";
  if (midi) line += "MIDI ports " + std::to_string(midi->Ports().size()) + "   ";
  // Rounded to tenths: 119.96 becomes 1199.6, then 1200, and shows as 120.
  return line + "tempo " + Number(std::round(tempo * 10) / 10) + "   ignored " + std::to_string(queue.Ignored());
}
