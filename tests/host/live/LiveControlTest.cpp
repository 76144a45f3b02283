// The live session played from controllers: OSC through liblo's own client
// over the loopback interface, and MIDI through messages injected into the
// session's control queue as RtMidi's thread would push them (this machine may
// have no ALSA sequencer; the one test that needs it says when it is skipped).
#include <lo/lo.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CommandFixture.h"
#include "OscReplies.h"
#include "VirtualDisplay.h"
#include "core/Report.h"
#include "live/Live.h"
#include "live/Presets.h"

namespace {

testing::Environment* const display = testing::AddGlobalTestEnvironment(new VirtualDisplay);

const std::string kTunnel = PluginPath("QZTunnel");
constexpr FFUInt32 kSmoothEdges = 18;  // a switch of the tunnel

class LiveControlTest : public Command {
 protected:
  void SetUp() override {
    Command::SetUp();
    start = fs::current_path();
    previous = SetReporter([this](Message kind, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex);
      if (kind == Message::kWarning || kind == Message::kError) problems.push_back(text);
    });
  }
  void TearDown() override {
    SetReporter(previous);
    if (client) lo_address_free(client);
    fs::current_path(start);
    Command::TearDown();
  }
  LiveSession& Start(const std::string& plugin = kColour, int oscPort = 0) { return Start(std::vector{plugin}, oscPort); }
  LiveSession& Start(const std::vector<std::string>& plugins, int oscPort = 0) {
    LiveOptions options;
    options.plugins = plugins;
    options.pluginFolder = STARGARDEN_PLUGIN_DIR;
    options.size = {64, 36};
    options.frames = 1;  // unpaced
    options.oscPort = oscPort;
    session.emplace(options);
    client = lo_address_new("127.0.0.1", std::to_string(session->OscPort()).c_str());
    return *session;
  }
  // Waits (however loaded the machine) until the session's OSC thread has
  // handled this many more datagrams, queued or ignored.
  void AwaitHandled(uint64_t count) {
    const uint64_t target = handled + count;
    while (Handled() < target) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    handled = target;
  }
  uint64_t Handled() { return session->Controls().Received() + session->Controls().Ignored(); }
  void Midi(std::array<uint8_t, 3> bytes) {
    ControlMessage message{ControlMessage::kMidi};
    message.midi = bytes;
    session->Controls().Push(message);
    ++handled;
  }
  std::vector<std::string> Problems() {
    std::lock_guard<std::mutex> lock(mutex);
    return problems;
  }

  fs::path start;
  std::optional<LiveSession> session;
  lo_address client = nullptr;
  uint64_t handled = 0;
  Reporter previous;
  std::mutex mutex;
  std::vector<std::string> problems;
};

TEST_F(LiveControlTest, AnOscValueReachesThePluginInTheFirstFrameAfterItArrives) {
  LiveSession& live = Start();
  live.Frame();
  lo_send(client, "/1/Red", "f", 0.875f);
  lo_send(client, "/QZParameterColour/HV_texture", "i", 0);
  lo_send(client, "/1/Blue_\"quoted\"", "d", 0.125);
  AwaitHandled(3);
  EXPECT_EQ(live.Effect().Get(0), 0.25f);  // nothing reaches the plugin between frames
  live.ScreenshotNextFrame((folder / "shot.png").string());
  live.Frame();
  EXPECT_EQ(live.Effect().Get(0), 0.875f);
  EXPECT_EQ(live.Effect().Get(1), 0.0f);
  EXPECT_EQ(live.Effect().Get(2), 0.125f);
  Image shot = Decode("shot.png")[0];
  const uint8_t* pixel = shot.At(kPanelWidth + 32, shot.height / 2);
  EXPECT_NEAR(pixel[0], 0.875 * 255, 1);
  EXPECT_NEAR(pixel[2], 0.125 * 255, 1);
  EXPECT_TRUE(Problems().empty());

  // Out of range: clamped, and said so on the panel (through the reporter) once a frame.
  lo_send(client, "/1/Red", "f", 1.5f);
  lo_send(client, "/1/Blue_\"quoted\"", "f", -3.0f);
  AwaitHandled(2);
  live.Frame();
  EXPECT_EQ(live.Effect().Get(0), 1.0f);
  EXPECT_EQ(live.Effect().Get(2), 0.0f);
  ASSERT_EQ(Problems().size(), 1u);
  EXPECT_EQ(Problems()[0], "/1/Red 1.5 clamped to 1 (its range 0..1)");
}

