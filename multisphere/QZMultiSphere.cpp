/*
 * Draws the input picture as nested spheres with fixed-function OpenGL and one small vertex
 * shader. A parameter change sets fields and at most raises dirty flags; on the next frame
 * PrepareFrame rewrites the geometry and noise in the objects that InitGL created. ProcessOpenGL
 * then takes a snapshot of the placement, hands it to the shader as one matrix and draws the same
 * vertices once per shell, each time with another zCoord. Several helpers take the program's
 * uniforms or the primitive as arguments, so that QZMultiSphere2 can use them with its own.
 */
#include "QZMultiSphere.h"

#include <cmath>

#include "Buffers.h"
#include "FrameHistory.h"
#include "Matrix.h"
#include "Projection.h"
#include "RasterSize.h"
#include "RandomTexture.h"
#include "StartUp.h"
#include "VideoPass.h"

using namespace multisphere;

namespace {

// The vertex stage reads both textures: the input for colour and extrusion,
// the noise for displacement.
// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexShader =
    R"(uniform mat4 rotation;)"
    R"(uniform float zCoord;)"
    R"(uniform float randomize;)"
    R"(uniform float frame;)"
    R"(uniform float extrusion;)"
    R"(uniform float light;)"
    R"(uniform sampler2D randTexture;)"
    R"(uniform sampler2D inputTexture;)"
    R"(varying vec4 color;)"
    R"(void main(){)"
    R"(  vec4 c = texture2D(inputTexture, vec2(gl_MultiTexCoord0.s, gl_MultiTexCoord0.t));)"
    R"(  color = vec4(c.r*light, c.g*light, c.b*light, 1.0);)"
    R"(  float bright = (c.r+c.g+c.b)/3.0;)"
    R"(  float lenCor = zCoord*(extrusion*bright+1.0);)"
    R"(  vec4 pos = gl_Vertex*vec4(lenCor, lenCor, lenCor, 1.0);)"
    R"(  vec4 pRand = texture2D(randTexture, vec2(gl_MultiTexCoord0.s, gl_MultiTexCoord0.t));)"
    R"(  pos += (pRand-vec4(0.5, 0.5, 0.5, 0.5))*randomize;)"
    R"(  gl_Position = gl_ProjectionMatrix * rotation * pos;)"
    R"(})";
const char* const kFragmentShader =
    R"(varying vec4 color;)"
    R"(void main() {)"
    R"(   gl_FragColor = color;)"
    R"(})";

constexpr float kExtent = 250.0f;  // translation range and radius of "Size" 1
constexpr int kSeedRange = 32767;
constexpr noise::ActiveUnit kUnit1ThenUnit0 = noise::ActiveUnit::kUnit1ThenUnit0;

}  // namespace

QZMultiSphere::QZMultiSphere() : noiseBytes(noise::kRandomTextureBytes) {
  sphere.countX = 0, sphere.countY = 0;  // the defaults then mark the geometry dirty
  // Each entry ties a host parameter to the field it sets, and Marks names the flag a change
  // raises. These defaults replace the header's initialisers: size starts at 0.35, not 0.5.
  DeclareParameters({
      Float(kWidth, "Width", 0.3f, width),
      Float(kSize, "Size", 0.35f, size),
      Count(kCountX, "Count by X", 0.25f, sphere.countX, kMaxCountX - 1, 2)
          .Even().ReadsBackFrom(1).ShowsCount().Marks(verticesDirty),
      Count(kCountY, "Count by Y", 0.25f, sphere.countY, kMaxCountY - 1, 1).ShowsCountTimes(4).Marks(verticesDirty),
      Count(kCountR, "Count by R", 0.0f, countR, 127, 1).ShowsCount(),
      Float(kPositionX, "Position by X", 0.5f, positionX),
      Float(kPositionY, "Position by Y", 0.5f, positionY),
      Float(kPositionZ, "Position by Z", 0.5f, positionZ),
      Float(kRotateX, "Rotate by X", 0.5f, rotateX),
      Float(kRotateY, "Rotate by Y", 0.5f, rotateY),
      Float(kRotateZ, "Rotate by Z", 0.5f, rotateZ),
      Float(kFov, "Fov", 1.0f, fov),
      Switch(kDrawBack, "Draw back", false, drawBack),
      Count(kDrawMode, "Draw mode", 0.0f, drawMode, kDrawModeCount, 0)
          .AtMost(kDrawModeCount - 1).Marks(indicesDirty),
      Float(kBlendType, "Blend type", 0.5f, blendType),
      Float(kLight, "Light", 1.0f, light),
      Float(kExtrusion, "Extrusion", 0.5f, extrusion),
      Float(kNoise, "Noise", 0.0f, noise),
      Count(kRandomSample, "Random sample", 0.0f, seed, kSeedRange, 0).Marks(randomTexture.dirty),
      Switch(kSmoothEdges, "Smooth edges", false, smoothEdges),
  });
}

