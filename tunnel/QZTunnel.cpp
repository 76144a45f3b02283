#include "QZTunnel.h"

#include <cstdio>

#include "Buffers.h"
#include "Parameters.h"
#include "Projection.h"
#include "StartUp.h"
#include "VideoPass.h"

namespace {

// "BYRADIAS" is the text hosts show and saved presets hold: kept exactly on purpose.
const char* const kDelayModeNames[tunnel::kDelayModeCount] = {"Off",       "INDEPTH", "BYRADIAS", "CHESS",
                                                               "RANDDEPTH", "RANDRAD", "RANDALL"};

// Where the eye sits along the tunnel beyond "Position by Z": a little in
// front of its middle, an offset the tunnel has always had and its pictures
// depend on (added as the single-precision value, widened to double).
constexpr float kEyeOffsetZ = 0.0013333f;

// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexSource =
    R"(attribute float frame;)"
    R"(varying float shFrame;)"
    R"(void main(){)"
    R"(  shFrame = frame;)"
    R"(  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex);)"
    R"(  gl_TexCoord[1] = gl_MultiTexCoord0;)"
    R"(})";
const char* const kFragmentSource =
    R"(uniform sampler3D inputTexture;)"
    R"(varying float shFrame;)"
    R"(void main() {)"
    R"(   vec3 texCoord = vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, shFrame);)"
    "\t" R"(vec4 c = texture3D(inputTexture, texCoord);)"
    R"(   gl_FragColor = c;)"
    R"(})";

}  // namespace

QZTunnel::QZTunnel() {
  DeclareParameters({
      Count(kQuality, "Quality", 0.3f, rings.segmentCount, 27, tunnel::kMinSegments).Marks(delaysDirty),
      Float(kDiameter, "Diameter", 1.0f, rings.diameter),
      Count(kCountRings, "Count rings", 0.04f, rings.ringCount, 99, 1).Marks(delaysDirty),
      Float(kFrames, "Frames", 0.0f, rings.imageSpan),
      Float(kWidth, "Width", 0.5f, rings.ringWidth),
      Float(kRingsInterval, "Rings interval", 0.0f, rings.ringInterval),
      Float(kFov, "Fov", 0.5f, fov),
      Float(kPositionX, "Position by X", 0.5f, positionX),
      Float(kPositionY, "Position by Y", 0.5f, positionY),
      Float(kPositionZ, "Position by Z", 0.5f, positionZ),
      Float(kRotateX, "Rotate by X", 0.5f, rotateX),
      Float(kRotateY, "Rotate by Y", 0.5f, rotateY),
      Float(kRotateZ, "Rotate by Z", 0.5f, rotateZ),
      Switch(kHorizontalTexture, "H\\V texture", false, rings.horizontalTexture),
      Switch(kMirrorMode, "Mirror mode", false, rings.mirrorMode),
      Mode(kDelayMode, "Delay mode", 0.0f, delaySettings.mode, kDelayModeNames, tunnel::kDelayModeCount)
          .Marks(delaysDirty),
      Count(kDelayValue, "Delay value", 0.5f, delaySettings.delayValue, 127, 0).Marks(delaysDirty),
      // "Order revers" is spelt as hosts and saved presets match it: kept exactly on purpose.
      Switch(kOrderReverse, "Order revers", false, delaySettings.reverse).Marks(delaysDirty),
      Switch(kSmoothEdges, "Smooth edges", false, smoothEdges),
  });
}

void QZTunnel::ParameterChanged(FFUInt32 index) {
  // Between two delay modes the history runs on; "Off" captures into slot 0.
  if (index == kDelayMode && delaySettings.mode == tunnel::kOff) history.writeIndex = 0;
}

