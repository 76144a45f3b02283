#include "QZArrayBoxes2.h"

#include "Buffers.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

// QZArrayBoxes' program in GLSL 4.10: the corner through the modelview plus
// the box centre turned about the grid centre (both with w = 1, as there),
// then the projection.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 modelview;
uniform mat4 rotate;
layout(location = 0) in vec3 corner;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 aPosition;
out vec3 historyCoord;
void main() {
  historyCoord = vec3(texCoord, aPosition.w);
  gl_Position = projection * (modelview * vec4(corner, 1.0) + rotate * vec4(aPosition.xyz, 1.0));
})";

// The history texel as the 1.5 form samples it with GL_CLAMP, which the core
// profile lacks: coordinates clamped to 0..1, then GL_CLAMP_TO_BORDER. It
// matters with "Smooth edges", where a multisampled pixel centre outside a thin
// face extrapolates its coordinates beyond the picture and linear filtering
// then takes half its texel from the border.
const char* const kFragmentSource = R"(#version 410
uniform sampler3D inputTexture;
in vec3 historyCoord;
out vec4 fragColor;
void main() { fragColor = texture(inputTexture, vec3(clamp(historyCoord.st, 0.0, 1.0), historyCoord.p)); })";

constexpr int kMaxQuads = boxarray::kMaxBoxes * boxarray::kBoxVertices / 4;

}  // namespace

FFResult QZArrayBoxes2::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create()) return FF_FAIL;
  if (!SetUpShader(extensions, shader,
                   {kVertexSource, kFragmentSource, nullptr, nullptr,
                    {{"inputTexture", &inputTextureLocation, 0},
                     {"rotate", &rotateLocation},
                     {"projection", &quads.projectionLocation},
                     {"modelview", &quads.modelviewLocation}}}))
    return FF_FAIL;
  if (!CreateBoxBuffers()) return FF_FAIL;

  if (!quads.Begin(kMaxQuads)) return FF_FAIL;
  glBindBuffer(GL_ARRAY_BUFFER, templateBuffer);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(boxarray::TemplateVertex),
                        BufferOffset(offsetof(boxarray::TemplateVertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(boxarray::TemplateVertex),
                        BufferOffset(offsetof(boxarray::TemplateVertex, s)));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(boxarray::InstanceVertex), BufferOffset(0));
  for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
  quads.End();

  return core.CreateHistory(history, kHistoryWidth, kHistoryHeight, kHistoryDepth, GL_NEAREST, GL_CLAMP) ? FF_SUCCESS
                                                                                                          : FF_FAIL;
}

FFResult QZArrayBoxes2::DeInitGL() {
  shader.FreeGLResources();
  ReleaseBoxBuffers();
  return FF_SUCCESS;
}

FFResult QZArrayBoxes2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  grid.aspect = static_cast<float>(static_cast<double>(input.Width) / input.Height);
  CoreVideoPass pass(core, *frame, {&history, Capture::kBlit, &multisample, smoothEdges});

  grid.nearPlane = static_cast<float>(NearPlane(fov));
  Matrix4 modelview;
  ApplyModelview(modelview);
  if (!onlyFront) glEnable(GL_CULL_FACE);  // back faces; a lone front quad stays visible from behind
  glEnable(GL_DEPTH_TEST);
  shader.BindShader();
  quads.SetMatrices(ProjectionMatrixAspect(fov, grid.aspect), modelview);
  UpdateBoxes();
  BindHistory();
  quads.Draw(VertexCount() / 4);

  if (delayPattern.mode != 0) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
