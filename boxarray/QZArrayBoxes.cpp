/*
 * Draws the grid of boxes in one call from two parallel vertex buffers, one with box corners and
 * one with box centres and history coordinates. Parameter changes only raise dirty flags; the next
 * ProcessOpenGL captures the input, sets aspect and near plane, binds the shader and then lets
 * UpdateBoxes refresh the buffers. The delay table stays fixed between parameter changes, while
 * the history's write index, added as an offset each frame, moves all boxes on together. That
 * index advances only after the draw.
 */
#include "QZArrayBoxes.h"

#include <new>

#include "Buffers.h"
#include "GridRotation.h"
#include "Parameters.h"
#include "Projection.h"
#include "StartUp.h"
#include "VideoPass.h"

namespace {

constexpr int kCountRange = boxarray::kMaxBoxesPerAxis - 1;  // counts 1..40
constexpr int kRandomFractions = 40;

// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexShader =
    R"(attribute vec4 aPosition;)"
    R"(uniform mat4 rotate;)"
    R"(varying float frame;)"
    R"(void main(){)"
    R"(  vec4 pos = aPosition;)"
    R"(  frame = pos.w;)"
    R"(  pos.w = 1.0;)"
    R"(  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex + rotate*pos);)"
    R"(  gl_TexCoord[1] = gl_MultiTexCoord0;)"
    R"(})";
const char* const kFragmentShader =
    R"(uniform sampler3D inputTexture;)"
    R"(varying float frame;)"
    R"(void main() {)"
    R"(   vec3 texCoord = vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, frame);)"
    "\t" R"(vec4 c = texture3D(inputTexture, texCoord);)"
    R"(   gl_FragColor = c;)"
    R"(})";

}  // namespace

