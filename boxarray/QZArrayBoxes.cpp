#include "QZArrayBoxes.h"

#include <new>

#include "DelayPatterns.h"
#include "GridRotation.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

enum Parameter : FFUInt32 {
  kSize, kRatio, kCountX, kCountY, kCountZ, kIntervalX, kIntervalY, kIntervalZ,
  kPositionX, kPositionY, kPositionZ, kCubeRotateX, kCubeRotateY, kCubeRotateZ, kFov,
  kOnlyFront, kFlipBack, kFrontShift, kDelayMode, kDelayValue, kOrderReverse,
  kRotateX, kRotateY, kRotateZ, kSmoothEdges, kParameterCount
};

constexpr int kCountRange = kMaxBoxesPerAxis - 1;  // counts 1..40
constexpr int kModeCount = 11;
constexpr int kMaxDelayValue = 127;
constexpr int kRandomFractions = 40;
constexpr int kHistoryWidth = 512, kHistoryHeight = 256, kHistoryDepth = 128;

const char* const kVertexShader =
    "attribute vec4 aPosition;uniform mat4 rotate;varying float frame;void main(){  vec4 pos = aPosition;  "
    "frame = pos.w;  pos.w = 1.0;  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex + "
    "rotate*pos);  gl_TexCoord[1] = gl_MultiTexCoord0;}";
const char* const kFragmentShader =
    "uniform sampler3D inputTexture;varying float frame;void main() {   vec3 texCoord = "
    "vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, frame);\tvec4 c = texture3D(inputTexture, texCoord);   "
    "gl_FragColor = c;}";

}  // namespace

QZArrayBoxes::QZArrayBoxes() {
  SetMinInputs(1);
  SetMaxInputs(1);
  SetParamInfo(kSize, "Size", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRatio, "Ratio", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kCountX, "Count by X", FF_TYPE_STANDARD, 0.1f);
  SetParamInfo(kCountY, "Count by Y", FF_TYPE_STANDARD, 0.12f);
  SetParamInfo(kCountZ, "Count by Z", FF_TYPE_STANDARD, 0.1f);
  SetParamInfo(kIntervalX, "Interval by X", FF_TYPE_STANDARD, 0.12f);
  SetParamInfo(kIntervalY, "Interval by Y", FF_TYPE_STANDARD, 0.12f);
  SetParamInfo(kIntervalZ, "Interval by Z", FF_TYPE_STANDARD, 0.12f);
  SetParamInfo(kPositionX, "Position by X", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kPositionY, "Position by Y", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kPositionZ, "Position by Z", FF_TYPE_STANDARD, 0.0f);
  SetParamInfo(kCubeRotateX, "RotateCube X", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kCubeRotateY, "RotateCube Y", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kCubeRotateZ, "RotateCibe Z", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kOnlyFront, "Only front", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kFlipBack, "Flip back", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kFrontShift, "Front shift", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kFov, "Fov", FF_TYPE_STANDARD, 0.5f);  // declared after index 17, as hosts have always seen it
  SetParamInfo(kDelayMode, "Delay mode", FF_TYPE_STANDARD, 0.0f);
  SetParamInfo(kDelayValue, "Delay value", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kOrderReverse, "Order revers", FF_TYPE_BOOLEAN, false);
  SetParamInfo(kRotateX, "Rotate X", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRotateY, "Rotate Y", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kRotateZ, "Rotate Z", FF_TYPE_STANDARD, 0.5f);
  SetParamInfo(kSmoothEdges, "Smooth edges", FF_TYPE_BOOLEAN, false);
}

QZArrayBoxes::~QZArrayBoxes() { multisample.ReleaseTarget(); }

