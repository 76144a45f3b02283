// QZMultiSphere.h — the input frame wrapped round a sphere of latitude rings,
// drawn as up to 128 concentric shells; each vertex is pushed out or pulled in
// by the brightness of the input where it samples it, and shaken by noise.
//
// The class holds the 20 parameters and the GL pass; the sphere's vertices and
// index lists come from SphereGeometry, the placement from the slot snapshot
// helpers and the noise bytes from the random texture (frame/). No history:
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

 protected:
  // Where a program's uniforms are; the 1.5 form has one program, the 2.1 form one per kind of primitive.
  struct SphereUniforms {
    GLint inputTexture = -1, rotation = -1, zCoord = -1, extrusion = -1;
    GLint light = -1, frame = -1, randomize = -1, randTexture = -1;
  };

  void ParameterChanged(FFUInt32 index) override;
  // InitGL's and DeInitGL's steps both forms share.
  void CreateBuffers();
  bool BuildProgram(FFGLShader& program, SphereUniforms& uniforms, const char* vertexSource,
                    const char* fragmentSource, const char* geometrySource = nullptr);
  void CreateNoise();
  void DeleteBuffersAndNoise();

  snapshot::SlotSnapshot TakeSnapshot(double nearPlane) const;
  // "Blend type" as the effect reads it: up to 1/3 adding, to 2/3 keeping each
  // channel's maximum, above drawing depth-tested with the blend function in force.
  enum Blend : int { kBlendAdd = 1, kBlendMaximum = 2, kBlendDepthTested = 3 };
  Blend BlendType() const;
  // Mode 1 draws smoothed points, except depth-tested.
  bool SmoothPoints(int blend) const { return drawMode == multisphere::kSmoothPoints && blend != kBlendDepthTested; }
  bool DrawsPoints() const { return drawMode == multisphere::kPoints || drawMode == multisphere::kSmoothPoints; }
  // What a frame does before it draws: the blend state, the noise and the geometry.
  void PrepareFrame(const FFGLTextureStruct& input, int blendType);
  void SetBlendState(int blendType) const;
  void SetSnapshotUniforms(const SphereUniforms& uniforms, const snapshot::SlotSnapshot& snapshot) const;
  void ApplySnapshot(const snapshot::SlotSnapshot& snapshot) const;
  void BuildSphereVertices(const FFGLTextureStruct& input);
  void BuildSphereIndices();
  // The index buffer of the draw mode, 0 for points.
  GLuint IndexBufferName() const;
  // Every shell, outermost first; quads are drawn as quadPrimitive, four indices each.
  void DrawShells(const SphereUniforms& uniforms, GLenum quadPrimitive) const;
  void DrawShell(GLenum quadPrimitive) const;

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
  noise::RandomTexture randomTexture;
  SphereUniforms uniforms;
};
