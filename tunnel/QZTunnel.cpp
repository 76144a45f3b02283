#include "QZTunnel.h"

#include <cstdio>
#include <new>

#include "Parameters.h"
#include "Projection.h"
#include "StartUp.h"
#include "TunnelGeometry.h"

namespace {

enum Parameter {
  kDiameter, kQuality, kFrames, kWidth, kCountRings, kRingsInterval, kFov,
  kPositionX, kPositionY, kPositionZ, kRotateX, kRotateY, kRotateZ,
  kHorizontalTexture, kMirrorMode, kDelayMode, kDelayValue, kOrderReverse, kSmoothEdges,
  kLastParameter = kSmoothEdges
};

const char* const delayModeNames[tunnel::kDelayModeCount] = {"Off",       "INDEPTH", "BYRADIAS", "CHESS",
                                                             "RANDDEPTH", "RANDRAD", "RANDALL"};

constexpr int kQualityRange = 27, kRingsRange = 99, kDelayValueRange = 127;

const char* const kVertexSource =
    "attribute float frame;varying float shFrame;void main(){  shFrame = frame;  gl_Position = gl_ProjectionMatrix * "
    "(gl_ModelViewMatrix * gl_Vertex);  gl_TexCoord[1] = gl_MultiTexCoord0;}";
const char* const kFragmentSource =
    "uniform sampler3D inputTexture;varying float shFrame;void main() {   vec3 texCoord = vec3(gl_TexCoord[1].s, "
    "gl_TexCoord[1].t, shFrame);\tvec4 c = texture3D(inputTexture, texCoord);   gl_FragColor = c;}";

const void* BufferOffset(int bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

}  // namespace

QZTunnel::QZTunnel() {
  SetMinInputs(1);
  SetMaxInputs(1);
  // "Quality" is declared first, then "Diameter", then "Count rings".
  SetParamInfo(kQuality, "Quality", FF_TYPE_STANDARD, 0.3f);
  SetParamInfo(kDiameter, "Diameter", FF_TYPE_STANDARD, 1.0f);
  SetParamInfo(kCountRings, "Count rings", FF_TYPE_STANDARD, 0.04f);
  SetParamInfo(kFrames, "Frames", FF_TYPE_STANDARD, 0.0f);
  SetParamInfo(kWidth, "Width", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRingsInterval, "Rings interval", FF_TYPE_STANDARD, 0.0f);
  SetParamInfo(kFov, "Fov", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kPositionX, "Position by X", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kPositionY, "Position by Y", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kPositionZ, "Position by Z", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRotateX, "Rotate by X", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRotateY, "Rotate by Y", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRotateZ, "Rotate by Z", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kHorizontalTexture, "H\\V texture", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kMirrorMode, "Mirror mode", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kDelayMode, "Delay mode", FF_TYPE_STANDARD, 0.0f);
  SetParamInfo(kDelayValue, "Delay value", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kOrderReverse, "Order revers", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kSmoothEdges, "Smooth edges", FF_TYPE_BOOLEAN, false);
}

QZTunnel::~QZTunnel() { multisample.ReleaseTarget(); }

FFResult QZTunnel::SetParameter(const SetParameterStruct* p) {
  if (!p || p->ParameterNumber > kLastParameter) return FF_FAIL;
  const float v = ParameterFloat(p);
  const FFUInt32 bits = p->NewParameterValue.UIntValue;
  switch (p->ParameterNumber) {
    case kDiameter: diameter = v; break;
    case kQuality:
      delaysDirty |= StoreIfChanged(segmentCount, QuantiseCount(v, kQualityRange, tunnel::kMinSegments));
      break;
    case kFrames: imageSpan = v; break;
    case kWidth: ringWidth = v; break;
    case kCountRings: delaysDirty |= StoreIfChanged(ringCount, QuantiseCount(v, kRingsRange, 1)); break;
    case kRingsInterval: ringInterval = v; break;
    case kFov: fov = v; break;
    case kPositionX: positionX = v; break;
    case kPositionY: positionY = v; break;
    case kPositionZ: positionZ = v; break;
    case kRotateX: rotateX = v; break;
    case kRotateY: rotateY = v; break;
    case kRotateZ: rotateZ = v; break;
    case kHorizontalTexture: horizontalTexture = bits; break;
    case kMirrorMode: mirrorMode = bits; break;
    case kDelayMode:
      if (StoreIfChanged(delayMode, QuantiseMode(v, tunnel::kDelayModeCount))) {
        if (delayMode == tunnel::kOff) history.writeIndex = 0;  // between two delay modes the history runs on
        delaysDirty = true;
      }
      break;
    case kDelayValue: delaysDirty |= StoreIfChanged(delayValue, QuantiseCount(v, kDelayValueRange, 0)); break;
    case kOrderReverse: delaysDirty |= StoreIfChanged(orderReverse, bits); break;
    case kSmoothEdges: smoothEdges = bits; break;
  }
  return FF_SUCCESS;
}

FFUInt32 QZTunnel::GetParameter(FFUInt32 index) {
  switch (index) {
    case kDiameter: return FloatBits(diameter);
    case kQuality: return FloatBits(CountValue(segmentCount, kQualityRange, tunnel::kMinSegments));
    case kFrames: return FloatBits(imageSpan);
    case kWidth: return FloatBits(ringWidth);
    case kCountRings: return FloatBits(CountValue(ringCount, kRingsRange, 1));
    case kRingsInterval: return FloatBits(ringInterval);
    case kFov: return FloatBits(fov);
    case kPositionX: return FloatBits(positionX);
    case kPositionY: return FloatBits(positionY);
    case kPositionZ: return FloatBits(positionZ);
    case kRotateX: return FloatBits(rotateX);
    case kRotateY: return FloatBits(rotateY);
    case kRotateZ: return FloatBits(rotateZ);
    case kHorizontalTexture: return horizontalTexture;
    case kMirrorMode: return mirrorMode;
    case kDelayMode: return FloatBits(ModeValue(delayMode, tunnel::kDelayModeCount));
    case kDelayValue: return FloatBits(CountValue(delayValue, kDelayValueRange, 0));
    case kOrderReverse: return orderReverse;
    case kSmoothEdges: return smoothEdges;
    default: return FF_FAIL;
  }
}

char* QZTunnel::GetParameterDisplay(FFUInt32 index) {
  return index == kDelayMode ? const_cast<char*>(delayModeNames[delayMode]) : nullptr;
}

FFResult QZTunnel::InitGL(const FFGLViewportStruct*) {
  printf("QZTunnel::InitGL...\n");
  fflush(stdout);
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;

  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, tunnel::kVertexBufferBytes, nullptr, GL_STREAM_DRAW);
  // Unbound again: a host drawing from client arrays must not find this buffer
  // bound, and each frame's client-state pop restores the binding found at its start.
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  extensions.Initialize();
  if (!extensions.multitexture || !extensions.shaderObjects) return FF_FAIL;

