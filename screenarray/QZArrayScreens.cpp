/*
 * Draws a block of up to 50 by 50 by 50 textured screens, each showing a frame from a 3D texture
 * that holds the recent input. Parameter changes only store values, mark the delay table stale or
 * redraw the random offsets. Each frame then sets the projection and modelview, binds the shader,
 * refreshes the delays if stale, rewrites the vertex buffer and draws everything in one call. The
 * delay table and the history's write slot together choose the slice a screen samples, so the slot
 * moves on only after the draw.
 */
#include "QZArrayScreens.h"

#include "Buffers.h"
#include "GridRotation.h"
#include "Parameters.h"
#include "Projection.h"
#include "StartUp.h"
#include "VideoPass.h"

namespace {

// The vertex stage adds the oriented corner (gl_Vertex) to the centre turned
// about the grid centre (gl_Color) and fades the opacity with the centre's depth.
// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexShader =
    R"(attribute float frameAttr;)"
    R"(uniform mat4 rotate;)"
    R"(uniform float frontDepth;)"
    R"(uniform float backDepth;)"
    R"(varying float brtm;)"
    R"(varying float frame;)"
    R"(uniform float brt;)"
    R"(uniform float brtFade;)"
    R"(void main(){)"
    R"(  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex + rotate * gl_Color);)"
    R"(  gl_TexCoord[1] = gl_MultiTexCoord0;)"
    R"(  if ((backDepth != frontDepth) && (brtFade > 0.0)){)"
    R"(    float zNorm = (gl_Color[2] - frontDepth)/(backDepth - frontDepth);)"
    R"(    float depth = pow(pow(2.0, brtFade*10.0), -(zNorm+0.01)*2.0)+0.05;)"
    R"(    brtm = brt*depth;)"
    R"(    brtm = min(1.0, brtm);)"
    R"(  } else {)"
    R"(    brtm = brt;)"
    R"(  })"
    "\t" R"( frame = frameAttr;)"
    R"(})";
// The third texture coordinate picks the moment in the history, and only alpha is scaled by the
// brightness. The adjacent literals join without newlines, so a // comment inside the program
// would swallow everything after it.
const char* const kFragmentShader =
    R"(uniform sampler3D inputTexture;)"
    R"(varying float brtm;)"
    R"(varying float frame;)"
    R"(void main() {)"
    R"(   vec3 texCoord = vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, frame);)"
    "\t" R"(  vec4 c = texture3D(inputTexture, texCoord);)"
    "\t" R"(  c.a = c.a * brtm;)"
    R"(   gl_FragColor = c;)"
    R"(})";

constexpr int kCountRange = screenarray::kMaxScreensPerAxis - 1;  // counts 1..50

}  // namespace

