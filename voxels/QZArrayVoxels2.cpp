/*
 * Runs the voxel array without fixed-function state: the matrices go in as uniforms and the
 * lattice comes through a vertex array. InitGL links two programs from one vertex source, and
 * ProcessOpenGL picks one of them for each frame. The inherited DrawLayers then calls back into
 * LoadPlacement for every layer, which relies on the cutToDiscs value chosen earlier in that
 * frame.
 */
#include "QZArrayVoxels2.h"

#include <string>

#include "Buffers.h"
#include "Projection.h"
#include "RasterSize.h"
#include "StartUp.h"

namespace {

// QZArrayVoxels' program in GLSL 4.10: the same sampling, colour, noise and products.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 modelview;
uniform float light;
uniform float frame;
uniform float alpha;
uniform float zCoord;
uniform float randomize;
uniform sampler2D randTexture;
uniform sampler3D inputTexture;
layout(location = 0) in vec2 lattice;
out vec4 c;
void main() {
  vec4 pos = vec4(lattice, zCoord, 1.0);
  vec2 texcoord = vec2(pos.x + 0.5, pos.y + 0.5);
  vec4 pRand = texture(randTexture, texcoord);
  c = texture(inputTexture, vec3(texcoord, frame));
  c.rgb *= light;
  c.a = alpha;
  pos += (pRand - vec4(0.5)) * randomize;
  gl_Position = projection * modelview * pos;
})";
// Joined ahead of either main, because the #version directive has to open the shader text; the
// disc variant also needs kRoundPointGlsl in between for CutToDisc.
const char* const kFragmentHeader = R"(#version 410
in vec4 c;
out vec4 fragColor;
)";
const char* const kSquareFragmentMain = R"(
void main() { fragColor = c; })";
const char* const kDiscFragmentMain = R"(
void main() {
  CutToDisc();
  fragColor = c;
})";

}  // namespace

FFResult QZArrayVoxels2::InitGL(const FFGLViewportStruct*) {
  // The lattice buffer and noise bytes come first: the vertex array below refers to the buffer,
  // and CreateNoise writes into the bytes.
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create() || !CreateLatticeAndRecords()) return FF_FAIL;
  const std::string squareSource = std::string(kFragmentHeader) + kSquareFragmentMain;
  const std::string discSource = std::string(kFragmentHeader) + kRoundPointGlsl + kDiscFragmentMain;
  if (!BuildProgram(program, kVertexSource, squareSource.c_str()) ||
      !BuildProgram(discProgram, kVertexSource, discSource.c_str()))
    return FF_FAIL;

  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, pointLattice);
  // Stores the currently bound buffer in the vertex array, so pointLattice must be bound here;
  // attribute 0 matches the shader's layout location.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(voxels::LatticePoint), nullptr);
  glEnableVertexAttribArray(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // GL_CLAMP of the 1.5 form is gone; with nearest filtering it samples as GL_CLAMP_TO_EDGE.
  if (!core.CreateHistory(history, 256, 256, snapshot::kHistorySlots, GL_NEAREST, GL_CLAMP_TO_EDGE)) return FF_FAIL;
  CreateNoise();
  return FF_SUCCESS;
}

FFResult QZArrayVoxels2::DeInitGL() {
  discProgram.shader.FreeGLResources();
  // The id is still 0 if InitGL failed before creating the array, and zeroing it afterwards keeps
  // a repeated call from deleting it twice.
  if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
  vertexArray = 0;
  return QZArrayVoxels::DeInitGL();
}

FFResult QZArrayVoxels2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  CoreVideoPass pass(core, *frame, {&history, Capture::kQuad, &multisample, smoothEdges && RoundPoints()});
  PrepareFrame(NearPlane(fov));

  // Multisampled, the 1.5 form's smoothed points come out as squares with smoothed edges.
  cutToDiscs = RoundPoints() && !pass.Multisampled();
  if (!RoundPoints()) pass.FastSquarePoints();
  Program& drawing = cutToDiscs ? discProgram : program;
  drawing.shader.BindShader();
  // Set once per frame, after BindShader because glUniform calls write to the bound program; the
  // modelview changes with each layer.
  glUniformMatrix4fv(drawing.projection, 1, GL_FALSE, ProjectionMatrix(fov).Floats().data());
  // Units 0 and 1 are the ones BuildProgram assigned to inputTexture and randTexture.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, randomTexture.name);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vertexArray);
  DrawLayers(drawing);

  // Comes after drawing, because the layers and the slot lookup count back from this frame's write
  // index.
  AdvanceHistory();
  return FF_SUCCESS;
}

void QZArrayVoxels2::LoadPlacement(const Program& drawing, const snapshot::SlotSnapshot& r) {
  Matrix4 modelview;
  snapshot::LoadPlacement(modelview, r);
  glUniformMatrix4fv(drawing.modelview, 1, GL_FALSE, modelview.Floats().data());
  // ApplySnapshot has already set the record's plain size, so this later call replaces it.
  SetPointSize(CorePointSize(r.pointSize, RoundPoints(), cutToDiscs));
}
