// Controllers.h — OSC and MIDI playing the live session. Their threads queue
// messages (ControlQueue.h); Apply takes them at the start of a frame, on the
// GL thread, so a frame sees one consistent set of values, then moves every
// ramp and glide one frame further. It keeps the tempo /tempo and the taps set.
//
//   Controllers controllers(options, 30);   // OSC and MIDI as the options ask
//   controllers.Apply(session);             // first thing every frame
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "live/control/ControlQueue.h"
#include "live/control/MidiMap.h"
#include "live/control/OscControl.h"
#include "live/control/ParameterMotion.h"
#include "live/control/TapTempo.h"
#include "live/internal/LiveChain.h"
#include "live/internal/MidiControl.h"

class LiveSession;
struct LiveOptions;

class Controllers {
 public:
  // fps turns a ramp's seconds into frames.
  Controllers(const LiveOptions& options, double fps);

  ControlQueue& Queue() { return queue; }
  int OscPort() const { return osc ? osc->Port() : -1; }
  MidiMap& Midi() { return midiMap; }
  const MidiMap& Midi() const { return midiMap; }
  double Tempo() const { return tempo; }

  void Apply(LiveSession& session);
  // A value set from elsewhere (the panel, a preset) ends its motion.
  void Stop(ParameterRef p);
  // For a new chain: the motions, and the mappings (named for the parameters of the chain before).
  void Forget();
  void StopMotions() { motions.clear(); }
  // "OSC port 9000   MIDI ports 1   tempo 120   ignored 0"; "" without controllers.
  std::string StatusLine() const;

 private:
  void ApplyMessage(LiveSession& session, const ControlMessage& message);
  void ApplyValue(LiveSession& session, const ControlMessage& message);
  void ApplyMidi(LiveChain& chain, const std::array<uint8_t, 3>& bytes);
  void Move(LiveChain& chain, ParameterRef p, float value, int frames);
  Motions& MotionsOf(size_t link);

  double fps;
  ControlQueue queue;  // before the controllers, so it outlives the threads that feed it
  std::unique_ptr<OscControl> osc;
  std::unique_ptr<MidiControl> midi;
  MidiMap midiMap;
  std::vector<Motions> motions;  // by link
  TapTempo taps;
  double tempo;
  bool clampShown = false;  // one clamp warning a frame, however many values are clamped
};
