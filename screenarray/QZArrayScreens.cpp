#include "QZArrayScreens.h"

#include "DelayPatterns.h"
#include "GridRotation.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

// The vertex stage adds the oriented corner (gl_Vertex) to the centre turned
// about the grid centre (gl_Color) and fades the opacity with the centre's depth.
const char* const kVertexShader =
    "attribute float frameAttr;uniform mat4 rotate;uniform float frontDepth;uniform float backDepth;varying float brtm;varying float frame;uniform float brt;uniform float brtFade;void main(){  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex + rotate * gl_Color);  gl_TexCoord[1] = gl_MultiTexCoord0;  if ((backDepth != frontDepth) && (brtFade > 0.0)){    float zNorm = (gl_Color[2] - frontDepth)/(backDepth - frontDepth);    float depth = pow(pow(2.0, brtFade*10.0), -(zNorm+0.01)*2.0)+0.05;    brtm = brt*depth;    brtm = min(1.0, brtm);  } else {    brtm = brt;  }\t frame = frameAttr;}";
const char* const kFragmentShader =
    "uniform sampler3D inputTexture;varying float brtm;varying float frame;void main() {   vec3 texCoord = vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, frame);\t  vec4 c = texture3D(inputTexture, texCoord);\t  c.a = c.a * brtm;   gl_FragColor = c;}";

struct Declaration {
  QZArrayScreens::Parameter index;
  const char* name;
  FFUInt32 type;
  float defaultValue;
};

// In the order the parameters are declared; lookups are by index.
const Declaration kDeclarations[] = {
    {QZArrayScreens::kSize, "Size", FF_TYPE_STANDARD, 0.25f},
    {QZArrayScreens::kRatio, "Ratio", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kCountX, "Count by X", FF_TYPE_STANDARD, 0.09f},
    {QZArrayScreens::kCountY, "Count by Y", FF_TYPE_STANDARD, 0.09f},
    {QZArrayScreens::kCountZ, "Count by Z", FF_TYPE_STANDARD, 0.09f},
    {QZArrayScreens::kIntervalX, "Interval by X", FF_TYPE_STANDARD, 0.05f},
    {QZArrayScreens::kIntervalY, "Interval by Y", FF_TYPE_STANDARD, 0.05f},
    {QZArrayScreens::kIntervalZ, "Interval by Z", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kPositionX, "Position by X", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kPositionY, "Position by Y", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kPositionZ, "Position by Z", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kRotateScreenX, "RotateScreen X", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kRotateScreenY, "RotateScreen Y", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kRotateScreenZ, "RotateScreen Z", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kBlendMode, "Blend mode", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kTransparent, "Transparent", FF_TYPE_STANDARD, 1.0f},
    {QZArrayScreens::kFadeSpeed, "Fade speed", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kFov, "Fov", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kDelayMode, "Delay mode", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kDelayValue, "Delay value", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kOrderRevers, "Order revers", FF_TYPE_BOOLEAN, 0.0f},
    {QZArrayScreens::kAutosize, "Autosize", FF_TYPE_BOOLEAN, 1.0f},
    {QZArrayScreens::kRandomize, "Randomize", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kRandomSample, "Random sample", FF_TYPE_STANDARD, 0.0f},
    {QZArrayScreens::kRotateX, "Rotate X", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kRotateY, "Rotate Y", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kRotateZ, "Rotate Z", FF_TYPE_STANDARD, 0.5f},
    {QZArrayScreens::kSmoothEdges, "Smooth edges", FF_TYPE_BOOLEAN, 0.0f},
};

constexpr int kCountRange = kMaxScreensPerAxis - 1;  // counts 1..50
constexpr int kModeCount = 11;
constexpr int kDelayValueRange = 127;
constexpr int kSeedRange = 32767;

bool IsInterval(FFUInt32 index) {
  return index == QZArrayScreens::kIntervalX || index == QZArrayScreens::kIntervalY ||
         index == QZArrayScreens::kIntervalZ;
}

void* BufferOffset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

QZArrayScreens::QZArrayScreens() {
  SetMinInputs(1);
  SetMaxInputs(1);
  for (const Declaration& d : kDeclarations) {
    if (d.type == FF_TYPE_BOOLEAN)
      SetParamInfo(d.index, d.name, d.type, d.defaultValue != 0.0f);
    else
      SetParamInfo(d.index, d.name, d.type, d.defaultValue);
    plain[d.index] = IsInterval(d.index) ? d.defaultValue * 100 : d.defaultValue;
  }
  plain[kSize] = 0.5f;
  plain[kRatio] = 0.5f;
  autosizeBits = FloatBits(1.0f);
}

