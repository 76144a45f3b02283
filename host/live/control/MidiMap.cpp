/*
 * Turns raw MIDI messages into parameter values through a list of mappings, and can learn a
 * mapping from the next control moved. Learn only notes the parameter; the next control change or
 * note-on given to Feed creates the mapping and already acts through it.
 */
#include "live/control/MidiMap.h"

#include <algorithm>

bool MidiMapping::operator==(const MidiMapping& o) const {
  return parameter == o.parameter && channel == o.channel && note == o.note && number == o.number &&
         fine == o.fine && smooth == o.smooth;
}

std::string Describe(const MidiMapping& m) {
  // A fine mapping shows both halves: number 7 on channel 0 reads "CC 7+39 ch 1".
  std::string number = std::to_string(m.number) + (m.fine ? "+" + std::to_string(m.number + 32) : "");
  return (m.note ? "note " : "CC ") + number + " ch " + std::to_string(m.channel + 1);
}

void MidiMap::Learn(const std::string& parameter, bool smooth) {
  learning = parameter;
  learningSmooth = smooth;
}

void MidiMap::Forget(const std::string& parameter) {
  mappings.erase(std::remove_if(mappings.begin(), mappings.end(),
                                [&](const MidiMapping& m) { return m.parameter == parameter; }),
                 mappings.end());
  // This is an index into the list, so it would point at the wrong mapping once elements have
  // moved.
  justLearned.reset();
}

const MidiMapping* MidiMap::Find(const std::string& parameter) const {
  for (const MidiMapping& m : mappings)
    if (m.parameter == parameter) return &m;
  return nullptr;
}

MidiMapping* MidiMap::Find(const std::string& parameter) {
  return const_cast<MidiMapping*>(static_cast<const MidiMap*>(this)->Find(parameter));
}

void MidiMap::SetMappings(std::vector<MidiMapping> all) {
  mappings = std::move(all);
  justLearned.reset();
}

std::vector<MidiAction> MidiMap::Feed(const std::array<uint8_t, 3>& message) {
  // The status byte holds the kind above and the channel below: 0xB3 is a control change on
  // channel 3, shown to users as 4.
  const int status = message[0] & 0xF0, channel = message[0] & 0x0F, number = message[1] & 0x7F,
            data = message[2] & 0x7F;
  const bool controlChange = status == 0xB0, noteOn = status == 0x90 && data > 0;  // velocity 0 is a note-off
  if (!controlChange && !noteOn) return {};

  // A 14-bit controller follows its high half with the low one. If CC 7 was just learned and CC 39
  // comes next on that channel, the mapping becomes fine; another control change or note-on in
  // between ends the chance.
  if (controlChange && justLearned && number >= 32 && number < 64) {
    MidiMapping& learned = mappings[*justLearned];
    if (!learned.note && learned.channel == channel && learned.number == number - 32) learned.fine = true;
  }
  justLearned.reset();
  if (learning) {
    // Removing the old mapping first leaves the parameter with one. It also clears justLearned, so
    // it has to come before that is set.
    Forget(*learning);
    mappings.push_back({*learning, channel, noteOn, number, false, learningSmooth});
    justLearned = mappings.size() - 1;
    learning.reset();
  }
  // Kept even when nothing is mapped to it, for a low half to join later.
  if (controlChange && number < 32) high[channel][number] = static_cast<uint8_t>(data);

  std::vector<MidiAction> actions;
  for (const MidiMapping& m : mappings) {
    if (m.channel != channel || m.note != noteOn) continue;
    float value;
    // With fine, a high half of 127 alone gives 16256 / 16383, about 0.992, and a low half of 127
    // after it completes 1.0. Without it, 127 is 1.0 at once. For a note the value is its
    // velocity.
    if (m.number == number)
      value = m.fine ? (data << 7) / 16383.0f : data / 127.0f;  // a new high half starts the low one at 0
    else if (m.fine && m.number + 32 == number)
      value = (high[channel][m.number] << 7 | data) / 16383.0f;
    else
      continue;
    actions.push_back({m.parameter, value, noteOn, m.smooth});
  }
  return actions;
}
