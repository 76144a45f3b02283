// QZMultiSphere.h — the input frame wrapped round a sphere of latitude rings,
// drawn as up to 128 concentric shells; each vertex is pushed out or pulled in
// by the brightness of the input where it samples it, and shaken by noise.
//
// The class holds the 20 parameters and the GL pass; the sphere's vertices and
// index lists come from SphereGeometry, the placement from the voxel array's
// SlotSnapshot helpers, the noise bytes from its RandomTexture. No history:
// every shell shows the current input.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "MultisampleTarget.h"
#include "RandomTexture.h"
#include "SlotSnapshot.h"
#include "SphereGeometry.h"

class QZMultiSphere : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kWidth, kSize, kCountX, kCountY, kCountR, kPositionX, kPositionY, kPositionZ, kRotateX, kRotateY,
    kRotateZ, kFov, kDrawBack, kDrawMode, kBlendType, kLight, kExtrusion, kNoise, kRandomSample, kSmoothEdges
  };

  QZMultiSphere();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  void ParameterChanged(FFUInt32 index) override;
  voxels::SlotSnapshot TakeSnapshot(double nearPlane) const;
  int BlendType() const;
  void SetBlendState(int blendType) const;
  void ApplySnapshot(const voxels::SlotSnapshot& snapshot) const;
  void BuildSphereVertices(const FFGLTextureStruct& input);
  void BuildSphereIndices();
  void DrawShell() const;

  multisphere::SphereSettings sphere;  // countX, countY and the texture range
  float width = 0.5f, size = 0.5f;
  int countR = 0;
  float positionX = 0.5f, positionY = 0.5f, positionZ = 0.5f;
  float rotateX = 0.5f, rotateY = 0.5f, rotateZ = 0.5f;
  float fov = 0.5f;
  bool drawBack = false;
  int drawMode = 0;
  float blendType = 0.5f, light = 1.0f, extrusion = 0.5f, noise = 0.0f;
  int seed = 0;
  bool smoothEdges = false;

  uint32_t lastInputWidth = 0, lastInputHeight = 0;
  bool verticesDirty = true, indicesDirty = false;
  std::vector<uint8_t> noiseBytes;  // reused at every regeneration

  FFGLExtensions extensions;
  FFGLShader shader;
  MultisampleTarget multisample;
  GLuint sphereVertices = 0, ringIndices = 0, meridianIndices = 0, quadIndices = 0;
  voxels::RandomTexture randomTexture;
  GLint inputTextureLocation = -1, rotationLocation = -1, zCoordLocation = -1, extrusionLocation = -1;
  GLint lightLocation = -1, frameLocation = -1, randomizeLocation = -1, randTextureLocation = -1;
};