QZArrayScreens::~QZArrayScreens() { target.ReleaseTarget(); }

FFResult QZArrayScreens::SetParameter(const SetParameterStruct* p) {
  if (!p || p->ParameterNumber >= kParameterCount) return FF_FAIL;
  const FFUInt32 index = p->ParameterNumber, bits = p->NewParameterValue.UIntValue;
  const float v = ParameterFloat(p);
  switch (index) {
    case kCountX:
      if (StoreIfChanged(countX, QuantiseCount(v, kCountRange, 1))) delaysDirty = true;
      break;
    case kCountY:
      if (StoreIfChanged(countY, QuantiseCount(v, kCountRange, 1))) delaysDirty = true;
      break;
    case kCountZ:
      if (StoreIfChanged(countZ, QuantiseCount(v, kCountRange, 1))) delaysDirty = true;
      break;
    case kIntervalX:
    case kIntervalY:
    case kIntervalZ:
      plain[index] = static_cast<float>(v * 100.0);
      break;
    case kDelayMode:
      if (StoreIfChanged(mode, QuantiseMode(v, kModeCount))) {
        delaysDirty = true;
        if (mode == 0) history.writeIndex = 0;  // without delays every frame goes to slot 0
      }
      break;
    case kDelayValue:
      if (StoreIfChanged(delayValue, QuantiseCount(v, kDelayValueRange, 0))) delaysDirty = true;
      break;
    case kOrderRevers:
      if (StoreIfChanged(orderBits, bits)) delaysDirty = true;
      break;
    case kAutosize:
      autosizeBits = bits;
      break;
    case kSmoothEdges:
      smoothBits = bits;
      break;
    case kRandomize:
      if (v != randomize) {
        randomize = v;
        RegenerateOffsets();
      }
      break;
    case kRandomSample:
      if (StoreIfChanged(seed, QuantiseCount(v, kSeedRange, 0))) RegenerateOffsets();
      break;
    default:
      plain[index] = v;
  }
  return FF_SUCCESS;
}

FFUInt32 QZArrayScreens::GetParameter(FFUInt32 index) {
  switch (index) {
    case kCountX: return FloatBits(CountValue(countX, kCountRange, 1));
    case kCountY: return FloatBits(CountValue(countY, kCountRange, 1));
    case kCountZ: return FloatBits(CountValue(countZ, kCountRange, 1));
    case kIntervalX:
    case kIntervalY:
    case kIntervalZ: return FloatBits(plain[index] / 100);
    case kDelayMode: return FloatBits(ModeValue(mode, kModeCount));
    case kDelayValue: return FloatBits(CountValue(delayValue, kDelayValueRange, 0));
    case kOrderRevers: return orderBits;
    case kAutosize: return autosizeBits;
    case kSmoothEdges: return smoothBits;
    case kRandomize: return FloatBits(randomize);
    case kRandomSample: return FloatBits(CountValue(seed, kSeedRange, 0));
    default: return index < kParameterCount ? FloatBits(plain[index]) : FF_FAIL;
  }
}

char* QZArrayScreens::GetParameterDisplay(FFUInt32 index) {
  switch (index) {
    case kCountX: return display.Write(countX);
    case kCountY: return display.Write(countY);
    case kCountZ: return display.Write(countZ);
    case kDelayMode: return const_cast<char*>(kDelayModeNames[mode]);
    default: return nullptr;
  }
}

void QZArrayScreens::RegenerateOffsets() { FillRandomOffsets(randomize, seed, randomOffsets, kOffsetCount); }

FFResult QZArrayScreens::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;

  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, kVertexBufferBytes, nullptr, GL_STREAM_DRAW);
  // Unbound again: each frame's client-state pop restores the binding found at
  // its start, which must be the host's, not this buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  extensions.Initialize();
  if (!extensions.multitexture || !extensions.shaderObjects) return FF_FAIL;

  shader.SetExtensions(&extensions);
  frameAttrLocation = shader.RegisterAttribute("frameAttr");
  shader.Compile(kVertexShader, kFragmentShader);
  shader.BindShader();
  inputTextureLocation = shader.FindUniform("inputTexture");
  brtLocation = shader.FindUniform("brt");
  brtFadeLocation = shader.FindUniform("brtFade");
  frontDepthLocation = shader.FindUniform("frontDepth");
  backDepthLocation = shader.FindUniform("backDepth");
  rotateLocation = shader.FindUniform("rotate");
  glUniform1i(inputTextureLocation, 0);
  shader.UnbindShader();

  if (!history.CreateHistory(512, 256, 128, GL_LINEAR, GL_MIRRORED_REPEAT)) return FF_FAIL;
  return FF_SUCCESS;
}

