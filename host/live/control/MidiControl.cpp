/*
 * Listens to MIDI input ports and passes their short messages on to the control queue. The
 * constructor opens the ports whose names contain the given text, each with an input of its own,
 * and throws a UsageError if that fails. From then on RtMidi calls Received, which only packs the
 * bytes and pushes them; their meaning is worked out elsewhere.
 */
#include "live/internal/MidiControl.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Report.h"
#include "core/Types.h"

namespace {

// RtMidi's warnings reach the reporter; its errors after construction are thrown by the caller.
void Warn(RtMidiError::Type type, const std::string& text, void* failed) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
    Report(Message::kWarning, "MIDI: " + text);
  else
    *static_cast<std::string*>(failed) = text;
}

void Received(double, std::vector<unsigned char>* bytes, void* queue) {
  if (bytes->size() < 2 || bytes->size() > 3) return;  // control changes and notes are three bytes
  ControlMessage message{ControlMessage::kMidi};
  // A two-byte message leaves the third byte at the 0 it was initialised with.
  std::copy(bytes->begin(), bytes->end(), message.midi.begin());
  static_cast<ControlQueue*>(queue)->Push(std::move(message));
}

std::unique_ptr<RtMidiIn> NewInput() {
  // Checked first: ALSA and RtMidi would print their own lines on the way to failing.
  if (access("/dev/snd/seq", R_OK | W_OK) != 0)
    throw UsageError("--midi: no MIDI here: it needs the ALSA sequencer, /dev/snd/seq (" + std::string(strerror(errno)) +
                     ")");
  try {
    return std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "stargarden");
  } catch (const RtMidiError& e) {
    throw UsageError("--midi: no MIDI here (it needs the ALSA sequencer, /dev/snd/seq): " + e.getMessage());
  }
}

}  // namespace

MidiControl::MidiControl(const std::string& port, ControlQueue& controls) : queue(controls) {
  std::string failed;
  auto open = [&](auto&& openPort, const std::string& name) {
    std::unique_ptr<RtMidiIn> input = NewInput();
    input->setErrorCallback(Warn, &failed);
    openPort(*input);
    // Once a callback is set, RtMidi reports errors to it instead of throwing, so a failed open
    // shows only as text here.
    if (!failed.empty()) throw UsageError("--midi: cannot open " + name + ": " + failed);
    input->setCallback(Received, &queue);
    inputs.push_back(std::move(input));
    names.push_back(name);
  };
  // Used only to list the ports, since one RtMidiIn holds a single connection.
  std::unique_ptr<RtMidiIn> probe = NewInput();
  for (unsigned int i = 0, count = probe->getPortCount(); i < count; ++i) {
    std::string name = probe->getPortName(i);
    // An empty text is found in every name, so it opens all the ports, and the virtual one below
    // is added to them.
    if (name.find(port) != std::string::npos)
      open([i](RtMidiIn& in) { in.openPort(i, "in"); }, name);
  }
  if (port.empty())
    open([](RtMidiIn& in) { in.openVirtualPort("stargarden"); }, "stargarden (virtual)");
  else if (inputs.empty())
    throw UsageError("--midi: no MIDI input port named \"" + port + "\"");
}

// Defined here, where RtMidiIn is a complete type, as destroying the inputs requires.
MidiControl::~MidiControl() = default;
