// The controllers' logic without a window or a network: address names, values
// kept in range, ramps and glides, tap tempo, MIDI mapping with learn and
// 14-bit pairs, the queue's bound, and OSC datagrams (built with liblo) read
// or refused whole.
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "live/control/ControlQueue.h"
#include "live/control/MidiMap.h"
#include "live/control/OscAddress.h"
#include "live/control/OscControl.h"
#include "live/control/ParameterMotion.h"
#include "live/control/TapTempo.h"

namespace {

// Only spaces at the end are trimmed: one in front turns into an underscore, so " lead" gives
// "_lead". Characters such as '#', '*', '/' and the backslash vanish without a replacement, while
// double quotes stay in the name.
TEST(OscAddress, NamesDropTrailingSpacesAndReservedCharactersAndJoinWordsWithUnderscores) {
  const std::pair<std::string, std::string> cases[] = {
      {"Count rings", "Count_rings"},  {"Count rings   ", "Count_rings"}, {"H\\V texture", "HV_texture"},
      {"Blue \"quoted\"", "Blue_\"quoted\""}, {"a#b*c,d/e?f[g]h{i}j", "abcdefghij"}, {" lead", "_lead"},
  };
  for (const auto& [name, address] : cases) EXPECT_EQ(OscName(name), address) << name;
}

// The third part may only be "ramp", and it has to come last: "/a/b/ramp/c" is refused, as are an
// empty part, a slash at the end and a missing slash in front.
TEST(OscAddress, SplitsParameterAddressesAndRampsOnly) {
  struct Case {
    std::string address;
    bool valid;
    ParameterAddress parts;
  } cases[] = {
      {"/1/Count_rings", true, {"1", "Count_rings", false}},
      {"/tunnel/Count_rings/ramp", true, {"tunnel", "Count_rings", true}},
      {"/tunnel/Count_rings/other", false, {}},
      {"/tunnel", false, {}},
      {"/tunnel//x", false, {}},
      {"/a/b/ramp/c", false, {}},
      {"tunnel/x", false, {}},
      {"/a/b/", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    std::optional<ParameterAddress> parts = SplitAddress(c.address);
    ASSERT_EQ(parts.has_value(), c.valid) << c.address;
    // A refused address has no parts to compare, and dereferencing the empty optional would be
    // undefined; the empty parts in those rows are never read.
    if (!parts) continue;
    EXPECT_EQ(parts->effect, c.parts.effect);
    EXPECT_EQ(parts->parameter, c.parts.parameter);
    EXPECT_EQ(parts->ramp, c.parts.ramp);
  }
}

TEST(OscAddress, PresetNamesFromOutsideStayInThePresetsFolder) {
  EXPECT_EQ(PresetFileFor("dusk"), "presets/dusk.json");
  EXPECT_EQ(PresetFileFor("QZTunnel v2.1 slow-pan"), "presets/QZTunnel v2.1 slow-pan.json");
  // Every character here is acceptable, so only the length can have this name refused. The string
  // has to outlive the loop below, which holds a bare pointer into it.
  const std::string tooLong(65, 'a');
  for (const char* bad : {"", "../secrets", "a/b", ".hidden", "..", "/etc/passwd", "a\\b", "x\ny", tooLong.c_str()})
    EXPECT_FALSE(PresetFileFor(bad)) << bad;
}

// The threshold for a switch is strict: 0.5 is still off and 0.7 is on. A switch sent 5 simply
// counts as on and is not reported as clamped, unlike a standard parameter sent 1.5. The end of
// the range itself, 1, is not clamped either.
TEST(ParameterMotion, ValuesAreKeptInRangeAndSwitchesAreOnAboveAHalf) {
  struct Case {
    FFUInt32 type;
    float sent, value;
    bool clamped;
  } cases[] = {
      {FF_TYPE_STANDARD, 0.3f, 0.3f, false}, {FF_TYPE_STANDARD, 1.5f, 1, true}, {FF_TYPE_STANDARD, -2, 0, true},
      {FF_TYPE_STANDARD, 1, 1, false},       {FF_TYPE_BOOLEAN, 0.7f, 1, false}, {FF_TYPE_BOOLEAN, 0.5f, 0, false},
      {FF_TYPE_BOOLEAN, 5, 1, false},
  };
  for (const Case& c : cases) {
    ControlValue v = ValueFor(c.type, c.sent);
    EXPECT_EQ(v.value, c.value) << c.sent;
    EXPECT_EQ(v.clamped, c.clamped) << c.sent;
  }
  EXPECT_TRUE(GlidesByDefault(FF_TYPE_STANDARD));
  EXPECT_FALSE(GlidesByDefault(FF_TYPE_BOOLEAN));
}

TEST(ParameterMotion, ARampStepsLinearlyAndEndsExactlyOnItsValueAndANewOneReplacesIt) {
  Motions motions;
  std::vector<std::pair<FFUInt32, float>> steps;
  auto record = [&](FFUInt32 i, float v) { steps.push_back({i, v}); };
  // Parameter 2 goes from 0 to 1 in four steps, so each step adds 0.25.
  motions.Start(2, 0, 1, 4);
  motions.Start(5, 0.5f, 0.5f, 0);  // at the next step
  motions.Step(record);
  motions.Step(record);
  // Parameter 5 appears once: its motion is over after the first step, so the second step reports
  // parameter 2 alone. The quarters are exact in binary, which allows comparing floats with ==.
  EXPECT_EQ(steps, (std::vector<std::pair<FFUInt32, float>>{{2, 0.25f}, {5, 0.5f}, {2, 0.5f}}));
  // Replaces the first ramp halfway, at 0.5. The new one covers -0.4 in two steps, by way of 0.3.
  // Had the old ramp survived, the four steps below would record more than two values.
  motions.Start(2, 0.5f, 0.1f, 2);
  steps.clear();
  for (int k = 0; k < 4; ++k) motions.Step(record);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FLOAT_EQ(steps[0].second, 0.3f);
  // Compared exactly, unlike the step before it: the last step has to give the target itself, with
  // no rounding left over from the interpolation.
  EXPECT_EQ(steps[1].second, 0.1f);
}

// Times are in seconds and the result is in beats per minute. A single tap has no interval, so it
// yields nothing. Taps at 10.0, 10.5 and 11.1 make two intervals in 1.1 s, a mean of 0.55 s or
// about 109 BPM.
TEST(TapTempo, TheMeanIntervalOfTheLastTapsAndANewCountAfterAPause) {
  TapTempo taps;
  EXPECT_FALSE(taps.Tap(10.0));
  EXPECT_DOUBLE_EQ(*taps.Tap(10.5), 120);
  EXPECT_DOUBLE_EQ(*taps.Tap(11.1), 60 * 2 / 1.1);
  EXPECT_FALSE(taps.Tap(20.0));  // a pause: counting again
  // Taps from 20.4 to 23.2, 0.4 s apart; with the one at 23.6 below they give 60 / 0.4 = 150. The
  // sums round a little, hence the tolerance there.
  for (int k = 1; k <= 8; ++k) taps.Tap(20.0 + 0.4 * k);
  EXPECT_NEAR(*taps.Tap(23.6), 150, 1e-9);  // the last five taps only
}

using Bytes = std::array<uint8_t, 3>;

TEST(MidiMap, ControlChangesAndNotesOnTheirChannelSetTheirParameters) {
  MidiMap map;
  // The fields are parameter, channel, whether it is a note, controller or note number, fine
  // (14-bit) and smooth. Channels count from 0, as in the low four bits of a status byte, so 9
  // answers to 0x99.
  map.SetMappings({{"Red", 0, false, 7, false, true}, {"Switch", 9, true, 36, false, false},
                   {"Blue", 0, false, 1, true, false}});
  // Reduces the result to one action. When nothing matched, it returns an empty name and the value
  // -1, which no 7-bit or 14-bit value can produce.
  auto only = [&](const Bytes& bytes) {
    std::vector<MidiAction> actions = map.Feed(bytes);
    EXPECT_LE(actions.size(), 1u);
    return actions.empty() ? MidiAction{"", -1, false, false} : actions[0];
  };
  EXPECT_EQ(only({0xB0, 7, 127}).value, 1);
  MidiAction red = only({0xB0, 7, 64});
  EXPECT_EQ(red.parameter, "Red");
  EXPECT_EQ(red.value, 64 / 127.0f);
  EXPECT_TRUE(red.smooth);
  EXPECT_EQ(only({0xB1, 7, 64}).parameter, "");  // channel 2
  MidiAction note = only({0x99, 36, 100});
  EXPECT_EQ(note.parameter, "Switch");
  EXPECT_TRUE(note.noteOn);
  EXPECT_EQ(note.value, 100 / 127.0f);
  EXPECT_EQ(only({0x99, 36, 0}).parameter, "");  // velocity 0: a note-off
  // Status 0x8n is a note-off whatever its velocity, so the 64 here must not trigger the switch.
  EXPECT_EQ(only({0x89, 36, 64}).parameter, "");
  // 14-bit: CC 1 the high seven bits, CC 33 the low; a new high half starts from a low 0.
  EXPECT_EQ(only({0xB0, 1, 0x40}).value, (0x40 << 7) / 16383.0f);
  // The high half is remembered from the message before: 0x40 << 7 is 8192, and with the low 127
  // it makes 8319 of 16383, about 0.508.
  EXPECT_EQ(only({0xB0, 33, 0x7F}).value, (0x40 << 7 | 0x7F) / 16383.0f);
  // If the low 127 from before were kept, this would already read 16383 / 16383 = 1; starting from
  // a low 0 it is 16256 / 16383, about 0.992.
  EXPECT_EQ(only({0xB0, 1, 0x7F}).value, (0x7F << 7) / 16383.0f);
  EXPECT_EQ(only({0xB0, 33, 0x7F}).value, 1);
}

TEST(MidiMap, LearnMapsTheNextControlAndItsLowHalfRightAfterMakesIt14Bit) {
  MidiMap map;
  map.Learn("Red", true);
  EXPECT_EQ(map.Learning(), "Red");
  // 0xF8 is a single-byte message; the two zeros only fill the array. Learning has to stay armed
  // for the control change that follows.
  EXPECT_TRUE(map.Feed({0xF8, 0, 0}).empty());  // a clock tick learns nothing
  std::vector<MidiAction> first = map.Feed({0xB2, 3, 100});
  ASSERT_EQ(first.size(), 1u);  // the move that maps it also sets it
  EXPECT_EQ(first[0].value, 100 / 127.0f);
  EXPECT_FALSE(map.Learning());
  EXPECT_EQ(map.Mappings(), (std::vector<MidiMapping>{{"Red", 2, false, 3, false, true}}));
  // CC 35 is 3 + 32, the low half of CC 3, on the same channel. It turns the fresh mapping into a
  // 14-bit one and is joined at once with the 100 already received: 100 * 128 + 5 = 12805 of
  // 16383.
  std::vector<MidiAction> low = map.Feed({0xB2, 35, 5});
  EXPECT_TRUE(map.Mappings()[0].fine);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].value, (100 << 7 | 5) / 16383.0f);
  // Descriptions count channels from 1, so the stored 2 reads as "ch 3".
  EXPECT_EQ(Describe(map.Mappings()[0]), "CC 3+35 ch 3");