FFResult QZArrayScreens::DeInitGL() {
  shader.FreeGLResources();
  if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
  vertexBuffer = 0;
  history.ReleaseHistory();
  return FF_SUCCESS;
}

FFResult QZArrayScreens::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  aspect = static_cast<float>(input.Width) / static_cast<float>(input.Height);

  history.CaptureInput(*frame, /*flush=*/false);

  const bool smooth = IsOn(smoothBits) && MultisampleTarget::Usable();
  if (smooth) {
    target.EnsureSize(static_cast<int>(input.Width), static_cast<int>(input.Height));
    target.BeginRender();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  glEnable(GL_BLEND);
  SetBlendMode();

  shader.BindShader();
  glUniform1f(brtLocation, plain[kTransparent]);
  glUniform1f(brtFadeLocation, plain[kFadeSpeed]);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);

  ApplyModelview();
  if (delaysDirty) {
    ComputeDelays();
    delaysDirty = false;
  }
  BuildScreenQuads();

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);

  const GLsizei stride = sizeof(ScreenVertex);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glVertexPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(ScreenVertex, x)));
  glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(offsetof(ScreenVertex, s)));
  glColorPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(ScreenVertex, cx)));
  glVertexAttribPointer(frameAttrLocation, 1, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(ScreenVertex, r)));
  glEnableVertexAttribArray(frameAttrLocation);

  glDrawArrays(GL_QUADS, 0, 4 * countX * countY * countZ);

  glDisableVertexAttribArray(frameAttrLocation);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_3D, 0);
  shader.UnbindShader();
  glPopClientAttrib();
  glDisable(GL_BLEND);

  if (mode != 0) history.AdvanceWriteIndex();
  if (smooth) target.ResolveInto(frame->HostFBO);
  return FF_SUCCESS;
}

// Additive below 0.33, per-channel maximum below 0.66 (the factors play no
// part there), ordinary transparency above.
void QZArrayScreens::SetBlendMode() const {
  const float b = plain[kBlendMode];
  if (b < 0.33f) {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else if (b < 0.66f) {
    glBlendEquation(GL_MAX);
    glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  } else {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

// The orientation every screen shares; the size is in the corners, so no scale.
void QZArrayScreens::ApplyModelview() const {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(RotationDegrees(plain[kRotateScreenX]), 1, 0, 0);
  glRotatef(RotationDegrees(plain[kRotateScreenY]), 0, 1, 0);
  glRotatef(RotationDegrees(plain[kRotateScreenZ]), 0, 0, 1);
}

void QZArrayScreens::ComputeDelays() {
  const DelayPattern pattern{countX, countY, countZ, mode, delayValue, IsOn(orderBits),
                             history.depth, history.halfSlice, kDelayStrideX, kDelayStrideY, 1,
                             kMaxScreensPerAxis, /*fractionsInEveryMode=*/true};
  FillDelayTable(pattern, delays);
}

void QZArrayScreens::BuildScreenQuads() {
  const double nearPlane = SetProjectionAspect(plain[kFov], aspect);
  // The grid rotation is computed on the CPU, so the modelview of ApplyModelview
  // stays untouched; select it again as the current matrix.
  glMatrixMode(GL_MODELVIEW);

  ScreenGridSettings settings{};
  settings.aspect = aspect;
  settings.nearPlane = nearPlane;
  settings.countX = countX, settings.countY = countY, settings.countZ = countZ;
  settings.size = plain[kSize], settings.ratio = plain[kRatio];
  settings.intervalX = plain[kIntervalX], settings.intervalY = plain[kIntervalY];
  settings.intervalZ = plain[kIntervalZ];
  settings.autosize = IsOn(autosizeBits);
  settings.positionX = plain[kPositionX], settings.positionY = plain[kPositionY];
  settings.positionZ = plain[kPositionZ];
  const ScreenLayout layout = LayOutScreens(settings);

  float rotate[16];
  GridRotation(layout.centreX, layout.centreY, layout.centreZ, plain[kRotateX], plain[kRotateY], plain[kRotateZ], rotate);
  glUniformMatrix4fv(rotateLocation, 1, GL_FALSE, rotate);

  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  glUniform1f(frontDepthLocation, layout.frontDepth);
  glUniform1f(backDepthLocation, layout.backDepth);
  if (!mapped) return;  // the previous frame's vertices are drawn again
  const float writeOffset = static_cast<float>(history.writeIndex) / static_cast<float>(history.depth);
  WriteScreenQuads(layout, delays, writeOffset, randomize > 0.0f ? randomOffsets : nullptr,
                   static_cast<ScreenVertex*>(mapped));
  glUnmapBuffer(GL_ARRAY_BUFFER);
}
