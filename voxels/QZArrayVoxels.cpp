#include "QZArrayVoxels.h"

#include <new>

#include "Buffers.h"
#include "Matrix.h"
#include "Projection.h"
#include "RasterSize.h"
#include "StartUp.h"
#include "VideoPass.h"

namespace {

// Each point samples the history slice of its layer and the noise at its own
// place in the unit square, takes the layer's alpha and is pushed by the noise.
// The program text exactly as the effect has always compiled it, one statement a
// line and its tabs as "\t".
const char* const kVertexShader =
    R"(uniform float light;)"
    R"(uniform float frame;)"
    R"(uniform float alpha;)"
    R"(uniform float zCoord;)"
    R"(uniform float randomize;)"
    R"(uniform sampler2D randTexture;)"
    R"(uniform sampler3D inputTexture;)"
    R"(varying vec4 c;)"
    R"(void main(){)"
    R"(  vec4 pos = gl_Vertex;)"
    R"(  pos[2] = zCoord;)"
    R"(  vec2 texcoord = vec2(pos.x + 0.5, pos.y + 0.5);)"
    R"(  vec4 pRand = texture2D(randTexture, texcoord);)"
    "\t" R"( c = texture3D(inputTexture, vec3(texcoord[0], texcoord[1], frame));)"
    R"(  c[0] *= light;)"
    R"(  c[1] *= light;)"
    R"(  c[2] *= light;)"
    R"(  c[3] = alpha;)"
    R"(  pos += (pRand-vec4(0.5, 0.5, 0.5, 0.5))*randomize;)"
    R"(  gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * pos;)"
    R"(})";
const char* const kFragmentShader =
    R"(varying vec4 c;)"
    R"(void main() {)"
    R"(  gl_FragColor = c;)"
    R"(})";

constexpr int kCountXYRange = voxels::kMaxPointsPerAxis - 1;  // counts 1..500
constexpr int kCountZRange = voxels::kMaxLayers - 1;          // counts 1..128
constexpr int kSeedRange = 32767;

}  // namespace

QZArrayVoxels::QZArrayVoxels() {
  snapshot::SnapshotSettings& p = placement;
  DeclareParameters({
      // "Point Size", capital S, is spelt as hosts and saved presets match it: kept exactly on purpose.
      Float(kPointSize, "Point Size", 0.25f, p.pointSize),
      Float(kSize, "Size", 0.5f, p.size),
      Float(kLength, "Length", 0.5f, p.length),
      Count(kCountX, "Count by X", 0.1f, p.countX, kCountXYRange, 1).Marks(latticeDirty).ShowsCount(),
      Count(kCountY, "Count by Y", 0.1f, p.countY, kCountXYRange, 1).Marks(latticeDirty).ShowsCount(),
      Count(kCountZ, "Count by Z", 0.1f, p.countZ, kCountZRange, 1).ShowsCount(),
      Float(kPositionX, "Position by X", 0.5f, p.positionX),
      Float(kPositionY, "Position by Y", 0.5f, p.positionY),
      Float(kPositionZ, "Position by Z", 0.5f, p.positionZ),
      Float(kRotateX, "Rotate by X", 0.5f, p.rotateX),
      Float(kRotateY, "Rotate by Y", 0.5f, p.rotateY),
      Float(kRotateZ, "Rotate by Z", 0.5f, p.rotateZ),
      Float(kFov, "Fov", 0.5f, fov),
      Float(kPointForm, "Point form", 0.0f, pointForm),
      Float(kBlendType, "Blend type", 0.5f, blendType),
      Float(kLight, "Light", 1.0f, p.light),
      Float(kFade, "Fade", 0.0f, fade),
      Switch(kFreeze, "Freeze", false, freeze),
      Float(kRandomize, "Randomize", 0.0f, p.randomize),
      Count(kRandomSample, "Random sample", 0.0f, seed, kSeedRange, 0).Marks(randomTexture.dirty),
      Switch(kSmoothEdges, "Smooth edges", false, smoothEdges),
  });
}

void QZArrayVoxels::ParameterChanged(FFUInt32 index) {
  if (index == kFreeze && !freeze) history.writeIndex = 0;  // unfrozen, every frame goes to slot 0
}

// DeInitGL runs after a failed InitGL too, so each step leaves what it made
// where DeInitGL finds it.
FFResult QZArrayVoxels::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
  if (!CreateLatticeAndRecords() || !BuildProgram(program, kVertexShader, kFragmentShader)) return FF_FAIL;
  if (!history.CreateHistory(256, 256, snapshot::kHistorySlots, GL_NEAREST, GL_CLAMP)) return FF_FAIL;
  CreateNoise();
  return FF_SUCCESS;
}

bool QZArrayVoxels::CreateLatticeAndRecords() {
  CreateBuffer(pointLattice, GL_ARRAY_BUFFER, voxels::kLatticeBufferBytes);
  latticeDirty = true;  // a new buffer holds no points yet
  for (snapshot::SlotSnapshot& record : snapshots) record.valid = 0;
  noise.reset(new (std::nothrow) uint8_t[noise::kRandomTextureBytes]);
  return noise != nullptr;
}