QZArrayScreens::QZArrayScreens() {
  // 63 is 0.5 · 127 = 63.5 without its fraction, matching the default declared for "Delay value".
  delayPattern.delayValue = 63;
  // Marks(delaysDirty) belongs on exactly those parameters that ComputeDelays reads: the three
  // counts and the delay mode, value and order. Another parameter feeding the delay pattern needs
  // the same mark, or the table keeps its old entries.
  DeclareParameters({
      Float(kSize, "Size", 0.25f, grid.size),
      Float(kRatio, "Ratio", 0.5f, grid.ratio),
      Count(kCountX, "Count by X", 0.09f, grid.countX, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Count(kCountY, "Count by Y", 0.09f, grid.countY, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Count(kCountZ, "Count by Z", 0.09f, grid.countZ, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Scaled(kIntervalX, "Interval by X", 0.05f, grid.intervalX, 100.0),
      Scaled(kIntervalY, "Interval by Y", 0.05f, grid.intervalY, 100.0),
      Scaled(kIntervalZ, "Interval by Z", 0.0f, grid.intervalZ, 100.0),
      Float(kPositionX, "Position by X", 0.5f, grid.positionX),
      Float(kPositionY, "Position by Y", 0.5f, grid.positionY),
      Float(kPositionZ, "Position by Z", 0.0f, grid.positionZ),
      Float(kRotateScreenX, "RotateScreen X", 0.5f, rotateScreenX),
      Float(kRotateScreenY, "RotateScreen Y", 0.5f, rotateScreenY),
      Float(kRotateScreenZ, "RotateScreen Z", 0.5f, rotateScreenZ),
      Float(kBlendMode, "Blend mode", 0.0f, blendMode),
      Float(kTransparent, "Transparent", 1.0f, transparent),
      Float(kFadeSpeed, "Fade speed", 0.0f, fadeSpeed),
      Float(kFov, "Fov", 0.5f, fov),
      Mode(kDelayMode, "Delay mode", 0.0f, delayPattern.mode, arraygrid::kDelayModeNames, arraygrid::kDelayModeCount)
          .Marks(delaysDirty),
      Count(kDelayValue, "Delay value", 0.5f, delayPattern.delayValue, 127, 0).Marks(delaysDirty),
      // "Order revers" is spelt as hosts and saved presets match it: kept exactly on purpose.
      Switch(kOrderReverse, "Order revers", false, delayPattern.reverse).Marks(delaysDirty),
      Switch(kAutosize, "Autosize", true, grid.autosize),
      Float(kRandomize, "Randomize", 0.0f, randomize),
      Count(kRandomSample, "Random sample", 0.0f, seed, 32767, 0),
      Float(kRotateX, "Rotate X", 0.5f, rotateX),
      Float(kRotateY, "Rotate Y", 0.5f, rotateY),
      Float(kRotateZ, "Rotate Z", 0.5f, rotateZ),
      Switch(kSmoothEdges, "Smooth edges", false, smoothEdges),
  });
}

void QZArrayScreens::ParameterChanged(FFUInt32 index) {
  if (index == kDelayMode && delayPattern.mode == 0)
    history.writeIndex = 0;  // without delays every frame goes to slot 0
  // The offsets are redrawn only when their amount or seed changes, so the scattered screens hold
  // still from frame to frame.
  if (index == kRandomize || index == kRandomSample) RegenerateOffsets();
}

void QZArrayScreens::RegenerateOffsets() {
  screenarray::FillRandomOffsets(randomize, seed, randomOffsets, screenarray::kOffsetCount);
}

FFResult QZArrayScreens::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;

  // Allocated once at full capacity; later frames only map it and overwrite the contents.
  CreateBuffer(vertexBuffer, GL_ARRAY_BUFFER, screenarray::kVertexBufferBytes);

  if (!SetUpShader(extensions, shader,
                   {kVertexShader, kFragmentShader, "frameAttr", &frameAttrLocation,
                    {{"inputTexture", &inputTextureLocation, 0},
                     {"brt", &brtLocation},
                     {"brtFade", &brtFadeLocation},
                     {"frontDepth", &frontDepthLocation},
                     {"backDepth", &backDepthLocation},
                     {"rotate", &rotateLocation}}}))
    return FF_FAIL;
  const bool created =
      history.CreateHistory(kHistoryWidth, kHistoryHeight, kHistoryDepth, GL_LINEAR, GL_MIRRORED_REPEAT);
  return created ? FF_SUCCESS : FF_FAIL;
}

FFResult QZArrayScreens::DeInitGL() {
  shader.FreeGLResources();
  DeleteBuffer(vertexBuffer);
  return FF_SUCCESS;
}

FFResult QZArrayScreens::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  // Both sides are converted before dividing, since integers would turn 1280/720 into 1 instead of
  // 1.78. Projection and layout both use this value, so it is set ahead of them.
  grid.aspect = static_cast<float>(input.Width) / static_cast<float>(input.Height);
  // A named local, so it lives until the function returns and spans the draw and the slot advance.
  VideoPass pass(*frame, {&history, Capture::kQuad, &multisample, smoothEdges, Flush::kNone});

  const double nearPlane = SetProjectionAspect(fov, grid.aspect);
  GlMatrix modelview(GL_MODELVIEW);
  ApplyModelview(modelview);
  // Must come before PrepareScreens, because glUniform calls act on the program currently bound.
  shader.BindShader();
  PrepareScreens(nearPlane);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  const GLsizei stride = sizeof(screenarray::ScreenVertex);
  // The pointer calls below record the buffer bound at this moment and take byte offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glVertexPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(screenarray::ScreenVertex, x)));
  glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(offsetof(screenarray::ScreenVertex, s)));
  // With three components given, GL fills the fourth of gl_Color with 1, so a translation in the
  // rotate matrix takes effect on the centre.
  glColorPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(screenarray::ScreenVertex, cx)));
  glVertexAttribPointer(frameAttrLocation, 1, GL_FLOAT, GL_FALSE, stride,
                        BufferOffset(offsetof(screenarray::ScreenVertex, r)));
  glEnableVertexAttribArray(frameAttrLocation);
  // Four vertices per screen: 5 by 5 by 1 screens make 100, the full 50 by 50 by 50 block 500,000.
  glDrawArrays(GL_QUADS, 0, 4 * grid.countX * grid.countY * grid.countZ);

  // Advancing earlier would shift every delay, as BuildScreenQuads reads the write index for this
  // frame. In mode 0 the index stays at the 0 set by ParameterChanged.
  if (delayPattern.mode != 0) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}