  shader.SetExtensions(&extensions);
  frameAttribute = shader.RegisterAttribute("frame");
  shader.Compile(kVertexSource, kFragmentSource);
  shader.BindShader();
  inputTextureLocation = shader.FindUniform("inputTexture");
  glUniform1i(inputTextureLocation, 0);
  shader.UnbindShader();

  delays = new (std::nothrow) float[tunnel::kDelayTableSize];
  if (!delays) return FF_FAIL;
  if (!history.CreateHistory(512, 256, 128, GL_LINEAR, 0)) return FF_FAIL;
  delaysDirty = true;

  // Smooth edges use as many samples as the driver offers; the target's default stays otherwise.
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
  if (maxSamples >= 1) multisample.SetSamples(maxSamples);
  return FF_SUCCESS;
}

void QZTunnel::ApplyModelview() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float halfSegment = static_cast<float>((360.0 / segmentCount) / 2);
  glRotatef(RotationDegrees(rotateX), 1, 0, 0);
  glRotatef(RotationDegrees(rotateY), 0, 1, 0);
  // "Position by Z" runs over the tunnel's whole length, 0.5 at its middle.
  const double z = (positionZ - 0.5) * (static_cast<double>(ringWidth) + ringInterval) * 100 * ringCount;
  glTranslatef(static_cast<float>((positionX - 0.5) * 2 * 100), static_cast<float>((positionY - 0.5) * 2 * 100),
               static_cast<float>(z + static_cast<double>(0.0013333f)));
  glRotatef(static_cast<float>((rotateZ - 0.5) * 360 - halfSegment), 0, 0, 1);
}