  // Learning again moves the mapping; a low half after anything else stays an ordinary CC.
  map.Learn("Red", false);
  map.Feed({0xB0, 4, 1});
  // CC 9 comes between CC 4 and its low half, 36 = 4 + 32, which ends the chance to pair them;
  // without this line the mapping would become fine.
  map.Feed({0xB0, 9, 1});
  map.Feed({0xB0, 36, 1});
  EXPECT_EQ(map.Mappings(), (std::vector<MidiMapping>{{"Red", 0, false, 4, false, false}}));
  map.Learn("Switch", false);
  map.Feed({0x90, 60, 90});
  EXPECT_EQ(Describe(*map.Find("Switch")), "note 60 ch 1");
  map.Forget("Red");
  // An unmapped name gives a null pointer, so the result needs a check before it is dereferenced.
  EXPECT_EQ(map.Find("Red"), nullptr);
  EXPECT_EQ(map.Mappings().size(), 1u);
}

TEST(ControlQueue, TakesEverythingInOrderAndDropsWhatIsPastItsCapacity) {
  ControlQueue queue;
  for (size_t k = 0; k < ControlQueue::kCapacity + 10; ++k)
    queue.Push({ControlMessage::kSet, "/1/Red", {static_cast<float>(k)}});
  std::vector<ControlMessage> taken = queue.Take();
  ASSERT_EQ(taken.size(), ControlQueue::kCapacity);
  // Values count up from 0, so this last one shows that the newest messages are dropped and the
  // oldest kept.
  EXPECT_EQ(taken.back().numbers[0], ControlQueue::kCapacity - 1);
  // Dropped messages count as received too, and again as ignored; the sum of both counters
  // therefore counts them twice.
  EXPECT_EQ(queue.Received(), ControlQueue::kCapacity + 10);
  EXPECT_EQ(queue.Ignored(), 10u);
  EXPECT_TRUE(queue.Take().empty());
}