// A new count needs new indices besides the vertices that its declaration marks. A new seed in
// another draw mode needs no rebuild, because switching to kRandomLines marks the indices itself
// and they are then written from the current seed.
void QZMultiSphere::ParameterChanged(FFUInt32 index) {
  if (index == kCountX || index == kCountY) indicesDirty = true;  // every list depends on both counts
  if (index == kRandomSample && drawMode == kRandomLines) indicesDirty = true;  // the random order follows the seed
}

FFResult QZMultiSphere::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS) return FF_FAIL;
  CreateBuffers();
  if (!BuildProgram(shader, uniforms, kVertexShader, kFragmentShader)) return FF_FAIL;
  CreateNoise();
  return FF_SUCCESS;
}

// The sizes are constants that do not depend on the current counts, so a change of count rewrites
// the contents through a mapping and reallocates nothing.
void QZMultiSphere::CreateBuffers() {
  CreateBuffer(sphereVertices, GL_ARRAY_BUFFER, kVertexBufferBytes);
  CreateBuffer(ringIndices, GL_ELEMENT_ARRAY_BUFFER, kRingIndexBytes);
  CreateBuffer(meridianIndices, GL_ELEMENT_ARRAY_BUFFER, kMeridianIndexBytes);
  CreateBuffer(quadIndices, GL_ELEMENT_ARRAY_BUFFER, kQuadIndexBytes);
}

// The trailing 0 and 1 are the samplers' texture units: ProcessOpenGL must bind the input to unit
// 0 and the noise to unit 1. A uniform that is absent from a program has location −1, which GL's
// glUniform calls ignore.
bool QZMultiSphere::BuildProgram(FFGLShader& program, SphereUniforms& u, const char* vertexSource,
                                 const char* fragmentSource, const char* geometrySource) {
  return SetUpShader(extensions, program,
                     {vertexSource, fragmentSource, nullptr, nullptr,
                      {{"inputTexture", &u.inputTexture, 0},
                       {"rotation", &u.rotation},
                       {"zCoord", &u.zCoord},
                       {"extrusion", &u.extrusion},
                       {"light", &u.light},
                       {"frame", &u.frame},
                       {"randomize", &u.randomize},
                       {"randTexture", &u.randTexture, 1}},
                      geometrySource});
}

void QZMultiSphere::CreateNoise() {
  randomTexture.Create(kUnit1ThenUnit0);  // marks it dirty
  randomTexture.Regenerate(static_cast<uint32_t>(seed), noiseBytes.data(), kUnit1ThenUnit0);
}

// Copes with a start-up that stopped anywhere: only what exists is deleted.
FFResult QZMultiSphere::DeInitGL() {
  shader.FreeGLResources();
  DeleteBuffersAndNoise();
  return FF_SUCCESS;
}

void QZMultiSphere::DeleteBuffersAndNoise() {
  for (GLuint* buffer : {&sphereVertices, &ringIndices, &meridianIndices, &quadIndices}) DeleteBuffer(*buffer);
  randomTexture.Delete();
}

FFResult QZMultiSphere::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  VideoPass pass(*frame, {nullptr, Capture::kNone, &multisample, smoothEdges, Flush::kNone});

  // The order matters: TakeSnapshot needs the near plane for the viewer's distance, and the far
  // plane set below needs the snapshot's translateZ. With "Draw back" off the projection is
  // therefore set twice.
  const double nearPlane = SetProjection(fov);
  const snapshot::SlotSnapshot snapshot = TakeSnapshot(nearPlane);
  // The far plane cuts the shells through their centre. With the centre level
  // with or behind the viewer that frustum is invalid, and the shells are drawn
  // with the identity projection left in its place.
  if (!drawBack) SetProjectionFar(fov, -snapshot.translateZ);

  // glUniform acts on the bound program, so this must come before ApplySnapshot and DrawShells.
  shader.BindShader();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const int blend = BlendType();
  if (SmoothPoints(blend)) {
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  } else if (DrawsPoints()) {
    // Multisampling would draw these points as discs, the form of smooth points; the
    // draw mode chooses the form, so they stay squares with "Smooth edges" too.
    // The pass enables it again.
    glDisable(GL_MULTISAMPLE);
  }
  PrepareFrame(input, blend);
  ApplySnapshot(snapshot);

  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, input.Handle);
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, randomTexture.name);
  glActiveTexture(GL_TEXTURE0);

  const GLsizei stride = sizeof(SphereVertex);
  // BuildSphereVertices binds this buffer only when it rewrites it, so it is bound here in every
  // frame. The two pointer calls refer to the buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, sphereVertices);
  glVertexPointer(3, GL_FLOAT, stride, BufferOffset(offsetof(SphereVertex, x)));
  glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(offsetof(SphereVertex, s)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName());
  if (drawMode != kFilledQuads && !DrawsPoints()) glEnable(GL_LINE_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, drawMode == kOutlinedQuads ? GL_LINE : GL_FILL);
  DrawShells(uniforms, GL_QUADS);
  return FF_SUCCESS;
}