FFResult QZTunnel::InitGL(const FFGLViewportStruct*) {
  printf("QZTunnel::InitGL...\n");  // the tunnel announces its start and end on standard output
  fflush(stdout);
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;

  CreateBuffer(vertexBuffer, GL_ARRAY_BUFFER, tunnel::kVertexBufferBytes);

  if (!SetUpShader(extensions, shader,
                   {kVertexSource, kFragmentSource, "frame", &frameAttribute,
                    {{"inputTexture", &inputTextureLocation, 0}}}))
    return FF_FAIL;
  if (!history.CreateHistory(512, 256, 128, GL_LINEAR, 0)) return FF_FAIL;
  delaysDirty = true;

  // Smooth edges use as many samples as the driver offers; the target's default stays otherwise.
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
  if (maxSamples >= 1) multisample.SetSamples(maxSamples);
  return FF_SUCCESS;
}

FFResult QZTunnel::DeInitGL() {
  glFinish();
  shader.FreeGLResources();
  DeleteBuffer(vertexBuffer);
  // "DenitGL" as the tunnel has always printed it: kept exactly on purpose.
  printf("...QZTunnel::DenitGL complete!\n");
  fflush(stdout);
  return FF_SUCCESS;
}

template <class M>
void QZTunnel::ApplyModelview(M& m) const {
  m.LoadIdentity();
  const float halfSegment = static_cast<float>((360.0 / rings.segmentCount) / 2);
  m.Rotate(RotationDegrees(rotateX), 1, 0, 0);
  m.Rotate(RotationDegrees(rotateY), 0, 1, 0);
  // "Position by Z" runs over the tunnel's whole length, 0.5 at its middle.
  const double z = (positionZ - 0.5) * (static_cast<double>(rings.ringWidth) + rings.ringInterval) * 100 *
                   rings.ringCount;
  m.Translate(static_cast<float>((positionX - 0.5) * 2 * 100), static_cast<float>((positionY - 0.5) * 2 * 100),
              static_cast<float>(z + static_cast<double>(kEyeOffsetZ)));
  m.Rotate(static_cast<float>((rotateZ - 0.5) * 360 - halfSegment), 0, 0, 1);
}
template void QZTunnel::ApplyModelview(GlMatrix&) const;
template void QZTunnel::ApplyModelview(Matrix4&) const;

void QZTunnel::ComputeDelays() {
  if (!delaysDirty) return;
  delaysDirty = false;
  // The delay table shares the ring counts with the rings.
  delaySettings.ringCount = rings.ringCount;
  delaySettings.segmentCount = rings.segmentCount;
  delaySettings.halfSlice = history.halfSlice;
  tunnel::ComputeDelays(delaySettings, delays);
}

void QZTunnel::BuildRings() {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  void* vertices = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!vertices) return;  // the rings of the previous frame are drawn again
  rings.writeIndex = history.writeIndex;
  rings.depth = history.depth;
  tunnel::BuildRings(rings, delays, static_cast<float*>(vertices));
  glUnmapBuffer(GL_ARRAY_BUFFER);
}

FFResult QZTunnel::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  VideoPass pass(*frame, {&history, Capture::kQuadFlushed, &multisample, smoothEdges, Flush::kAfterResolve});
  if (pass.Multisampled()) glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  SetProjection(fov);
  glEnable(GL_DEPTH_TEST);
  shader.BindShader();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GlMatrix modelview(GL_MODELVIEW);
  ApplyModelview(modelview);
  ComputeDelays();
  BuildRings();

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  const GLint wrap = rings.mirrorMode ? GL_MIRRORED_REPEAT : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);

  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glVertexPointer(3, GL_FLOAT, tunnel::kVertexBytes, BufferOffset(0));
  glTexCoordPointer(2, GL_FLOAT, tunnel::kVertexBytes, BufferOffset(12));
  glVertexAttribPointer(frameAttribute, 1, GL_FLOAT, GL_FALSE, tunnel::kVertexBytes, BufferOffset(20));
  glEnableVertexAttribArray(frameAttribute);
  glDrawArrays(GL_QUADS, 0, 4 * rings.ringCount * rings.segmentCount);

  if (delaySettings.mode != tunnel::kOff) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
