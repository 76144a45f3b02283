#include "QZFontanScreens.h"

#include <cstdio>
#include <new>

#include "Buffers.h"
#include "Projection.h"
#include "StartUp.h"
#include "VideoPass.h"

namespace {

// The corner is turned by the modelview, then the screen's position (the
// colour) is added in eye space: every screen faces the viewer.
// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexShader =
    R"(attribute float frameAttr;)"
    R"(varying float depth;)"
    R"(varying float frame;)"
    R"(void main(){)"
    R"(  gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex + gl_Color);)"
    R"(  gl_TexCoord[1] = gl_MultiTexCoord0;)"
    R"(  frame = frameAttr;)"
    R"(})";
const char* const kFragmentShader =
    R"(uniform sampler3D inputTexture;)"
    R"(uniform float brt;)"
    R"(varying float depth;)"
    R"(varying float frame;)"
    R"(void main() {)"
    R"(   vec3 texCoord = vec3(gl_TexCoord[1].s, gl_TexCoord[1].t, frame);)"
    "\t" R"(vec4 c = texture3D(inputTexture, texCoord);)"
    "\t" R"(c.r = c.r*brt;)"
    "\t" R"(c.g = c.g*brt;)"
    "\t" R"(c.b = c.b*brt;)"
    R"(   gl_FragColor = c;)"
    R"(})";

constexpr int kCountRange = fountain::kRingSlots - 1;  // counts 1..5000

// An eye offset, 50·(4·(v − 0.5))² with the sign of v − 0.5.
float EyeOffset(float v) { return static_cast<float>(50.0 * SignedSquare(4.0 * (v - 0.5), 0.0)); }

}  // namespace

QZFontanScreens::QZFontanScreens() {
  settings.count = 1;
  settings.rotateH = settings.rotateV = 0.0f;
  DeclareParameters({
      Float(kSize, "Size", 0.5f, size),
      Float(kRatio, "Ratio", 0.5f, ratio),
      Count(kCount, "Count", 0.2f, settings.count, kCountRange, 1).ShowsCount(),
      Float(kDensity, "Density", 0.5f, settings.density),
      Float(kSpeed, "Speed", 0.5f, settings.speed),
      Float(kDispersion, "Dispersion", 0.5f, settings.dispersion),
      Float(kGravity, "Gravity", 0.5f, settings.gravity),
      Float(kEyeX, "Eye X", 0.5f, eyeX),
      Float(kEyeY, "Eye Y", 0.5f, eyeY),
      Float(kEyeZ, "Eye Z", 0.5f, eyeZ),
      // "Fontan X", "Fontan Y", "Fontan Z": spelt as hosts and presets match them, kept exactly on purpose.
      Float(kFontanX, "Fontan X", 0.5f, settings.fontanX),
      Float(kFontanY, "Fontan Y", 0.5f, settings.fontanY),
      Float(kFontanZ, "Fontan Z", 0.5f, settings.fontanZ),
      Float(kRotateH, "Rotate by H", 0.5f, settings.rotateH),
      Float(kRotateV, "Rotate by V", 0.5f, settings.rotateV),
      Float(kBright, "Bright", 1.0f, bright),
      Float(kFov, "Fov", 0.5f, fov),
      Switch(kFreeze, "Freeze", false, freeze),
      Switch(kBlend, "Blend", true, blend),
  });
}

void QZFontanScreens::ParameterChanged(FFUInt32 index) {
  // Only a change between off and on re-shapes the history: 0.5 after 1.0 is still on.
  if (index != kFreeze || freeze == freezeWasOn) return;
  freezeWasOn = freeze;
  if (!glReady) return;  // InitGL shapes it for the state of that moment
  historyStale = true;
  if (!freeze) writeIndexStale = true;
}

// Every change since the last frame has the effect it would have had at once:
// the history is empty and shaped for the state now in force, and writing
// restarts at slice 0 if "Freeze" went off on the way.
bool QZFontanScreens::ApplyFreezeChanges() {
  if (!historyStale) return true;
  if (writeIndexStale) history.writeIndex = 0;
  if (!ConfigureHistory()) return false;
  historyStale = writeIndexStale = false;
  return true;
}

bool QZFontanScreens::ConfigureHistory() {
  if (!glReady) return true;  // InitGL shapes it for the state of that moment
  if (freeze) return ReshapeHistory(512, 256, 128);
  history.writeIndex = 0;
  return ReshapeHistory(1024, 1024, 1);
}

