// MidiControl.h — MIDI input through RtMidi on the ALSA sequencer: every
// input port (or those whose name holds the text given), each delivering on
// RtMidi's thread into the control queue; the GL thread maps the messages.
//
//   MidiControl midi("", queue);    // all ports, and a port "stargarden" others may connect to
//   MidiControl midi("nanoKONTROL", queue);
//
// Throws UsageError when there is no sequencer or no port of that name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/control/ControlQueue.h"

class RtMidiIn;

class MidiControl {
 public:
  MidiControl(const std::string& port, ControlQueue& queue);
  ~MidiControl();
  MidiControl(const MidiControl&) = delete;
  MidiControl& operator=(const MidiControl&) = delete;

  const std::vector<std::string>& Ports() const { return names; }

 private:
  ControlQueue& queue;
  std::vector<std::unique_ptr<RtMidiIn>> inputs;
  std::vector<std::string> names;
};
