// Live.h — `stargarden live`: one effect played in a window, its parameters on
// a Dear ImGui panel beside the picture, the input looping or streaming.
//
//   LiveOptions options;
//   options.plugin = "build/plugins/QZTunnel.so";
//   LiveSession session(options);         // window, effect, input; throws on failure
//   while (session.Frame()) {}            // until the window is closed
//   session.Finish();                     // completes a recording, saves --save-preset
//
// Each frame draws exactly as `render` does: the settings (preset, --set and
// every change made on the panel) are sent before the effect draws, so frame N
// in the window is render's frame N for the same input, settings and size.
// Keys: Tab hides the panel, F full screen, T taps the tempo (as OSC's /tap),
// R starts and stops a recording
// (out/live-EFFECT-N.mp4, through render's writer: a file appears only when
// complete), S saves the window as out/live-EFFECT-N.png.
// Controllers (--osc, --midi) play it too: their messages are queued and
// applied at the start of a frame (LiveControls.cpp), never off this thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"
#include "Report.h"
#include "Chain.h"
#include "ControlQueue.h"
#include "Image.h"
#include "LiveInput.h"
#include "Media.h"
#include "MidiControl.h"
#include "MidiMap.h"
#include "OscControl.h"
#include "PanelModel.h"
#include "ParameterMotion.h"
#include "Plugin.h"
#include "TapTempo.h"
#include "Textures.h"
#include "Window.h"

struct LiveOptions {
  std::string plugin;             // plugin file
  std::string pluginFolder;       // where the effect picker looks
  std::string input = "pattern";  // LiveInput's forms
  Size size{0, 0};                // 0x0: the input's own size
  std::vector<Setting> settings;  // a preset's, then --set's (render's forms; a ramp runs over frames): the later wins
  float bpm = 120;                // the tempo 2.x plugins are told
  int frames = 0;                 // stop after this many frames, drawn as fast as they can be (0: until closed)
  std::string screenshot;         // the window after the last frame, as PNG
  std::string savePreset;         // written by Finish()
  int oscPort = -1;               // OSC on this UDP port (0: any free one; -1: none)
  std::string oscHost = "127.0.0.1";
  std::optional<std::string> midi;  // MIDI from the input ports whose name holds this ("": every one)
  std::vector<MidiMapping> mappings;  // a preset's
};

// Pixels in the window, counted from the bottom left as OpenGL does.
struct Rect {
  int x, y, width, height;
};
constexpr int kPanelWidth = 400;
// Where the picture goes: scaled to fit beside the panel (or the whole window)
// with its proportions kept, centred.
Rect PictureRect(Size window, Size picture, bool panelShown);

class LiveSession {
 public:
  explicit LiveSession(const LiveOptions& options);
  ~LiveSession();

  // One frame: events and keys, the next picture through the effect (unless
  // paused), the window and panel; false once the window is to close.
  bool Frame(const Pointer* pointer = nullptr);
  void Finish();

  PluginInstance& Effect() { return effect.chain->InstanceOf(0); }
  Window& GetWindow() { return window; }
  float Value(FFUInt32 index) const { return effect.values.at(index); }
  // Where a parameter's widget was drawn in the last frame (from the top left, as ImGui counts).
  struct Area {
    float left, top, right, bottom;
  };
  Area Widget(FFUInt32 index) const { return widgets.at(index); }
  // The window, drawn with the frame to come, is saved to this PNG.
  void ScreenshotNextFrame(const std::string& file) { screenshotFile = file; }
  // R: starts a recording into out/live-EFFECT-N.mp4, or completes the one running.
  void ToggleRecording();
  // The picture drawn at a new size from the next frame on (the panel's Size):
  // the effect keeps its state where it can (Chain.h). Refused, with the
  // reason on the panel, while a recording runs or for a size outside 1..16384.
  void Resize(Size wanted);
  Size PictureSize() const { return size; }

  // What OSC and MIDI feed (messages may be pushed here from any thread).
  ControlQueue& Controls() { return controls; }
  int OscPort() const { return osc ? osc->Port() : -1; }
  MidiMap& Midi() { return midiMap; }
  double Tempo() const { return tempo; }  // beats per minute, from /tempo or /tap
  bool Paused() const { return paused; }
  int Drawn() const { return drawn; }

 private:
  struct LoadedEffect {
    std::unique_ptr<EffectChain> chain;  // of this one effect, drawn as render draws
    // What the host has set, by index: the defaults, then the settings and the
    // panel's changes, which the chain sends again before every frame.
    // (The plugin's own read-back may differ: counts come back quantised.)
    std::vector<float> values;
    std::vector<std::string> texts;  // a text parameter's, by index
  };
  // The effect with these settings bound by the chain, as render binds them;
  // the panel starts from what they set.
  LoadedEffect Load(const std::string& path, const std::vector<Setting>& settings);
  void SwitchEffect(const std::string& path);
  void Apply(FFUInt32 index, float value);
  void Advance();
  void HandleKey(int key);
  void DrawPicture();
  void DrawPanel();
  void DrawParameters();
  bool DrawWidget(const PanelWidget& widget, const std::vector<ParameterInfo>& parameters, std::vector<float>& values);
  void DrawPresetControls();
  void DrawSizeControls();
  void DrawTempoControls();
  void ShowStatus(const std::string& message, Message kind = Message::kNote);
  void Screenshot(const std::string& file);
  void LoadPreset(const std::string& file);
  // LiveControls.cpp: the controllers' messages, and their part of the panel.
  void ApplyControls();
  void ApplyControl(const ControlMessage& message);
  void ApplyMidi(const std::array<uint8_t, 3>& bytes);
  void Move(FFUInt32 index, float value, int frames);
  std::optional<FFUInt32> Addressed(const std::string& address) const;
  AddressValues Addresses() const;
  void DrawControlStatus();
  void DrawControlMenu(const ParameterInfo& parameter);
  std::string MappingLabel(const ParameterInfo& parameter) const;

  LiveOptions options;
  LiveInput input;
  Size size;
  double fps;
  Window window;
  std::optional<InputTexture> texture;
  Image picture, shown;
  std::vector<Area> widgets;  // before the effect, whose loading sizes it
  LoadedEffect effect;
  std::optional<MediaWriter> recording;
  std::string recordingFile, screenshotFile, status;
  Message statusKind = Message::kNote;
  bool panelShown = true, paused = false, stepOnce = false;
  char presetFile[512] = {}, pluginFile[512] = {};
  int sizeField[2] = {};  // the panel's width and height, applied by its button
  double shownFps = 0, effectMs = 0;
  int drawn = 0;
  std::chrono::steady_clock::time_point due, lastFrame;  // when the next frame is to be shown; the last shown
  // Controllers: the queue first, so it outlives the threads that feed it.
  ControlQueue controls;
  std::unique_ptr<OscControl> osc;
  std::unique_ptr<MidiControl> midi;
  MidiMap midiMap;
  Motions motions;
  TapTempo taps;
  double tempo = 120;
  bool clampShown = false;  // one clamp warning a frame, however many values are clamped
};

// Runs the live mode until the window closes or --frames are drawn; reports the
// frame rate reached when --frames is given. Throws on failure like render.
void RunLive(const LiveOptions& options);
