/*
 * Supplies the core-profile plumbing for effects that draw from a frame history. CorePass owns the
 * objects that copy the host's texture into the history's current slice, by a shader quad or a
 * blit. CoreVideoPass brackets one frame: its constructor saves the viewport, captures and
 * optionally redirects drawing to a smoothing target, and its destructor resets the state and
 * resolves that target. CoreQuads replaces GL_QUADS with indexed triangles; its Begin and End
 * enclose the caller's attribute set-up.
 */
#include "CorePass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "StartUp.h"

namespace {

// The fixed-function capture quad: (0, 0)–(width, height) of the slice shows
// (0, 0)–extent of the host's texture.
const char* const kCaptureVertex = R"(#version 410
uniform vec2 extent;
out vec2 texCoord;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  texCoord = corner * extent;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";
const char* const kCaptureFragment = R"(#version 410
uniform sampler2D inputTexture;
in vec2 texCoord;
out vec4 fragColor;
void main() { fragColor = texture(inputTexture, texCoord); })";

}  // namespace

bool CorePass::Create() {
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  compatibility = !(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  // The capture quad is made from gl_VertexID alone, but the core profile refuses to draw without
  // a vertex array bound, so an empty one is kept.
  glGenVertexArrays(1, &emptyVertexArray);
  glGenFramebuffers(1, &readFramebuffer);
  // GL_CLAMP of the 1.5 quad: linear filtering at the picture's edge meets the
  // black border, as GL_CLAMP_TO_BORDER does in the core profile.
  glGenSamplers(1, &inputSampler);
  glSamplerParameteri(inputSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(inputSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(inputSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glSamplerParameteri(inputSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  return SetUpShader(extensions, captureShader,
                     {kCaptureVertex, kCaptureFragment, nullptr, nullptr,
                      {{"inputTexture", &inputTextureLocation, 0}, {"extent", &extentLocation}}});
}

CorePass::~CorePass() {
  captureShader.FreeGLResources();
  if (emptyVertexArray) glDeleteVertexArrays(1, &emptyVertexArray);
  if (inputSampler) glDeleteSamplers(1, &inputSampler);
  if (readFramebuffer) glDeleteFramebuffers(1, &readFramebuffer);
}

bool CorePass::CreateHistory(FrameHistory& history, int width, int height, int depth, GLint filter, GLint wrapST) {
  GenerateNames(history);
  return ShapeHistory(history, width, height, depth, filter, wrapST);
}

void CorePass::GenerateNames(FrameHistory& history) {
  history.api = FramebufferApi::kCore;
  glGenFramebuffers(1, &history.framebuffer);
  glGenTextures(1, &history.texture);
}

bool CorePass::ShapeHistory(FrameHistory& history, int width, int height, int depth, GLint filter, GLint wrapST) {
  // GL_CLAMP does not exist in the core profile, so it becomes the border mode; other wrap modes
  // pass through.
  return history.AllocateImage(width, height, depth, filter, wrapST == GL_CLAMP ? GL_CLAMP_TO_BORDER : wrapST);
}

// Leaves the history's framebuffer and viewport in force; the CoreVideoPass constructor puts the
// host's back.
void CorePass::Capture(FrameHistory& history, const FFGLTextureStruct& input) {
  glBindFramebuffer(GL_FRAMEBUFFER, history.framebuffer);
  glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, history.texture, 0, history.writeIndex);
  glViewport(0, 0, history.width, history.height);
  captureShader.BindShader();
  const TexExtent extent = TexCoordExtent(input);
  glUniform2f(extentLocation, static_cast<float>(extent.s), static_cast<float>(extent.t));
  glBindVertexArray(emptyVertexArray);
  glBindTexture(GL_TEXTURE_2D, input.Handle);
  // A bound sampler overrides the texture's own filter and wrap settings, so the host's texture is
  // not altered. It is unbound after the draw, or it would also override the history texture later
  // bound on unit 0.
  glBindSampler(0, inputSampler);
  // Vertices 0 to 3 give corners (0,0), (1,0), (0,1) and (1,1), which the shader maps to −1..1,
  // filling the slice.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  captureShader.UnbindShader();
}

void CorePass::Blit(FrameHistory& history, const FFGLTextureStruct& input) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.Handle, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, history.framebuffer);
  glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, history.texture, 0, history.writeIndex);
  glBlitFramebuffer(0, 0, input.Width, input.Height, 0, 0, history.width, history.height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  // Detached so that readFramebuffer keeps no hold on a texture the host owns.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

CoreVideoPass::CoreVideoPass(CorePass& core, const ProcessOpenGLStruct& frame, const PassSetup& setup)
    : hostFramebuffer(frame.HostFBO), pointSprites(core.compatibility) {
  // Read before the capture, which sets a viewport of the history's size.
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The core profile draws every point as a sprite; a compatibility context
  // does so only with point sprites on, and otherwise places a point's pixels
  // around its rounded centre: on, the forms draw the same points in either.
  if (pointSprites) glEnable(GL_POINT_SPRITE);
  if (setup.history) {
    if (setup.capture == Capture::kBlit)
      core.Blit(*setup.history, *frame.inputTextures[0]);
    else
      core.Capture(*setup.history, *frame.inputTextures[0]);
    // GL_FRAMEBUFFER sets both the read and the draw binding, which Blit had pointed at different
    // framebuffers.
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  // Begun after the capture, which binds framebuffers of its own.
  if (setup.target && setup.smoothEdges) {
    target = setup.target;
    target->EnsureSize(viewport[2], viewport[3], FramebufferApi::kCore);
    target->BeginRender();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

// Returns the state to GL's defaults, not to saved values; only the framebuffer and viewport go
// back to what the host had.
CoreVideoPass::~CoreVideoPass() {
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Unit 0 comes last so that it stays active: Capture binds the input without choosing a unit.
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_CULL_FACE);
  glDisable(GL_PROGRAM_POINT_SIZE);
  glPointSize(1.0f);
  glEnable(GL_MULTISAMPLE);
  if (pointSprites) glDisable(GL_POINT_SPRITE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (target) target->ResolveInto(hostFramebuffer, viewport[0], viewport[1]);
  glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Applies only in a compatibility context drawing straight to the host's framebuffer. The viewport
// origin moves down and left by 1/256 pixel, so a viewport at 0 starts at −0.00390625; glViewport
// takes whole numbers, hence the indexed call. The destructor restores the whole-number viewport.
void CoreVideoPass::FastSquarePoints() {
  if (!pointSprites || target || !glViewportIndexedf) return;
  constexpr float kSubpixel = 1.0f / 256;
  glDisable(GL_POINT_SPRITE);
  glViewportIndexedf(0, viewport[0] - kSubpixel, viewport[1] - kSubpixel, viewport[2], viewport[3]);
}

// Plain points take whole sizes of at least 1: 0.3 becomes 1 and 2.5 becomes 3. Smoothed sizes
// pass unchanged, and a disc is never smaller than 2.
float CorePointSize(float size, bool smoothed, bool disc) {
  if (disc) return std::max(size, 2.0f);
  return smoothed ? size : std::max(std::round(size), 1.0f);
}

void QuadTriangleIndices(int quadCount, GLuint* indices) {
  for (GLuint q = 0; q < static_cast<GLuint>(quadCount); ++q) {
    const GLuint v = 4 * q;
    // Both triangles share the diagonal from the first to the third corner and keep the quad's
    // winding: quad 1 gives 4, 5, 6 and 4, 6, 7.
    const GLuint quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
    for (int i = 0; i < 6; ++i) indices[6 * q + i] = quad[i];
  }
}

bool CoreQuads::Begin(int quadCount) {
  // Allocated before any GL name is made, so a failure leaves nothing to delete. 5000 quads need
  // 30,000 indices.
  std::unique_ptr<GLuint[]> indices(new (std::nothrow) GLuint[6 * static_cast<size_t>(quadCount)]);
  if (!indices) return false;
  QuadTriangleIndices(quadCount, indices.get());
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &indexBuffer);
  // The index buffer binding belongs to the vertex array, so binding it here lets Draw bind the
  // array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, 6 * static_cast<GLsizeiptr>(quadCount) * sizeof(GLuint), indices.get(),
               GL_STATIC_DRAW);
  return true;
}

void CoreQuads::End() {
  // The vertex array is released first; the array-buffer binding is not part of it, so clearing
  // that leaves the recorded pointers intact.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Uniforms go to the program in use, so the effect's shader must be bound before this call.
void CoreQuads::SetMatrices(const Matrix4& projection, const Matrix4& modelview) const {
  glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.Floats().data());
  glUniformMatrix4fv(modelviewLocation, 1, GL_FALSE, modelview.Floats().data());
}

void CoreQuads::Draw(int quadCount) const {
  glBindVertexArray(vertexArray);
  // The null pointer is offset 0 in the vertex array's index buffer. The array stays bound until
  // the pass ends.
  glDrawElements(GL_TRIANGLES, 6 * quadCount, GL_UNSIGNED_INT, nullptr);
}

CoreQuads::~CoreQuads() {
  if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
  if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
}

// A disc of the point's size. The alpha stays as the program made it, as in
// the 1.5 forms' smoothed points here (Mesa's only choose which pixels are drawn).
const char* const kRoundPointGlsl = R"(
void CutToDisc() {
  vec2 p = 2.0 * gl_PointCoord - 1.0;
  if (dot(p, p) > 1.0) discard;
}
)";
