// Panel.h — the live window's Dear ImGui panel, a view over the session's own
// operations: the effect picker, the rates, Pause, Step, Record, Screenshot,
// the preset file, the size, the tempo, the status line, then one widget per
// parameter (PanelModel.h), with MIDI learn on a widget's right-click menu; a
// chain's effects each under a header of its own, with a bypass switch; a
// lost plugin's link says how and when it was lost, with a Restart button.
//
//   panel.Reset(session);   // for the session's chain, after every new one
//   panel.Draw(session);    // between Window::BeginFrame and EndFrame
#pragma once

#include <vector>

#include "core/Plugin.h"
#include "live/PanelModel.h"
#include "live/internal/LiveChain.h"

class LiveSession;

constexpr int kPanelWidth = 400;

// Where a widget was drawn (from the top left, as ImGui counts).
struct WidgetArea {
  float left, top, right, bottom;
};

class Panel {
 public:
  void Reset(LiveSession& session);
  void Draw(LiveSession& session);
  WidgetArea Widget(ParameterRef p) const { return areas.at(p.link).at(p.index); }
  // A lost plugin's Restart button as last drawn (all 0 when not drawn).
  WidgetArea RestartButton(size_t link) const { return restartAreas.at(link); }

 private:
  void DrawPicker(LiveSession& session);
  void DrawButtons(LiveSession& session);
  void DrawPresetControls(LiveSession& session);
  void DrawSizeControls(LiveSession& session);
  void DrawChain(LiveSession& session);
  void DrawLoss(LiveSession& session, size_t link);
  void DrawParameters(LiveSession& session, size_t link);
  bool DrawWidget(LiveSession& session, size_t link, const PanelWidget& widget,
                  const std::vector<ParameterInfo>& parameters, std::vector<float>& values);

  char presetFile[512] = {}, pluginFile[512] = {};
  int sizeField[2] = {};  // the width and height, applied by Set size
  std::vector<std::vector<WidgetArea>> areas;  // by link and parameter
  std::vector<WidgetArea> restartAreas;        // by link
};