// In a chain the address names the link: by position, or by plugin file the first link of it.
TEST_F(LiveControlTest, AnOscAddressReachesTheLinkItNames) {
  LiveSession& live = Start({kColour, kColour});
  lo_send(client, "/2/Red", "f", 0.5f);
  lo_send(client, "/QZParameterColour/Blue_\"quoted\"", "f", 0.375f);
  AwaitHandled(2);
  live.Frame();
  EXPECT_EQ(live.Effect(1).Get(0), 0.5f);
  EXPECT_EQ(live.Effect(0).Get(0), 0.25f);
  EXPECT_EQ(live.Effect(0).Get(2), 0.375f);
  EXPECT_EQ(live.Effect(1).Get(2), 0.75f);  // its default
  AddressValues addresses = live.Chain().Addresses();
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), std::pair<std::string, float>{"/2/Red", 0.5f}),
            addresses.end());
}

TEST_F(LiveControlTest, RampsGlideFrameByFrameAndTheShortNameAddressesTheEffect) {
  LiveSession& live = Start(kTunnel);
  lo_send(client, "/tunnel/Count_rings/ramp", "ff", 1.0f, 1.0f);  // one second: 30 frames of the pattern
  AwaitHandled(1);
  for (int k = 1; k <= 30; ++k) {
    live.Frame();
    if (k == 15) {
      EXPECT_FLOAT_EQ(live.Value(4), 0.04f + (1 - 0.04f) * 15 / 30);
    }
  }
  EXPECT_EQ(live.Value(4), 1.0f);
  EXPECT_EQ(live.Effect().Get(4), live.Value(4));
  // A switch does not ramp: it switches at once; a set stops a ramp.
  lo_send(client, "/tunnel/Smooth_edges/ramp", "ff", 1.0f, 5.0f);
  lo_send(client, "/tunnel/Count_rings/ramp", "ff", 0.0f, 1.0f);
  lo_send(client, "/tunnel/Count_rings", "f", 0.5f);
  AwaitHandled(3);
  live.Frame();
  live.Frame();
  EXPECT_EQ(live.Value(kSmoothEdges), 1.0f);
  EXPECT_EQ(live.Value(4), 0.5f);
}

TEST_F(LiveControlTest, TempoTapPausePresetsAndTheQueryReply) {
  fs::current_path(folder);  // /preset/load reads presets/NAME.json here
  std::ofstream((fs::create_directories(folder / "presets"), folder / "presets/dusk.json"))
      << R"({"effect": "QZParameterColour", "parameters": {"Red": 0.5}})";
  LiveSession& live = Start();
  lo_send(client, "/tempo", "f", 128.0f);
  lo_send(client, "/pause", "");
  lo_send(client, "/preset/load", "s", "dusk");
  lo_send(client, "/preset/load", "s", "../presets/dusk");
  AwaitHandled(4);
  live.Frame();
  EXPECT_EQ(live.Tempo(), 128);
  EXPECT_TRUE(live.Paused());
  const int drawn = live.Drawn();
  live.Frame();
  EXPECT_EQ(live.Drawn(), drawn);
  EXPECT_EQ(live.Value(0), 0.5f);
  EXPECT_EQ(live.Controls().Ignored(), 1u);  // the name with a path in it
  ++handled;  // queued, then ignored by the session: counted twice by Handled()
  ASSERT_EQ(Problems().size(), 1u);
  EXPECT_NE(Problems()[0].find("not a preset name"), std::string::npos) << Problems()[0];

  // Taps half a second apart, stamped as they arrive.
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 3; ++k) {
    ControlMessage tap{ControlMessage::kTap};
    tap.time = start + std::chrono::milliseconds(500 * k);
    live.Controls().Push(tap);
  }
  handled += 3;
  lo_send(client, "/pause", "i", 0);
  AwaitHandled(1);
  live.Frame();
  EXPECT_FALSE(live.Paused());
  EXPECT_DOUBLE_EQ(live.Tempo(), 120);

  // The reply goes to the port the query came from.
  OscReplies replies;
  lo_send_from(client, replies.server, LO_TT_IMMEDIATE, "/query", "");
  AwaitHandled(1);
  live.Frame();
  replies.Drain(4);
  EXPECT_EQ(replies.received, (std::vector<std::pair<std::string, float>>{
                          {"/1/Red", 0.5f}, {"/1/HV_texture", 0.5f}, {"/1/Blue_\"quoted\"", 0.75f}, {"/tempo", 120}}));
}