void QZMultiSphere::PrepareFrame(const FFGLTextureStruct& input, int blend) {
  // The remembered size starts at 0 × 0, so the first picture counts as a change. The flag must be
  // up before BuildSphereVertices runs below.
  if (input.Width != lastInputWidth || input.Height != lastInputHeight) {
    lastInputWidth = input.Width, lastInputHeight = input.Height;
    verticesDirty = true;
  }
  SetBlendState(blend);
  randomTexture.Regenerate(static_cast<uint32_t>(seed), noiseBytes.data(), kUnit1ThenUnit0);
  BuildSphereVertices(input);
  BuildSphereIndices();
}

// Outermost shell first, all with the same transform: factors 1, 1 − 1/countR, ...
void QZMultiSphere::DrawShells(const SphereUniforms& u, GLenum quadPrimitive) const {
  // With countR 4 the factors are 1, 0.75, 0.5 and 0.25. The innermost is 1/countR, so no shell
  // shrinks to the centre point.
  const float step = 1.0f / static_cast<float>(countR);
  float r = 1.0f;
  for (int shell = 0; shell < countR; ++shell) {
    glUniform1f(u.zCoord, r);
    DrawShell(quadPrimitive);
    r -= step;
  }
}

void QZMultiSphere::DrawShell(GLenum quadPrimitive) const {
  const int countX = sphere.countX, countY = sphere.countY;
  switch (drawMode) {
    // Offsets are in bytes, 4 per index and countX indices per ring: with countX 32, ring 3 starts
    // at byte 384. Random lines use the same loops over a list with other contents.
    case kRings: case kRandomLines:
      for (int ring = 0; ring < RingCount(countY); ++ring)
        glDrawElements(GL_LINE_LOOP, countX, GL_UNSIGNED_INT, BufferOffset(4u * ring * countX));
      break;
    case kGreatCircles: {
      // With countY 8 a loop has 30 indices, and loop j starts at byte 120·j. A great circle runs
      // down one side of the sphere and up the other, so countX / 2 loops take in all columns,
      // which needs the even countX declared in the constructor.
      const int loop = 4 * countY - 2;
      for (int j = 0; j < countX / 2; ++j)
        glDrawElements(GL_LINE_LOOP, loop, GL_UNSIGNED_INT, BufferOffset(4u * j * loop));
      break;
    }
    case kOutlinedQuads: case kFilledQuads:
      // At countY 1 the quad modes draw nothing. The list holds four indices per quad, which suits
      // GL_QUADS and GL_LINES_ADJACENCY alike; nullptr is offset 0 in the bound index buffer.
      if (countY > 1) glDrawElements(quadPrimitive, QuadIndexCount(countX, countY), GL_UNSIGNED_INT, nullptr);
      break;
    default: glDrawArrays(GL_POINTS, 0, VertexCount(countX, countY)); break;
  }
}

snapshot::SlotSnapshot QZMultiSphere::TakeSnapshot(double nearPlane) const {
  snapshot::SlotSnapshot s;
  const float viewerDistance = snapshot::ViewerDistance(nearPlane);
  // A setting of 0.5 gives 0, and the ends give −125 and +125.
  s.translateX = (positionX - 0.5f) * kExtent;
  s.translateY = (positionY - 0.5f) * kExtent;
  s.translateZ = snapshot::DepthTranslation(positionZ, kExtent, viewerDistance);  // the extent ignores "Size"
  s.rotateX = snapshot::RotationDegrees(rotateX);
  s.rotateY = snapshot::RotationDegrees(rotateY);
  s.rotateZ = snapshot::RotationDegrees(rotateZ);
  s.scaleX = s.scaleY = s.scaleZ = kExtent * size;
  s.pointSize = snapshot::PointSizePixels(width);
  s.lightFactor = snapshot::LightFactor(light);
  s.noiseAmplitude = snapshot::NoiseAmplitude(noise);
  s.valid = 1;
  return s;
}