bool QZFontanScreens::ReshapeHistory(int width, int height, int depth) {
  return history.ShapeHistory(width, height, depth, GL_NEAREST, GL_CLAMP, true);
}

FFResult QZFontanScreens::InitGL(const FFGLViewportStruct*) {
  printf("QZFontanScreens::InitGL...\n");  // the fountain announces its start and end on standard output
  fflush(stdout);
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;

  CreateBuffer(vertexBuffer, GL_ARRAY_BUFFER, 0);  // sized by every frame's upload
  if (!SetUpShader(extensions, shader,
                   {kVertexShader, kFragmentShader, "frameAttr", &frameAttrLocation,
                    {{"inputTexture", &inputTextureLocation, 0}, {"brt", &brtLocation}}}))
    return FF_FAIL;
  history.GenerateNames();
  return StartScreens();
}

FFResult QZFontanScreens::StartScreens() {
  ring.reset(new (std::nothrow) fountain::ScreenRing);
  if (!ring) return FF_FAIL;

  glReady = true;
  historyStale = writeIndexStale = false;
  if (!ConfigureHistory()) return FF_FAIL;
  emitter.jetDirection = fountain::ComputeJetDirection(settings.rotateV, settings.rotateH);
  // Parked screens show the centre of slice 0 until they are launched.
  fountain::ResetScreens(*ring, history.height, history.SliceCoordinate(0));
  emitter.emitIndex = 0;
  return FF_SUCCESS;
}

FFResult QZFontanScreens::DeInitGL() {
  glReady = false;
  shader.FreeGLResources();
  DeleteBuffer(vertexBuffer);
  ring.reset();
  printf("... QZFontanScreens::DeInitGL complete!\n");
  fflush(stdout);
  return FF_SUCCESS;
}

FFResult QZFontanScreens::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame) || !glReady) return FF_FAIL;
  if (!ApplyFreezeChanges()) return FF_FAIL;  // no image memory: the old history stays, nothing is drawn
  // Without "Freeze" the one slice stays attached from ConfigureHistory.
  VideoPass pass(*frame, {&history, freeze ? Capture::kQuad : Capture::kQuadAttached, nullptr, false, Flush::kNone});

  shader.BindShader();
  GlMatrix modelview(GL_MODELVIEW);
  ApplyCamera(modelview);
  SetProjection(fov);
  const GLsizei vertexCount = PrepareScreens();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableVertexAttribArray(frameAttrLocation);
  const GLsizei stride = sizeof(fountain::ScreenVertex);
  glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(offsetof(fountain::ScreenVertex, s)));
  glColorPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(fountain::ScreenVertex, px)));
  glVertexAttribPointer(frameAttrLocation, 1, GL_FLOAT, GL_FALSE, stride,
                        BufferOffset(offsetof(fountain::ScreenVertex, r)));
  glVertexPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(fountain::ScreenVertex, x)));
  glDrawArrays(GL_QUADS, 0, vertexCount);

  if (freeze) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}

GLsizei QZFontanScreens::PrepareScreens() {
  // The capture has just switched both off: exactly one is on while drawing.
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
  } else {
    glEnable(GL_DEPTH_TEST);
  }
  glUniform1f(brtLocation, bright);
  emitter.jetDirection = fountain::ComputeJetDirection(settings.rotateV, settings.rotateH);
  fountain::AccumulateEmission(settings, CurrentSlice(), emitter, *ring);
  fountain::ApplyGravity(settings, emitter, *ring);
  const size_t bytes = fountain::MoveScreens(settings.count, emitter, *ring);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), ring->vertices, GL_STATIC_DRAW);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  return static_cast<GLsizei>(bytes / sizeof(fountain::ScreenVertex));
}

// Screens sx by sy units; the eye offset is scaled with them, the screen
// positions are not: a corner (x, y, 0) lands at (sx·(x + tx), sy·(y + ty), tz).
template <class M>
void QZFontanScreens::ApplyCamera(M& m) const {
  const float sx = static_cast<float>(SignedSquare(size, 0.0) * 100.0);
  const float sy = static_cast<float>(ratio / 0.5 * sx);
  const float tz = static_cast<float>((eyeZ - 0.5) * 1000.0 - 100.0);
  m.LoadIdentity();
  m.Scale(sx, sy, 1.0f);
  m.Translate(EyeOffset(eyeX), EyeOffset(eyeY), tz);
}
template void QZFontanScreens::ApplyCamera(GlMatrix&) const;
template void QZFontanScreens::ApplyCamera(Matrix4&) const;
