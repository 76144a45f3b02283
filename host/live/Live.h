// Live.h — `stargarden live`: an effect, or a chain of them, played in a
// window, their parameters on a Dear ImGui panel beside the picture, the input
// looping or streaming.
//
//   LiveOptions options;
//   options.plugins = {"build/plugins/QZTunnel.so"};
//   LiveSession session(options);         // window, effect, input; throws on failure
//   while (session.Frame()) {}            // until the window is closed
//   session.Finish();                     // completes a recording, saves --save-preset
//
// Each frame draws exactly as `render` does: the settings (preset, --set and
// every change made on the panel) are sent before the chain draws, so frame N
// in the window is render's frame N for the same input, settings and size.
// Keys: Tab hides the panel, F full screen, T taps the tempo (as OSC's /tap),
// R starts and stops a recording (out/live-EFFECT-N.mp4, through render's
// writer: a file appears only when complete), S saves the window as
// out/live-EFFECT-N.png.
//
// The session owns its parts, one concern each (internal/): the input, the
// window, the chain and the values set (LiveChain), the panel (Panel), the
// recorder (Recorder), the frame pacing (FramePacer) and the controllers
// (Controllers: OSC and MIDI, whose messages are applied at the start of a
// frame, never off this thread). The panel and the controllers act through
// the session's public operations below.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Image.h"
#include "core/Plugin.h"
#include "core/Report.h"
#include "core/Textures.h"
#include "core/Types.h"
#include "live/control/ControlQueue.h"
#include "live/control/MidiMap.h"
#include "live/internal/Controllers.h"
#include "live/internal/FramePacer.h"
#include "live/internal/LiveChain.h"
#include "live/internal/LiveInput.h"
#include "live/internal/Panel.h"
#include "live/internal/Recorder.h"
#include "live/internal/Window.h"

struct LiveOptions {
  std::vector<std::string> plugins;  // plugin files: the chain, in order
  std::vector<size_t> bypassed;      // links drawn as their input (a preset's), from 0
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
// Where the picture goes: scaled to fit beside the panel (or the whole window)
// with its proportions kept, centred.
Rect PictureRect(Size window, Size picture, bool panelShown);

class LiveSession {
 public:
  explicit LiveSession(const LiveOptions& options);
  ~LiveSession();

  // One frame: events and keys, the controllers' messages, the next picture
  // through the chain (unless paused), the window and panel; false once the
  // window is to close.
  bool Frame(const Pointer* pointer = nullptr);
  void Finish();

  LiveChain& Chain() { return *chain; }
  PluginInstance& Effect(size_t link = 0) { return chain->InstanceOf(link); }
  float Value(FFUInt32 index, size_t link = 0) const { return chain->Value({link, index}); }
  using Area = WidgetArea;
  // Where a parameter's widget was drawn in the last frame.
  Area Widget(FFUInt32 index, size_t link = 0) const { return panel.Widget({link, index}); }
  Window& GetWindow() { return window; }
  const FramePacer& Pace() const { return pacer; }
  Controllers& GetControllers() { return controllers; }
  const std::string& PluginFolder() const { return options.pluginFolder; }
  int Drawn() const { return drawn; }

  // The window, drawn with the frame to come, is saved to this PNG.
  void ScreenshotNextFrame(const std::string& file) { screenshotFile = file; }
  // S: the same into out/live-EFFECT-N.png.
  void Screenshot();
  // R: starts a recording into out/live-EFFECT-N.mp4, or completes the one running.
  void ToggleRecording();
  bool Recording() const { return recorder.Recording(); }
  // The picture drawn at a new size from the next frame on (the panel's Size):
  // the effect keeps its state where it can (Chain.h). Refused, with the
  // reason on the panel, while a recording runs or for a size outside 1..16384.
  void Resize(Size wanted);
  Size PictureSize() const { return size; }
  // The picker: this plugin alone with its defaults in place of the chain, or
  // the chain kept and the reason shown.
  void Open(const std::string& plugin);
  // The preset file the panel offers, and its Save and Load of the chain's
  // values and bypasses (a failure shows on the panel).
  std::string PresetFile() const;
  void SavePreset(const std::string& file);
  void LoadPreset(const std::string& file);

  bool Paused() const { return paused; }
  void SetPaused(bool pause) { paused = pause; }
  void Step() { paused = stepOnce = true; }  // one frame, then paused

  // What OSC and MIDI feed (messages may be pushed here from any thread).
  ControlQueue& Controls() { return controllers.Queue(); }
  int OscPort() const { return controllers.OscPort(); }
  MidiMap& Midi() { return controllers.Midi(); }
  double Tempo() const { return controllers.Tempo(); }  // beats per minute, from --bpm, /tempo or /tap

  // The status line on the panel, also told through the reporter.
  void ShowStatus(const std::string& message, Message kind = Message::kNote);
  const std::string& Status() const { return status; }
  Message StatusKind() const { return statusKind; }

 private:
  void Advance();
  void HandleKey(int key);
  void DrawPicture();
  void SaveScreenshot();
  std::string Stem() const;

  LiveOptions options;
  LiveInput input;
  Size size;
  double fps;
  Window window;
  std::optional<InputTexture> texture;
  Image picture;
  std::unique_ptr<LiveChain> chain;
  Controllers controllers;
  Recorder recorder;
  FramePacer pacer;
  Panel panel;
  std::string screenshotFile, status;
  Message statusKind = Message::kNote;
  bool panelShown = true, paused = false, stepOnce = false;
  int drawn = 0;
};

// Runs the live mode until the window closes or --frames are drawn; reports the
// frame rate reached when --frames is given. Throws on failure like render,
// and Interrupted once a stop is requested (RequestStop), as render does.
void RunLive(const LiveOptions& options);
