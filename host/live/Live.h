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
// Keys: Tab hides the panel, F full screen, R starts and stops a recording
// (out/live-EFFECT-N.mp4, through render's writer: a file appears only when
// complete), S saves the window as out/live-EFFECT-N.png.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"
#include "Chain.h"
#include "Image.h"
#include "LiveInput.h"
#include "Media.h"
#include "Plugin.h"
#include "Textures.h"
#include "Window.h"

struct LiveOptions {
  std::string plugin;             // plugin file
  std::string pluginFolder;       // where the effect picker looks
  std::string input = "pattern";  // LiveInput's forms
  Size size{0, 0};                // 0x0: the input's own size
  std::vector<Setting> settings;  // a preset's, then --set's: the later wins
  int frames = 0;                 // stop after this many frames, drawn as fast as they can be (0: until closed)
  std::string screenshot;         // the window after the last frame, as PNG
  std::string savePreset;         // written by Finish()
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

  Instance& Effect() { return effect.chain->InstanceOf(0); }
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

 private:
  struct LoadedEffect {
    std::unique_ptr<EffectChain> chain;  // of this one effect, drawn as render draws
    // What the host has set, by index: the defaults, then the settings and the
    // panel's changes, which the chain sends again before every frame.
    // (The plugin's own read-back may differ: counts come back quantised.)
    std::vector<float> values;
  };
  LoadedEffect Load(const std::string& path);
  void SwitchEffect(const std::string& path);
  void Apply(FFUInt32 index, float value);
  void Advance();
  void HandleKey(int key);
  void DrawPicture();
  void DrawPanel();
  void DrawParameters();
  void DrawPresetControls();
  void ShowStatus(const std::string& message, bool error = false);
  void Screenshot(const std::string& file);

  LiveOptions options;
  LiveInput input;
  Size size;
  double fps;
  Window window;
  InputTexture texture;
  Image picture, shown;
  std::vector<Area> widgets;  // before the effect, whose loading sizes it
  LoadedEffect effect;
  std::optional<MediaWriter> recording;
  std::string recordingFile, screenshotFile, status;
  bool statusIsError = false, panelShown = true, paused = false, stepOnce = false;
  char presetFile[512] = {}, pluginFile[512] = {};
  double shownFps = 0, effectMs = 0;
  int drawn = 0;
  std::chrono::steady_clock::time_point due, lastFrame;  // when the next frame is to be shown; the last shown
};

// Runs the live mode until the window closes or --frames are drawn; reports the
// frame rate reached when --frames is given. Throws on failure like render.
void RunLive(const LiveOptions& options);
