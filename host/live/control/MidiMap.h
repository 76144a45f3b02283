// MidiMap.h — MIDI messages to parameters: control changes (7-bit, or 14-bit
// from a pair: CC n its high seven bits, CC n+32 the low) and notes (their
// velocity, or a toggle for a switch), and MIDI learn: armed for a parameter,
// the next control moved is mapped to it.
//
//   MidiMap map;
//   map.Learn("Red", true);                   // the panel's right-click
//   for (MidiAction a : map.Feed({0xB0, 7, 100})) …   // Red = 100/127, and mapped
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MidiMapping {
  std::string parameter;  // the exact name, trailing spaces aside
  int channel;            // 0..15
  bool note;              // a note (its velocity), else a control change
  int number;             // the controller or note number
  bool fine;              // 14-bit: CC number (0..31) with CC number+32
  bool smooth;            // glides over a few frames
  bool operator==(const MidiMapping& other) const;
};

struct MidiAction {
  std::string parameter;
  float value;  // 0..1
  bool noteOn;  // a switch toggles on it
  bool smooth;
};

// "CC 7 ch 1", "CC 7+39 ch 1" (14-bit), "note 60 ch 10": what the panel shows.
std::string Describe(const MidiMapping& mapping);

class MidiMap {
 public:
  // The next control change or note-on maps to this parameter (in place of its mapping).
  void Learn(const std::string& parameter, bool smooth);
  void CancelLearn() { learning.reset(); }
  const std::optional<std::string>& Learning() const { return learning; }
  void Forget(const std::string& parameter);
  const MidiMapping* Find(const std::string& parameter) const;
  MidiMapping* Find(const std::string& parameter);

  // One MIDI message: what it sets. A control change that completes learn is
  // mapped and sets its value too; CC n+32 right after learning CC n makes
  // that mapping 14-bit.
  std::vector<MidiAction> Feed(const std::array<uint8_t, 3>& message);

  const std::vector<MidiMapping>& Mappings() const { return mappings; }
  void SetMappings(std::vector<MidiMapping> all);

 private:
  std::vector<MidiMapping> mappings;
  std::optional<std::string> learning;
  bool learningSmooth = false;
  std::optional<size_t> justLearned;                    // open to becoming 14-bit
  std::array<std::array<uint8_t, 32>, 16> high{};       // the last high seven bits of each 14-bit pair
};