void QZTunnel::ComputeDelays() {
  if (!delaysDirty) return;
  delaysDirty = false;
  tunnel::DelaySettings settings;
  settings.mode = delayMode;
  settings.ringCount = ringCount;
  settings.segmentCount = segmentCount;
  settings.delayValue = delayValue;
  settings.reverse = IsOn(orderReverse);
  settings.halfSlice = history.halfSlice;
  tunnel::ComputeDelays(settings, delays);
}

void QZTunnel::BuildRings() {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  void* vertices = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!vertices) return;  // the rings of the previous frame are drawn again
  tunnel::RingSettings settings;
  settings.diameter = diameter;
  settings.ringWidth = ringWidth;
  settings.imageSpan = imageSpan;
  settings.ringInterval = ringInterval;
  settings.ringCount = ringCount;
  settings.segmentCount = segmentCount;
  settings.horizontalTexture = IsOn(horizontalTexture);
  settings.mirrorMode = IsOn(mirrorMode);
  settings.writeIndex = history.writeIndex;
  settings.depth = history.depth;
  tunnel::BuildRings(settings, delays, static_cast<float*>(vertices));
  glUnmapBuffer(GL_ARRAY_BUFFER);
}

FFResult QZTunnel::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];

  history.CaptureInput(*frame, true);

  const bool smooth = IsOn(smoothEdges) && MultisampleTarget::Usable();
  if (smooth) {
    multisample.EnsureSize(static_cast<int>(input.Width), static_cast<int>(input.Height));
    multisample.BeginRender();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  }

  SetProjection(fov);

  glEnable(GL_DEPTH_TEST);
  shader.BindShader();
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  ApplyModelview();

  ComputeDelays();
  BuildRings();

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  const GLint wrap = IsOn(mirrorMode) ? GL_MIRRORED_REPEAT : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);

  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glVertexPointer(3, GL_FLOAT, tunnel::kVertexBytes, BufferOffset(0));
  glTexCoordPointer(2, GL_FLOAT, tunnel::kVertexBytes, BufferOffset(12));
  glVertexAttribPointer(frameAttribute, 1, GL_FLOAT, GL_FALSE, tunnel::kVertexBytes, BufferOffset(20));
  glEnableVertexAttribArray(frameAttribute);

  glDrawArrays(GL_QUADS, 0, 4 * ringCount * segmentCount);

  glDisableVertexAttribArray(frameAttribute);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_3D, 0);
  shader.UnbindShader();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_3D);

  if (delayMode != tunnel::kOff) history.AdvanceWriteIndex();
  if (smooth) multisample.ResolveInto(frame->HostFBO);

  glFlush();
  return FF_SUCCESS;
}

FFResult QZTunnel::DeInitGL() {
  glFinish();
  delete[] delays;
  delays = nullptr;
  shader.FreeGLResources();
  if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
  vertexBuffer = 0;
  history.ReleaseHistory();
  printf("...QZTunnel::DenitGL complete!\n");
  fflush(stdout);
  return FF_SUCCESS;
}