// One datagram, as liblo's client would send it.
std::vector<char> Serialised(lo_message message, const char* path) {
  // Takes over the message and frees it, so a caller must not use it afterwards. Given no buffer,
  // liblo allocates one with malloc, which is why it is released with free and not delete.
  size_t size = 0;
  void* bytes = lo_message_serialise(message, path, nullptr, &size);
  std::vector<char> data(static_cast<char*>(bytes), static_cast<char*>(bytes) + size);
  std::free(bytes);
  lo_message_free(message);
  return data;
}

// The type string tells liblo how to read the variadic arguments, so it must match them in number
// and type: "f" and "d" need a floating-point argument, "i" an int.
template <typename... Arguments>
std::vector<char> Message(const char* path, const char* types, Arguments... arguments) {
  lo_message message = lo_message_new();
  lo_message_add(message, types, arguments...);
  return Serialised(message, path);
}

// A bundle of these elements, each written with its size as OSC frames them.
std::vector<char> Bundle(const std::vector<std::vector<char>>& elements) {
  // Eight bytes of "#bundle" with its terminating zero, then an eight-byte time tag whose value 1
  // means "immediately".
  std::vector<char> data = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const std::vector<char>& e : elements) {
    // OSC numbers are big-endian, so the size is put in network byte order before its bytes are
    // copied.
    uint32_t size = htonl(static_cast<uint32_t>(e.size()));
    data.insert(data.end(), reinterpret_cast<char*>(&size), reinterpret_cast<char*>(&size) + 4);
    data.insert(data.end(), e.begin(), e.end());
  }
  return data;
}