FFResult QZArrayBoxes::SetParameter(const SetParameterStruct* p) {
  if (!p || p->ParameterNumber >= kParameterCount) return FF_FAIL;
  const float v = ParameterFloat(p);
  const FFUInt32 bits = p->NewParameterValue.UIntValue;
  switch (p->ParameterNumber) {
    case kSize: size = v; break;
    case kRatio: ratio = v; break;
    case kCountX: delaysDirty |= StoreIfChanged(countX, QuantiseCount(v, kCountRange, 1)); break;
    case kCountY: delaysDirty |= StoreIfChanged(countY, QuantiseCount(v, kCountRange, 1)); break;
    case kCountZ: delaysDirty |= StoreIfChanged(countZ, QuantiseCount(v, kCountRange, 1)); break;
    case kIntervalX: intervalX = static_cast<float>(v * 100.0); break;
    case kIntervalY: intervalY = static_cast<float>(v * 100.0); break;
    case kIntervalZ: intervalZ = static_cast<float>(v * 100.0); break;
    case kPositionX: positionX = v; break;
    case kPositionY: positionY = v; break;
    case kPositionZ: positionZ = v; break;
    case kCubeRotateX: cubeRotateX = v; break;
    case kCubeRotateY: cubeRotateY = v; break;
    case kCubeRotateZ: cubeRotateZ = v; break;
    case kFov: fov = v; break;
    case kOnlyFront: templateDirty |= StoreIfChanged(onlyFront, bits); break;
    case kFlipBack: templateDirty |= StoreIfChanged(flipBack, bits); break;
    case kFrontShift: frontShift = bits; break;
    case kDelayMode:
      if (StoreIfChanged(delayMode, QuantiseMode(v, kModeCount))) {
        delaysDirty = true;
        if (delayMode == 0) history.writeIndex = 0;  // "Off" captures into and shows slot 0
      }
      break;
    case kDelayValue: delaysDirty |= StoreIfChanged(delayValue, QuantiseCount(v, kMaxDelayValue, 0)); break;
    case kOrderReverse: delaysDirty |= StoreIfChanged(orderReverse, bits); break;
    case kRotateX: rotateX = v; break;
    case kRotateY: rotateY = v; break;
    case kRotateZ: rotateZ = v; break;
    case kSmoothEdges: smoothEdges = bits; break;
  }
  return FF_SUCCESS;
}

FFUInt32 QZArrayBoxes::GetParameter(FFUInt32 index) {
  switch (index) {
    case kSize: return FloatBits(size);
    case kRatio: return FloatBits(ratio);
    case kCountX: return FloatBits(CountValue(countX, kCountRange, 1));
    case kCountY: return FloatBits(CountValue(countY, kCountRange, 1));
    case kCountZ: return FloatBits(CountValue(countZ, kCountRange, 1));
    case kIntervalX: return FloatBits(static_cast<float>(intervalX / 100.0));
    case kIntervalY: return FloatBits(static_cast<float>(intervalY / 100.0));
    case kIntervalZ: return FloatBits(static_cast<float>(intervalZ / 100.0));
    case kPositionX: return FloatBits(positionX);
    case kPositionY: return FloatBits(positionY);
    case kPositionZ: return FloatBits(positionZ);
    case kCubeRotateX: return FloatBits(cubeRotateX);
    case kCubeRotateY: return FloatBits(cubeRotateY);
    case kCubeRotateZ: return FloatBits(cubeRotateZ);
    case kFov: return FloatBits(fov);
    case kOnlyFront: return onlyFront;
    case kFlipBack: return flipBack;
    case kFrontShift: return frontShift;
    case kDelayMode: return FloatBits(ModeValue(delayMode, kModeCount));
    case kDelayValue: return FloatBits(CountValue(delayValue, kMaxDelayValue, 0));
    case kOrderReverse: return orderReverse;
    case kRotateX: return FloatBits(rotateX);
    case kRotateY: return FloatBits(rotateY);
    case kRotateZ: return FloatBits(rotateZ);
    case kSmoothEdges: return smoothEdges;
    default: return FF_FAIL;
  }
}

char* QZArrayBoxes::GetParameterDisplay(FFUInt32 index) {
  switch (index) {
    case kCountX: return display.Write(countX);
    case kCountY: return display.Write(countY);
    case kCountZ: return display.Write(countZ);
    case kDelayMode: return const_cast<char*>(kDelayModeNames[delayMode]);
    default: return nullptr;
  }
}

FFResult QZArrayBoxes::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
  glGenBuffers(1, &templateBuffer);
  glGenBuffers(1, &instanceBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, kInstanceBytes, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  extensions.Initialize();
  if (!extensions.multitexture || !extensions.shaderObjects) return FF_FAIL;
  shader.SetExtensions(&extensions);
  positionAttribute = shader.RegisterAttribute("aPosition");
  shader.Compile(kVertexShader, kFragmentShader);
  shader.BindShader();
  inputTextureLocation = shader.FindUniform("inputTexture");
  rotateLocation = shader.FindUniform("rotate");
  glUniform1i(inputTextureLocation, 0);
  shader.UnbindShader();

  templateStaging.reset(new (std::nothrow) TemplateVertex[kBoxVertices * kMaxBoxes]);
  delays.reset(new (std::nothrow) float[kMaxBoxes]);
  if (!templateStaging || !delays) return FF_FAIL;
  delaysDirty = true;
  BuildBoxTemplate();
  if (!history.CreateHistory(kHistoryWidth, kHistoryHeight, kHistoryDepth, GL_NEAREST, GL_CLAMP, true))
    return FF_FAIL;
  return FF_SUCCESS;
}

