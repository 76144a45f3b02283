// QZArrayBoxes.h — the box array effect: a grid of up to 40 × 40 × 40 boxes
// whose faces show the input, each box at its own delay from the frame history.
//
// Parameter calls only store values and raise templateDirty or delaysDirty; each
// frame blits the input into the history, rebuilds what is dirty, rewrites the
// instance buffer and draws the whole grid with one call.
#pragma once

#include <memory>

#include "BoxGrid.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "FreeFrameGLPlugin.h"
#include "MultisampleTarget.h"
#include "Parameters.h"

class QZArrayBoxes : public CFreeFrameGLPlugin {
 public:
  QZArrayBoxes();
  ~QZArrayBoxes() override;

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  char* GetParameterDisplay(FFUInt32 index) override;
  FFResult SetParameter(const SetParameterStruct* parameter) override;
  FFUInt32 GetParameter(FFUInt32 index) override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

  // For inspection by tests.
  bool DelaysDirty() const { return delaysDirty; }
  bool TemplateDirty() const { return templateDirty; }
  const FrameHistory& History() const { return history; }
  int VertexCount() const { return VerticesPerBox(IsOn(onlyFront)) * countX * countY * countZ; }

 private:
  void BuildBoxTemplate();
  void ComputeDelays();
  void BuildBoxInstances();
  void ApplyModelview();

  FFGLExtensions extensions;
  FFGLShader shader;
  MultisampleTarget multisample;
  FrameHistory history;
  DisplayText display;

  // Parameters, in index order.
  float size = 0.5f, ratio = 0.5f;
  int countX = 4, countY = 5, countZ = 4;
  float intervalX = 12.0f, intervalY = 12.0f, intervalZ = 12.0f;
  float positionX = 0.5f, positionY = 0.5f, positionZ = 0.0f;
  float cubeRotateX = 0.5f, cubeRotateY = 0.5f, cubeRotateZ = 0.5f;
  float fov = 0.5f;
  FFUInt32 onlyFront = 0, flipBack = 0, frontShift = 0;
  int delayMode = 0;
  int delayValue = 63;
  FFUInt32 orderReverse = 0;
  float rotateX = 0.5f, rotateY = 0.5f, rotateZ = 0.5f;
  FFUInt32 smoothEdges = 0;

  float aspect = 1.0f;
  bool delaysDirty = false;
  bool templateDirty = false;
  GLuint templateBuffer = 0;
  GLuint instanceBuffer = 0;
  std::unique_ptr<TemplateVertex[]> templateStaging;
  std::unique_ptr<float[]> delays;
  GLint positionAttribute = -1;
  GLint inputTextureLocation = -1;
  GLint rotateLocation = -1;
};