bool QZArrayVoxels::BuildProgram(Program& built, const char* vertexSource, const char* fragmentSource) {
  if (!SetUpShader(extensions, built.shader,
                   {vertexSource, fragmentSource, nullptr, nullptr,
                    {{"inputTexture", &built.inputTexture, 0},
                     {"zCoord", &built.zCoord},
                     {"alpha", &built.alpha},
                     {"light", &built.light},
                     {"frame", &built.frame},
                     {"randomize", &built.randomize},
                     {"randTexture", &built.randTexture, 1}}}))
    return false;
  built.projection = built.shader.FindUniform("projection");
  built.modelview = built.shader.FindUniform("modelview");
  return true;
}

void QZArrayVoxels::CreateNoise() {
  randomTexture.Create(noise::ActiveUnit::kLeave);
  randomTexture.Regenerate(static_cast<uint32_t>(seed), noise.get(), noise::ActiveUnit::kLeave);
}

FFResult QZArrayVoxels::DeInitGL() {
  program.shader.FreeGLResources();
  DeleteBuffer(pointLattice);
  randomTexture.Delete();
  noise.reset();
  return FF_SUCCESS;
}

FFResult QZArrayVoxels::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  // Only round points are worth multisampling.
  VideoPass pass(*frame, {&history, Capture::kQuadFlushedTwice, &multisample, smoothEdges && RoundPoints(),
                          Flush::kNone});

  PrepareFrame(SetProjection(fov));
  program.shader.BindShader();
  glEnableClientState(GL_VERTEX_ARRAY);
  if (RoundPoints()) glEnable(GL_POINT_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);

  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_3D);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, randomTexture.name);
  glActiveTexture(GL_TEXTURE0);

  glBindBuffer(GL_ARRAY_BUFFER, pointLattice);
  glVertexPointer(2, GL_FLOAT, sizeof(voxels::LatticePoint), nullptr);
  DrawLayers(program);

  AdvanceHistory();
  return FF_SUCCESS;  // the pass puts the program, arrays, blending, point smoothing and textures back
}

void QZArrayVoxels::PrepareFrame(double nearPlane) {
  placement.viewerDistance = snapshot::ViewerDistance(nearPlane);
  snapshots[history.writeIndex] = snapshot::ComputeSnapshot(placement);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  SetBlendEquation();
  BuildLattice();
  randomTexture.Regenerate(static_cast<uint32_t>(seed), noise.get(), noise::ActiveUnit::kLeave);
}

// Blend type b = ceil(3·v): 0 and 1 add, 2 keeps the maximum, 3 subtracts the
// target from the points. The factors stay GL_ONE, so alpha only reaches the
// target's alpha channel. Compared rather than converted to an integer, so
// that an infinite or NaN value (adding) from a host is harmless.
void QZArrayVoxels::SetBlendEquation() const {
  const float scaled = 3.0f * blendType;
  glBlendEquation(scaled > 2.0f ? GL_FUNC_SUBTRACT : scaled > 1.0f ? GL_MAX : GL_FUNC_ADD);
}

// "Freeze" on is what moves the history on: each layer then keeps showing the
// frame it was captured with, frozen there as newer frames arrive, while unfrozen
// every frame goes to slot 0 and every layer shows the newest.
void QZArrayVoxels::AdvanceHistory() {
  if (freeze) history.AdvanceWriteIndex();
}

// Rewrites the grid only when a count changed; a failed mapping tries again next frame.
void QZArrayVoxels::BuildLattice() {
  if (!latticeDirty) return;
  glBindBuffer(GL_ARRAY_BUFFER, pointLattice);
  void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
  if (mapped) {
    voxels::WriteLattice({placement.countX, placement.countY}, static_cast<voxels::LatticePoint*>(mapped));
    latticeDirty = !glUnmapBuffer(GL_ARRAY_BUFFER);  // false: the contents were lost, write them again
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws layer after layer, front first, each from its slot's frame and record.
void QZArrayVoxels::DrawLayers(const Program& drawing) {
  const int layerCount = voxels::ComputeLayers({placement.countZ, history.writeIndex, freeze, fade}, layers);
  const int points = voxels::LatticePointCount({placement.countX, placement.countY});
  for (int i = 0; i < layerCount; ++i) {
    ApplySnapshot(drawing, layers[i].slot);
    glUniform1f(drawing.zCoord, layers[i].z);
    glUniform1f(drawing.alpha, layers[i].alpha);
    glDrawArrays(GL_POINTS, 0, points);
  }
}

// A slot never drawn yet shows this frame, with this frame's placement.
void QZArrayVoxels::ApplySnapshot(const Program& drawing, int slot) {
  const int k = snapshot::ResolveSlot(snapshots, slot, history.writeIndex);
  const snapshot::SlotSnapshot& r = snapshots[k];
  SetPointSize(r.pointSize);
  glUniform1f(drawing.randomize, r.noiseAmplitude);
  glUniform1f(drawing.light, r.lightFactor);
  glUniform1f(drawing.frame, history.SliceCoordinate(k));
  LoadPlacement(drawing, r);
}

void QZArrayVoxels::LoadPlacement(const Program&, const snapshot::SlotSnapshot& r) {
  GlMatrix modelview(GL_MODELVIEW);
  snapshot::LoadPlacement(modelview, r);
}