FFResult QZArrayBoxes::DeInitGL() {
  glFinish();
  templateStaging.reset();
  delays.reset();
  shader.FreeGLResources();
  if (templateBuffer) glDeleteBuffers(1, &templateBuffer);
  if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
  templateBuffer = instanceBuffer = 0;
  history.ReleaseHistory();
  return FF_SUCCESS;
}

void QZArrayBoxes::BuildBoxTemplate() {
  WriteBoxTemplate(IsOn(onlyFront), IsOn(flipBack), templateStaging.get(), kMaxBoxes);
  glBindBuffer(GL_ARRAY_BUFFER, templateBuffer);
  glBufferData(GL_ARRAY_BUFFER, kTemplateBytes, templateStaging.get(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);  // InitGL leaves no buffer bound for the host
  templateDirty = false;
}

void QZArrayBoxes::ComputeDelays() {
  const DelayPattern pattern{countX, countY, countZ, delayMode, delayValue, IsOn(orderReverse),
                             history.depth, history.halfSlice,
                             1, countX, countX * countY,  // entry x + cX·(y + cY·z)
                             kRandomFractions, false};    // fractions only in the random modes
  FillDelayTable(pattern, delays.get());
  delaysDirty = false;
}

void QZArrayBoxes::BuildBoxInstances() {
  BoxGridSettings settings;
  settings.aspect = aspect;
  settings.nearPlane = static_cast<float>(SetProjectionAspect(fov, aspect));
  settings.countX = countX;
  settings.countY = countY;
  settings.countZ = countZ;
  settings.size = size;
  settings.ratio = ratio;
  settings.intervalX = intervalX;
  settings.intervalY = intervalY;
  settings.intervalZ = intervalZ;
  settings.positionX = positionX;
  settings.positionY = positionY;
  settings.positionZ = positionZ;
  const BoxLayout layout = LayOutBoxes(settings);

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  float rotate[16];
  GridRotation(layout.centreX, layout.centreY, layout.centreZ, rotateX, rotateY, rotateZ, rotate);
  glUniformMatrix4fv(rotateLocation, 1, GL_FALSE, rotate);
  if (mapped) {  // a failed mapping keeps last frame's placement
    // In mode "Off" the write index stays 0, so r is halfSlice like every entry of the table.
    const float writeOffset = static_cast<float>(history.writeIndex) / history.depth;
    WriteBoxInstances(layout, VerticesPerBox(IsOn(onlyFront)), delays.get(), writeOffset,
                      static_cast<InstanceVertex*>(mapped));
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void QZArrayBoxes::ApplyModelview() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const BoxSize box = SizeOfBox(size, ratio, aspect);
  glRotatef(RotationDegrees(cubeRotateX), 1, 0, 0);
  glRotatef(RotationDegrees(cubeRotateY), 0, 1, 0);
  glRotatef(RotationDegrees(cubeRotateZ), 0, 0, 1);
  glScalef(box.width, box.height, box.width);
  // The front quad alone turns about its own centre when moved into the box centre.
  if (IsOn(onlyFront) && IsOn(frontShift)) glTranslatef(0, 0, -0.5f);
}

FFResult QZArrayBoxes::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  aspect = static_cast<float>(static_cast<double>(input.Width) / input.Height);
  history.BlitInput(*frame);

  const bool smooth = IsOn(smoothEdges);
  const bool multisampled = smooth && MultisampleTarget::Usable();
  if (multisampled) {
    multisample.EnsureSize(input.Width, input.Height);
    multisample.BeginRender();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (!IsOn(onlyFront)) {  // a lone front quad stays visible from behind
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  glEnable(GL_DEPTH_TEST);
  shader.BindShader();
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  if (templateDirty) BuildBoxTemplate();
  if (delaysDirty) ComputeDelays();
  BuildBoxInstances();
  ApplyModelview();

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  const GLenum hint = smooth ? GL_NICEST : GL_FASTEST;
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, hint);
  glHint(GL_POLYGON_SMOOTH_HINT, hint);

  glBindBuffer(GL_ARRAY_BUFFER, templateBuffer);
  glVertexPointer(3, GL_FLOAT, sizeof(TemplateVertex), nullptr);
  glTexCoordPointer(2, GL_FLOAT, sizeof(TemplateVertex), reinterpret_cast<const void*>(offsetof(TemplateVertex, s)));
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceVertex), nullptr);
  glEnableVertexAttribArray(positionAttribute);
  glDrawArrays(GL_QUADS, 0, VertexCount());

  glDisableVertexAttribArray(positionAttribute);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_3D, 0);
  shader.UnbindShader();
  if (delayMode != 0) history.AdvanceWriteIndex();
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFlush();
  if (multisampled) multisample.ResolveInto(frame->HostFBO);
  return FF_SUCCESS;
}
