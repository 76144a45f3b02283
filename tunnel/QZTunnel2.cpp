/*
 * Draws the tunnel with GLSL 4.10 shaders that take their matrices as uniforms. InitGL builds the
 * program, the vertex layout and the history; each frame then captures the input, refreshes the
 * delay table if dirty, rewrites the vertex buffer and draws it. The history's write index moves
 * on only after that, because the ring vertices are computed from it.
 */
#include "QZTunnel2.h"

#include "Buffers.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

// QZTunnel's program in GLSL 4.10: the same products, the history sampled at
// the quad's texture coordinates and its delay.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 modelview;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in float frame;
out vec3 historyCoord;
void main() {
  historyCoord = vec3(texCoord, frame);
  gl_Position = projection * (modelview * vec4(position, 1.0));
})";
const char* const kFragmentSource = R"(#version 410
uniform sampler3D inputTexture;
in vec3 historyCoord;
out vec4 fragColor;
void main() { fragColor = texture(inputTexture, historyCoord); })";

// The largest tunnel has 100 · 30 = 3000 quads, which at 4 vertices of 24 bytes each fill
// kVertexBufferBytes exactly.
constexpr int kMaxQuads = tunnel::kMaxRings * tunnel::kMaxSegments;

}  // namespace

FFResult QZTunnel2::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create()) return FF_FAIL;
  if (!SetUpShader(extensions, shader,
                   {kVertexSource, kFragmentSource, nullptr, nullptr,
                    {{"inputTexture", &inputTextureLocation, 0},
                     {"projection", &quads.projectionLocation},
                     {"modelview", &quads.modelviewLocation}}}))
    return FF_FAIL;

  if (!quads.Begin(kMaxQuads)) return FF_FAIL;
  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  // Sized once for the largest tunnel, as BuildRings maps the buffer without resizing it when the
  // counts change.
  glBufferData(GL_ARRAY_BUFFER, tunnel::kVertexBufferBytes, nullptr, GL_STREAM_DRAW);
  // Offsets 0, 12 and 20 follow the order in which PutVertex stores its floats, and each pointer
  // call refers to the buffer bound above.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, tunnel::kVertexBytes, BufferOffset(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, tunnel::kVertexBytes, BufferOffset(12));
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, tunnel::kVertexBytes, BufferOffset(20));
  for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
  quads.End();

  if (!core.CreateHistory(history, 512, 256, 128, GL_LINEAR, 0)) return FF_FAIL;
  // The table is built from history.halfSlice, so it is recomputed once the history exists.
  delaysDirty = true;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  if (maxSamples >= 1) multisample.SetSamples(maxSamples);
  return FF_SUCCESS;
}

FFResult QZTunnel2::DeInitGL() {
  shader.FreeGLResources();
  DeleteBuffer(vertexBuffer);
  return FF_SUCCESS;
}

FFResult QZTunnel2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  CoreVideoPass pass(core, *frame, {&history, Capture::kQuad, &multisample, smoothEdges});
  ComputeDelays();
  BuildRings();

  Matrix4 modelview;
  ApplyModelview(modelview);
  glEnable(GL_DEPTH_TEST);
  shader.BindShader();
  quads.SetMatrices(ProjectionMatrix(fov), modelview);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  // The wrap mode shows when the image coordinates run past 0..1, as they can when a copy does not
  // span a whole number of quads.
  const GLint wrap = rings.mirrorMode ? GL_MIRRORED_REPEAT : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
  quads.Draw(rings.ringCount * rings.segmentCount);

  if (delaySettings.mode != tunnel::kOff) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