TEST(OscDatagram, EachAddressTakesItsOwnArgumentsAndAnythingElseIsRefused) {
  struct Case {
    std::vector<char> datagram;
    bool read;
    ControlMessage::Kind kind;
    std::vector<float> numbers;
  } cases[] = {
      {Message("/1/Red", "f", 0.9f), true, ControlMessage::kSet, {0.9f}},
      {Message("/1/Red", "i", 1), true, ControlMessage::kSet, {1}},
      {Message("/1/Red", "d", 0.25), true, ControlMessage::kSet, {0.25f}},
      {Message("/1/Switch", "T"), true, ControlMessage::kSet, {1}},
      {Message("/1/Red/ramp", "ff", 0.5f, 2.0f), true, ControlMessage::kRamp, {0.5f, 2}},
      {Message("/tempo", "f", 128.0f), true, ControlMessage::kTempo, {128}},
      {Message("/tap", ""), true, ControlMessage::kTap, {}},
      {Message("/pause", ""), true, ControlMessage::kPause, {}},
      {Message("/pause", "i", 1), true, ControlMessage::kPause, {1}},
      {Message("/screenshot", ""), true, ControlMessage::kScreenshot, {}},
      {Message("/query", ""), true, ControlMessage::kQuery, {}},
      {Message("/1/Red", "s", "high"), false, {}, {}},
      {Message("/1/Red", "ff", 0.1f, 0.2f), false, {}, {}},
      {Message("/1/Red", ""), false, {}, {}},
      {Message("/1/Red", "f", std::nanf("")), false, {}, {}},
      {Message("/1/Red", "f", INFINITY), false, {}, {}},
      {Message("/1/Red/ramp", "ff", 0.5f, -1.0f), false, {}, {}},
      {Message("/tempo", "f", 0.0f), false, {}, {}},
      {Message("/tempo", "s", "fast"), false, {}, {}},
      {Message("/tap", "i", 1), false, {}, {}},
      {Message("/preset/load", "i", 3), false, {}, {}},
      {Message("/nothing", "f", 1.0f), false, {}, {}},
      {{'/', 'a', 0}, false, {}, {}},  // no type tags: not OSC
      {{'x', 'y', 'z', 0}, false, {}, {}},
      {{}, false, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<ControlMessage> messages;
    // The address, up to its first zero byte, labels a failing case; for the empty datagram the
    // label is empty.
    std::string what(c.datagram.begin(), std::find(c.datagram.begin(), c.datagram.end(), '\0'));
    ASSERT_EQ(ReadDatagram(c.datagram.data(), c.datagram.size(), messages), c.read) << what;
    // A refused datagram must leave nothing behind. Stopping here also protects the access to
    // messages[0] below.
    ASSERT_EQ(messages.size(), c.read ? 1u : 0u) << what;
    if (!c.read) continue;
    EXPECT_EQ(messages[0].kind, c.kind) << what;
    EXPECT_EQ(messages[0].numbers, c.numbers) << what;
  }
  // Checked apart from the table because its argument arrives in text, where the table compares
  // only numbers.
  std::vector<ControlMessage> messages;
  std::vector<char> load = Message("/preset/load", "s", "dusk");
  ASSERT_TRUE(ReadDatagram(load.data(), load.size(), messages));
  EXPECT_EQ(messages[0].text, "dusk");
}

TEST(OscDatagram, BundlesAreReadInOrderUnlessTooLargeTooDeepOrWithAnyBadPart) {
  std::vector<char> red = Message("/1/Red", "f", 0.1f), blue = Message("/1/Blue", "f", 0.2f);
  std::vector<ControlMessage> messages;
  std::vector<char> nested = Bundle({red, Bundle({blue})});
  ASSERT_TRUE(ReadDatagram(nested.data(), nested.size(), messages));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].text, "/1/Blue");

  std::vector<char> deep = red;
  // Wraps the message in exactly as many bundles as are allowed; the single extra layer added
  // after the check is what gets refused.
  for (int level = 0; level < kDeepestBundle; ++level) deep = Bundle({deep});
  messages.clear();
  EXPECT_TRUE(ReadDatagram(deep.data(), deep.size(), messages));
  deep = Bundle({deep});
  std::vector<char> huge = Bundle(std::vector<std::vector<char>>(kMostPerDatagram + 1, red));
  // The bad message sits between two good ones, so a reader that kept what it had read before the
  // error would leave red in the list.
  std::vector<char> oneBad = Bundle({red, Message("/1/Red", "s", "x"), blue});
  std::vector<char> cut = nested;
  // The inner bundle still declares 36 bytes, but only 33 are left.
  cut.resize(cut.size() - 3);
  std::vector<char> oversized = Bundle({red});
  // Bytes 16 to 19 hold the first element's big-endian size, right after the 16-byte header.
  // Changing the last one turns 16 into 100, in a bundle of 36 bytes.
  oversized[19] = 100;  // an element longer than the bundle
  for (const std::vector<char>* refused : {&deep, &huge, &oneBad, &cut, &oversized}) {
    // Emptied for each datagram, so that the check for an empty list speaks of this one alone.
    messages.clear();
    EXPECT_FALSE(ReadDatagram(refused->data(), refused->size(), messages));
    EXPECT_TRUE(messages.empty());
  }
}

}  // namespace