// ceil(3·v): 0 (at v = 0, and for NaN) adds as 1 does.
QZMultiSphere::Blend QZMultiSphere::BlendType() const {
  // The default 0.5 gives 1.5, rounded up to 2, the maximum; 0.2 gives 1 and adds; 0.7 gives 3 and
  // is depth-tested.
  const float b = std::ceil(3.0f * blendType);
  if (!(b > 1.0f)) return kBlendAdd;  // NaN too
  return b >= 3.0f ? kBlendDepthTested : kBlendMaximum;
}

void QZMultiSphere::SetBlendState(int blend) const {
  glEnable(GL_BLEND);
  // Returns before the blend function and equation are touched. In the other two cases GL_MAX
  // ignores the blend factors, so GL_ONE, GL_ONE matters for adding alone.
  if (blend == kBlendDepthTested) {
    glEnable(GL_DEPTH_TEST);
    return;
  }
  glBlendFunc(GL_ONE, GL_ONE);
  glBlendEquation(blend == kBlendMaximum ? GL_MAX : GL_FUNC_ADD);
}

void QZMultiSphere::SetSnapshotUniforms(const SphereUniforms& u, const snapshot::SlotSnapshot& s) const {
  glUniform1f(u.randomize, s.noiseAmplitude);
  glUniform1f(u.light, s.lightFactor);
  glUniform1f(u.frame, 0.0f);
  // In the shader the radius is zCoord·(extrusion·bright + 1). Setting 0.5 becomes 0, a plain
  // sphere; 1 stays 1, where white doubles the radius; 0 becomes −1, where white falls into the
  // centre.
  glUniform1f(u.extrusion, (extrusion - 0.5f) * 2.0f);
}

// The whole placement goes to the shader as one matrix, turned half round Z;
// the modelview stays identity.
void QZMultiSphere::ApplySnapshot(const snapshot::SlotSnapshot& s) const {
  SetPointSize(s.pointSize);
  SetLineWidth(s.pointSize);
  SetSnapshotUniforms(uniforms, s);
  // GL's modelview serves as a calculator: the placement is built on it, read back and replaced by
  // the identity. The shader multiplies by rotation and not by the modelview, so translation and
  // scale have to be in this matrix too.
  GlMatrix modelview(GL_MODELVIEW);
  snapshot::LoadPlacement(modelview, s, 180.0f);
  float rotation[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, rotation);
  glLoadIdentity();
  glUniformMatrix4fv(uniforms.rotation, 1, GL_FALSE, rotation);
}

void QZMultiSphere::BuildSphereVertices(const FFGLTextureStruct& input) {
  if (!verticesDirty) return;
  // An FFGL host may pass a texture larger than its picture, and then only part of it may be
  // sampled: a picture 640 wide in a texture 1024 wide ends at 0.625.
  SetTextureRange(input.Width, input.Height, input.HardwareWidth, input.HardwareHeight, sphere);
  glBindBuffer(GL_ARRAY_BUFFER, sphereVertices);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!mapped) return;  // tried again next frame
  WriteSphereVertices(sphere, static_cast<SphereVertex*>(mapped));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  verticesDirty = false;
}

GLuint QZMultiSphere::IndexBufferName() const {
  switch (BufferFor(drawMode)) {
    case IndexBuffer::kRing: return ringIndices;
    case IndexBuffer::kMeridian: return meridianIndices;
    case IndexBuffer::kQuad: return quadIndices;
    default: return 0;
  }
}

// DrawShell has five indexed modes but there are three index buffers, so modes share them in turn.
// That is why a change of draw mode marks the list dirty even when the counts stay the same.
void QZMultiSphere::BuildSphereIndices() {
  if (!indicesDirty) return;
  const GLuint buffer = IndexBufferName();
  // A point mode has no list to write. Clearing the flag loses nothing, because leaving the point
  // modes changes "Draw mode", which raises it again.
  if (!buffer) {
    indicesDirty = false;
    return;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  void* mapped = glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (!mapped) return;
  WriteIndices(drawMode, sphere.countX, sphere.countY, static_cast<uint32_t>(seed), static_cast<uint32_t*>(mapped));
  glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
  indicesDirty = false;
}