void QZArrayScreens::PrepareScreens(double nearPlane) {
  glEnable(GL_BLEND);
  SetBlendMode();
  glUniform1f(brtLocation, transparent);
  // At 0 the shader skips the depth fade. At 0.1 with full opacity, the nearest centres come to
  // 1.04, capped at 1, and the farthest to about 0.30.
  glUniform1f(brtFadeLocation, fadeSpeed);
  // Several changes between two frames cost one refill, which has to precede BuildScreenQuads, the
  // reader of the table.
  if (delaysDirty) ComputeDelays();
  BuildScreenQuads(nearPlane);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
}

// Additive below 0.33, per-channel maximum below 0.66 (the factors play no
// part there), ordinary transparency above.
void QZArrayScreens::SetBlendMode() const {
  // Every branch sets both equation and factors, so GL_MAX from an earlier mode cannot linger.
  // Exactly 0.33 selects the maximum and exactly 0.66 transparency.
  if (blendMode < 0.33f) {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else if (blendMode < 0.66f) {
    // Since the factors are ignored, opacity and fade change only the alpha channel here, not the
    // colours.
    glBlendEquation(GL_MAX);
    glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  } else {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

// The orientation every screen shares; the size is in the corners, so no scale.
template <class M>
void QZArrayScreens::ApplyModelview(M& m) const {
  m.LoadIdentity();
  m.Rotate(RotationDegrees(rotateScreenX), 1, 0, 0);
  m.Rotate(RotationDegrees(rotateScreenY), 0, 1, 0);
  m.Rotate(RotationDegrees(rotateScreenZ), 0, 0, 1);
}
// The template's body is visible only in this file, so a matrix type used from another one needs
// its instantiation here to link.
template void QZArrayScreens::ApplyModelview(GlMatrix&) const;
template void QZArrayScreens::ApplyModelview(Matrix4&) const;

void QZArrayScreens::ComputeDelays() {
  // Entry (x, y, z) at x·2500 + y·50 + z; fractions are drawn in every mode.
  arraygrid::DelayPattern& p = delayPattern;
  p.countX = grid.countX, p.countY = grid.countY, p.countZ = grid.countZ;
  p.depth = history.depth, p.halfSlice = history.halfSlice;
  // The strides follow the largest counts, not the current ones, so an entry's place never depends
  // on the grid: (1, 2, 3) is at 2500 + 100 + 3 = 2603.
  p.strideX = screenarray::kDelayStrideX, p.strideY = screenarray::kDelayStrideY, p.strideZ = 1;
  p.fractionCount = screenarray::kMaxScreensPerAxis, p.fractionsInEveryMode = true;
  arraygrid::FillDelayTable(p, delays);
  delaysDirty = false;
}

void QZArrayScreens::BuildScreenQuads(double nearPlane) {
  grid.nearPlane = nearPlane;
  // Reads the aspect and near plane from grid, so both must be stored first.
  const screenarray::ScreenLayout layout = screenarray::LayOutScreens(grid);
  float rotate[16];
  arraygrid::GridRotation(layout.centreX, layout.centreY, layout.centreZ, rotateX, rotateY, rotateZ, rotate);
  glUniformMatrix4fv(rotateLocation, 1, GL_FALSE, rotate);
  // The shader divides by the difference of these two depths, and skips the fade when they are
  // equal, as with a single layer.
  glUniform1f(frontDepthLocation, layout.frontDepth);
  glUniform1f(backDepthLocation, layout.backDepth);

  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!mapped) return;  // the previous frame's vertices are drawn again
  // The write slot as a fraction of the history's depth, the unit of the r texture coordinate:
  // slot 16 of 64 gives 0.25.
  const float writeOffset = static_cast<float>(history.writeIndex) / static_cast<float>(history.depth);
  // A null pointer stands for no scatter. The mapping is write-only, so the writer must not read
  // back through it.
  screenarray::WriteScreenQuads(layout, delays, writeOffset, randomize > 0.0f ? randomOffsets : nullptr,
                   static_cast<screenarray::ScreenVertex*>(mapped));
  // The buffer has to be unmapped before glDrawArrays may source vertices from it.
  glUnmapBuffer(GL_ARRAY_BUFFER);
}