QZArrayBoxes::QZArrayBoxes() {
  delayPattern.delayValue = 63;
  // A count row maps 0..1 onto kCountRange steps above 1. Count by Y at 0.12 gives 0.12 · 39 + 1 =
  // 5.68, in line with the 5 that grid starts with; likewise 0.5 · 127 = 63.5 against the delay
  // value 63 above.
  DeclareParameters({
      Float(kSize, "Size", 0.5f, grid.size),
      Float(kRatio, "Ratio", 0.5f, grid.ratio),
      Count(kCountX, "Count by X", 0.1f, grid.countX, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Count(kCountY, "Count by Y", 0.12f, grid.countY, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Count(kCountZ, "Count by Z", 0.1f, grid.countZ, kCountRange, 1).Marks(delaysDirty).ShowsCount(),
      Scaled(kIntervalX, "Interval by X", 0.12f, grid.intervalX, 100.0),
      Scaled(kIntervalY, "Interval by Y", 0.12f, grid.intervalY, 100.0),
      Scaled(kIntervalZ, "Interval by Z", 0.12f, grid.intervalZ, 100.0),
      Float(kPositionX, "Position by X", 0.5f, grid.positionX),
      Float(kPositionY, "Position by Y", 0.5f, grid.positionY),
      Float(kPositionZ, "Position by Z", 0.0f, grid.positionZ),
      Float(kCubeRotateX, "RotateCube X", 0.5f, cubeRotateX),
      Float(kCubeRotateY, "RotateCube Y", 0.5f, cubeRotateY),
      // "RotateCibe Z" is spelt as hosts and saved presets match it: kept exactly on purpose.
      Float(kCubeRotateZ, "RotateCibe Z", 0.5f, cubeRotateZ),
      Switch(kOnlyFront, "Only front", false, onlyFront).Marks(templateDirty),
      Switch(kFlipBack, "Flip back", false, flipBack).Marks(templateDirty),
      Switch(kFrontShift, "Front shift", false, frontShift),
      Float(kFov, "Fov", 0.5f, fov),
      Mode(kDelayMode, "Delay mode", 0.0f, delayPattern.mode, arraygrid::kDelayModeNames, arraygrid::kDelayModeCount)
          .Marks(delaysDirty),
      Count(kDelayValue, "Delay value", 0.5f, delayPattern.delayValue, 127, 0).Marks(delaysDirty),
      // "Order revers" is spelt as hosts and saved presets match it: kept exactly on purpose.
      Switch(kOrderReverse, "Order revers", false, delayPattern.reverse).Marks(delaysDirty),
      Float(kRotateX, "Rotate X", 0.5f, rotateX),
      Float(kRotateY, "Rotate Y", 0.5f, rotateY),
      Float(kRotateZ, "Rotate Z", 0.5f, rotateZ),
      Switch(kSmoothEdges, "Smooth edges", false, smoothEdges),
  });
}

void QZArrayBoxes::ParameterChanged(FFUInt32 index) {
  // The test reads the mode already stored. ProcessOpenGL does not advance the index in mode 0, so
  // this one reset holds until another mode is chosen.
  if (index == kDelayMode && delayPattern.mode == 0) history.writeIndex = 0;  // "Off" captures into and shows slot 0
}

FFResult QZArrayBoxes::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
  if (!SetUpShader(extensions, shader,
                   {kVertexShader, kFragmentShader, "aPosition", &positionAttribute,
                    {{"inputTexture", &inputTextureLocation, 0}, {"rotate", &rotateLocation}}}))
    return FF_FAIL;
  if (!CreateBoxBuffers()) return FF_FAIL;
  return history.CreateHistory(kHistoryWidth, kHistoryHeight, kHistoryDepth, GL_NEAREST, GL_CLAMP, true) ? FF_SUCCESS
                                                                                                         : FF_FAIL;
}

FFResult QZArrayBoxes::DeInitGL() {
  // Waits until the GL has finished all issued commands before the objects they use are deleted.
  glFinish();
  shader.FreeGLResources();
  ReleaseBoxBuffers();
  return FF_SUCCESS;
}

bool QZArrayBoxes::CreateBoxBuffers() {
  CreateBuffer(templateBuffer, GL_ARRAY_BUFFER, 0);  // sized by BuildBoxTemplate
  CreateBuffer(instanceBuffer, GL_ARRAY_BUFFER, boxarray::kInstanceBytes);
  // With nothrow a failed allocation yields null, which InitGL reports as FF_FAIL instead of
  // letting an exception escape.
  templateStaging.reset(new (std::nothrow) boxarray::TemplateVertex[boxarray::kBoxVertices * boxarray::kMaxBoxes]);
  if (!templateStaging) return false;
  // The table is left for the first frame because ComputeDelays reads the history's depth and half
  // slice, and InitGL creates the history after this call.
  delaysDirty = true;
  BuildBoxTemplate();
  return true;
}

void QZArrayBoxes::ReleaseBoxBuffers() {
  templateStaging.reset();
  DeleteBuffer(templateBuffer);
  DeleteBuffer(instanceBuffer);
}

// Delays come before instances, which copy them into r. The instances are rewritten even when
// nothing is dirty, since the write index and settings such as position or size raise no flag.
void QZArrayBoxes::UpdateBoxes() {
  if (templateDirty) BuildBoxTemplate();
  if (delaysDirty) ComputeDelays();
  BuildBoxInstances();
}

void QZArrayBoxes::BuildBoxTemplate() {
  // Filling for the maximum box count means a count change needs no new template. With onlyFront
  // the vertices are packed four to a box, so the data past 4 · kMaxBoxes is left over and lies
  // beyond any VertexCount().
  boxarray::WriteBoxTemplate(onlyFront, flipBack, templateStaging.get(), boxarray::kMaxBoxes);
  glBindBuffer(GL_ARRAY_BUFFER, templateBuffer);
  glBufferData(GL_ARRAY_BUFFER, boxarray::kTemplateBytes, templateStaging.get(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);  // InitGL leaves no buffer bound for the host
  templateDirty = false;
}

void QZArrayBoxes::ComputeDelays() {
  // Entry (x, y, z) at x + cX·(y + cY·z); random fractions only in the random modes.
  arraygrid::DelayPattern& p = delayPattern;
  p.countX = grid.countX, p.countY = grid.countY, p.countZ = grid.countZ;
  p.depth = history.depth, p.halfSlice = history.halfSlice;
  // These strides must agree with the index WriteBoxInstances uses. For 4 × 5 × 4 boxes they are
  // 1, 4 and 20, so box (1, 2, 3) is entry 1 + 8 + 60 = 69.
  p.strideX = 1, p.strideY = grid.countX, p.strideZ = grid.countX * grid.countY;
  p.fractionCount = kRandomFractions, p.fractionsInEveryMode = false;
  arraygrid::FillDelayTable(p, delays);
  delaysDirty = false;
}

void QZArrayBoxes::BuildBoxInstances() {
  const boxarray::BoxLayout layout = boxarray::LayOutBoxes(grid);
  float rotate[16];
  arraygrid::GridRotation(layout.centreX, layout.centreY, layout.centreZ, rotateX, rotateY, rotateZ, rotate);
  glUniformMatrix4fv(rotateLocation, 1, GL_FALSE, rotate);

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!mapped) return;  // a failed mapping keeps last frame's placement
  // In mode "Off" the write index stays 0, so r is halfSlice like every entry of the table.
  const float writeOffset = static_cast<float>(history.writeIndex) / history.depth;
  // The offset shifts every r by the same amount, so the table need not be recomputed as the
  // history moves: at write index 32 of 128 slices, each r grows by 0.25.
  boxarray::WriteBoxInstances(layout, boxarray::VerticesPerBox(onlyFront), delays, writeOffset,
                              static_cast<boxarray::InstanceVertex*>(mapped));
  // The buffer must be unmapped before glDrawArrays may read from it.
  glUnmapBuffer(GL_ARRAY_BUFFER);
}

// Holds no translation to the box's place: the vertex shader adds the centre, turned by the
// separate "rotate" matrix. RotateCube thus spins each box about its own centre, while Rotate
// moves the centres without tilting the boxes.
template <class M>
void QZArrayBoxes::ApplyModelview(M& m) const {
  m.LoadIdentity();
  const boxarray::BoxSize box = boxarray::SizeOfBox(grid.size, grid.ratio, grid.aspect);
  m.Rotate(RotationDegrees(cubeRotateX), 1, 0, 0);
  m.Rotate(RotationDegrees(cubeRotateY), 0, 1, 0);
  m.Rotate(RotationDegrees(cubeRotateZ), 0, 0, 1);
  // Scaling comes after the rotations in code and so acts on the corners before them. The shift
  // below is in unit-box terms, half the box's depth at any size.
  m.Scale(box.width, box.height, box.width);
  // The front quad alone turns about its own centre when moved into the box centre.
  if (onlyFront && frontShift) m.Translate(0, 0, -0.5f);
}
// The template body is visible only in this source file, so both matrix types are instantiated
// here; QZArrayBoxes2 links against the Matrix4 one.
template void QZArrayBoxes::ApplyModelview(GlMatrix&) const;
template void QZArrayBoxes::ApplyModelview(Matrix4&) const;

void QZArrayBoxes::BindHistory() const {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  // The filter is state of the texture object and is set anew each frame to follow the switch. On
  // a 3D texture GL_LINEAR also blends neighbouring slices unless r falls on a slice centre.
  const GLint filter = smoothEdges ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
}

FFResult QZArrayBoxes::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  // Dividing as integers would truncate: 1920 / 1080 would give 1 instead of 1.78.
  grid.aspect = static_cast<float>(static_cast<double>(input.Width) / input.Height);
  VideoPass pass(*frame, {&history, Capture::kBlit, &multisample, smoothEdges, Flush::kBeforeResolve});

  // Must precede UpdateBoxes, which hands grid to LayOutBoxes.
  grid.nearPlane = static_cast<float>(SetProjectionAspect(fov, grid.aspect));
  GlMatrix modelview(GL_MODELVIEW);
  ApplyModelview(modelview);
  if (!onlyFront) {  // a lone front quad stays visible from behind
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  // Boxes are drawn in grid order, not sorted by distance, so the depth test decides which one is
  // seen.
  glEnable(GL_DEPTH_TEST);
  // Has to come before UpdateBoxes, because glUniformMatrix4fv writes to the program in use.
  shader.BindShader();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  UpdateBoxes();

  BindHistory();
  const GLenum hint = smoothEdges ? GL_NICEST : GL_FASTEST;
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, hint);
  glHint(GL_POLYGON_SMOOTH_HINT, hint);

  // Each pointer call records the buffer bound at that moment, so the template must be bound for
  // the first two and the instance buffer for aPosition. A null pointer here means offset 0 in
  // that buffer.
  glBindBuffer(GL_ARRAY_BUFFER, templateBuffer);
  glVertexPointer(3, GL_FLOAT, sizeof(boxarray::TemplateVertex), nullptr);
  glTexCoordPointer(2, GL_FLOAT, sizeof(boxarray::TemplateVertex), BufferOffset(offsetof(boxarray::TemplateVertex, s)));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(boxarray::InstanceVertex), nullptr);
  glEnableVertexAttribArray(positionAttribute);
  // Only the start of both buffers is drawn: a 4 × 5 × 4 grid takes 24 · 80 = 1920 vertices, or
  // 320 with onlyFront.
  glDrawArrays(GL_QUADS, 0, VertexCount());

  // Advancing earlier would make this frame's writeOffset point past the slot just captured.
  if (delayPattern.mode != 0) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