TEST_F(LiveControlTest, MalformedMessagesAreCountedAndIgnored) {
  LiveSession& live = Start();
  lo_send(client, "/1/Red", "s", "high");   // wrong type tag
  lo_send(client, "/1/Red", "ff", 0.1f, 0.2f);
  lo_send(client, "/1/Green", "f", 0.5f);   // no such parameter
  lo_send(client, "/2/Red", "f", 0.5f);     // no second effect
  lo_send(client, "/nothing", "");
  lo_send(client, "/1/Red/ramp", "f", 0.5f);
  int raw = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(live.OscPort()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const std::string& garbage : {std::string("#bundle\0\0\0\0\0\0\0\0\1\0\0\1\0", 20), std::string("/a\0\0,f\0\0", 8),
                                     std::string(5000, '\xff')})
    sendto(raw, garbage.data(), garbage.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(raw);
  AwaitHandled(9);
  live.Frame();
  EXPECT_EQ(live.Controls().Ignored(), 9u);
  EXPECT_EQ(live.Effect().Get(0), 0.25f);
}

TEST_F(LiveControlTest, AFloodOf100000DatagramsNeitherCrashesNorStopsTheFrames) {
  LiveSession& live = Start();
  std::atomic<bool> done{false};
  std::thread flood([&] {
    lo_address to = lo_address_new("127.0.0.1", std::to_string(live.OscPort()).c_str());
    for (int k = 0; k < 100000; ++k) {
      if (k % 2)
        lo_send(to, "/1/Red", "f", (k % 100) / 100.0f);
      else
        lo_send(to, "/1/Red", "s", "flood");
    }
    lo_address_free(to);
    done = true;
  });
  const int before = live.Drawn();
  int framesDuringFlood = 0;
  while (!done) {
    live.Frame();
    ++framesDuringFlood;
  }
  flood.join();
  EXPECT_EQ(live.Drawn() - before, framesDuringFlood);
  EXPECT_GT(framesDuringFlood, 0);
  // Still listening once the flood is over: sent until it lands, as the kernel drops datagrams past its buffer.
  int tries = 0;
  for (; live.Effect().Get(0) != 0.0625f && tries < 10000; ++tries) {
    lo_send(client, "/1/Red", "f", 0.0625f);
    live.Frame();
  }
  EXPECT_LT(tries, 10000);
  EXPECT_GT(live.Controls().Ignored(), 0u);
}

TEST_F(LiveControlTest, MidiLearnMapsTheNextControlAndNotesToggleSwitches) {
  LiveSession& live = Start(kTunnel);
  live.Midi().Learn("Count rings", false);
  Midi({0xB0, 7, 127});
  live.Frame();
  EXPECT_EQ(live.Effect().Get(4), 1.0f);  // the move that maps it sets it
  Midi({0xB0, 7, 0});
  Midi({0xB0, 8, 127});  // another control, unmapped
  live.Frame();
  EXPECT_EQ(live.Value(4), 0.0f);

  // 14-bit: the low half right after the high one while learning pairs them.
  live.Midi().Learn("Width", false);
  Midi({0xB1, 2, 0x40});
  Midi({0xB1, 34, 0x20});
  live.Frame();
  EXPECT_EQ(live.Value(3), (0x40 << 7 | 0x20) / 16383.0f);
  EXPECT_TRUE(live.Midi().Find("Width")->fine);

  live.Midi().Learn("Smooth edges", false);
  Midi({0x99, 36, 100});  // maps it and toggles it on
  live.Frame();
  EXPECT_EQ(live.Effect().Get(kSmoothEdges), 1.0f);
  Midi({0x99, 36, 0});    // a note-off: nothing
  live.Frame();
  EXPECT_EQ(live.Value(kSmoothEdges), 1.0f);
  Midi({0x99, 36, 1});
  live.Frame();
  EXPECT_EQ(live.Value(kSmoothEdges), 0.0f);

  // Smoothing glides over kGlideFrames frames.
  live.Midi().Find("Count rings")->smooth = true;
  Midi({0xB0, 7, 127});
  live.Frame();
  EXPECT_FLOAT_EQ(live.Value(4), 1.0f / kGlideFrames);
  for (int k = 1; k < kGlideFrames; ++k) live.Frame();
  EXPECT_EQ(live.Value(4), 1.0f);
}

TEST_F(LiveControlTest, PresetsKeepTheirMappingsAndOlderPresetsStillLoad) {
  const std::string file = (folder / "mapped.json").string();
  const std::vector<MidiMapping> mappings = {{"Count rings", 0, false, 7, true, true},
                                             {"Smooth edges", 9, true, 36, false, false}};
  Plugin tunnel(kTunnel);
  std::vector<float> values;
  for (const ParameterInfo& p : tunnel.Parameters()) values.push_back(p.defaultValue);
  WritePreset(file, {{tunnel, values}}, mappings);
  Preset read = ReadPreset(file, {kTunnel});
  ASSERT_TRUE(read.mappings);
  EXPECT_EQ(*read.mappings, mappings);
  EXPECT_EQ(read.effects[0].settings.size(), 19u);  // the parameters as an older build reads them

  // Through the command: --preset brings the mappings, --save-preset keeps them.
  ASSERT_EQ(Stargarden("live tunnel -n 1 --size 64x36 --preset mapped.json --save-preset saved.json",
                       "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR)
                .status,
            0);
  EXPECT_EQ(ReadPreset((folder / "saved.json").string(), {kTunnel}).mappings, mappings);

  std::ofstream(folder / "old.json") << R"({"effect": "QZTunnel", "parameters": {"Count rings": 0.5}})";
  Preset old = ReadPreset((folder / "old.json").string(), {kTunnel});
  EXPECT_FALSE(old.mappings);
  EXPECT_EQ(old.effects[0].settings[0].start, 0.5f);

  struct Case {
    std::string mappings, message;
  } bad[] = {
      {R"([{"parameter": "Nothing", "cc": 1}])", "mapping 1: no parameter named \"Nothing\""},
      {R"([{"parameter": "Width", "cc": 1, "note": 2}])", "mapping 1 needs either \"cc\" or \"note\""},
      {R"([{"parameter": "Width", "cc": 128}])", "\"cc\" must be a whole number from 0 to 127"},
      {R"([{"parameter": "Width", "cc": 40, "fine": true}])", "\"fine\" (14-bit) pairs control changes 0 to 31"},
      {R"([{"parameter": "Width", "cc": 1, "channel": 0}])", "\"channel\" must be a whole number from 1 to 16"},
      {R"({"Width": 1})", "\"mappings\" must be a list"},
  };
  for (const Case& c : bad) {
    std::ofstream(folder / "bad.json") << R"({"effect": "QZTunnel", "parameters": {}, "mappings": )" + c.mappings + "}";
    try {
      ReadPreset((folder / "bad.json").string(), {kTunnel});
      ADD_FAILURE() << c.mappings;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(LiveControlTest, MidiFromAVirtualPortOfTheAlsaSequencer) {
  if (!fs::exists("/dev/snd/seq")) {
    Outcome run = Stargarden("live " + kColour + " -n 1 --midi");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "stargarden: --midi: no MIDI here: it needs the ALSA sequencer, /dev/snd/seq (No such file or "
                       "directory)\n");
    GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq): MIDI is tested through injected messages";
  }
  RtMidiOut out(RtMidi::LINUX_ALSA, "stargarden test");
  out.openVirtualPort("stargarden test port");
  LiveOptions options;
  options.plugins = {kColour};
  options.pluginFolder = STARGARDEN_PLUGIN_DIR;
  options.size = {64, 36};
  options.frames = 1;
  options.midi = "stargarden test port";
  LiveSession live(options);
  live.Midi().Learn("Red", false);
  std::vector<unsigned char> move = {0xB0, 7, 127};
  out.sendMessage(&move);
  while (live.Controls().Received() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  live.Frame();
  EXPECT_EQ(live.Effect().Get(0), 1.0f);
}

}  // namespace
