/*
 * Draws the same nested spheres in a core OpenGL context, where the matrix stack, GL_QUADS and
 * GL_POINT_SMOOTH are gone. InitGL assembles four programs, one per kind of primitive, and records
 * the vertex layout once in a vertex array. ProcessOpenGL computes its matrices in memory, picks
 * the program by draw mode and lets geometry stages turn the shared index lists into faces and
 * wide lines. Parameters, geometry, noise and the shell loop come from QZMultiSphere, so a change
 * there reaches both forms.
 */
#include "QZMultiSphere2.h"

#include <cstddef>
#include <string>

#include "Buffers.h"
#include "Projection.h"
#include "RasterSize.h"
#include "StartUp.h"

using namespace multisphere;

namespace {

// QZMultiSphere's vertex stage in GLSL 4.10: the same sampling, extrusion, noise and products.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 rotation;
uniform float zCoord;
uniform float randomize;
uniform float extrusion;
uniform float light;
uniform sampler2D randTexture;
uniform sampler2D inputTexture;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
out Vertex { vec4 color; } vertex;
void main() {
  vec4 c = texture(inputTexture, texCoord);
  vertex.color = vec4(c.r * light, c.g * light, c.b * light, 1.0);
  float bright = (c.r + c.g + c.b) / 3.0;
  float lenCor = zCoord * (extrusion * bright + 1.0);
  vec4 pos = vec4(position, 1.0) * vec4(lenCor, lenCor, lenCor, 1.0);
  vec4 pRand = texture(randTexture, texCoord);
  pos += (pRand - vec4(0.5, 0.5, 0.5, 0.5)) * randomize;
  gl_Position = projection * rotation * pos;
})";

// Points and triangles: the vertex's colour; smoothed points cut to a disc.
const char* const kFragmentHead = R"(#version 410
uniform bool discs;
in Vertex { vec4 color; } vertex;
out vec4 fragColor;
)";
// CutToDisc has to be defined before this text, so InitGL puts kRoundPointGlsl between
// kFragmentHead and this part.
const char* const kFragmentMain = R"(
void main() {
  if (discs) CutToDisc();
  fragColor = vertex.color;
})";

// A quad's two triangles, split along the diagonal 0–2 as GL_QUADS is.
const char* const kFaceGeometry = R"(#version 410
layout(lines_adjacency) in;
layout(triangle_strip, max_vertices = 4) out;
in Vertex { vec4 color; } vertices[];
out Vertex { vec4 color; } vertex;
void main() {
  const int order[4] = int[4](1, 2, 0, 3);
  for (int k = 0; k < 4; ++k) {
    gl_Position = gl_in[order[k]].gl_Position;
    vertex.color = vertices[order[k]].color;
    EmitVertex();
  }
})";

// A line lineWidth pixels wide as a quad, as the 1.5 form's smoothed wide lines
// are drawn: clipped to the near and far planes first, then widened in window
// space; smoothed (feather 1) half a pixel wider on each side and half a pixel
// longer at each end, the alpha falling to 0 over that outer pixel.
const char* const kWideLineGeometry = R"(
uniform vec2 viewport;
uniform float lineWidth;
uniform float feather;
in Vertex { vec4 color; } vertices[];
out Line { vec4 color; noperspective vec2 offset; flat vec2 halfSize; } line;

void Corner(vec4 clip, vec2 window, vec4 color, vec2 offset, vec2 halfSize) {
  gl_Position = vec4(window / (0.5 * viewport) * clip.w, clip.z, clip.w);
  line.color = color;
  line.offset = offset;
  line.halfSize = halfSize;
  EmitVertex();
}

void WideLine(int i, int j) {
  vec4 a = gl_in[i].gl_Position, b = gl_in[j].gl_Position;
  vec4 colorA = vertices[i].color, colorB = vertices[j].color;
  for (float side = 1.0; side >= -1.0; side -= 2.0) {  // the near plane, then the far plane
    float da = a.w + side * a.z, db = b.w + side * b.z;
    if (da < 0.0 && db < 0.0) return;
    if (da < 0.0) {
      float t = da / (da - db);
      a = mix(a, b, t);
      colorA = mix(colorA, colorB, t);
    } else if (db < 0.0) {
      float t = db / (db - da);
      b = mix(b, a, t);
      colorB = mix(colorB, colorA, t);
    }
  }
  vec2 pa = a.xy / a.w * 0.5 * viewport, pb = b.xy / b.w * 0.5 * viewport;
  float len = length(pb - pa);
  vec2 along = len > 0.0 ? (pb - pa) / len : vec2(1.0, 0.0), across = vec2(-along.y, along.x);
  vec2 halfSize = vec2(0.5 * lineWidth, 0.5 * len) + 0.5 * feather;
  vec2 ends = along * 0.5 * feather, sides = across * halfSize.x;
  Corner(a, pa - ends + sides, colorA, vec2(halfSize.x, -halfSize.y), halfSize);
  Corner(a, pa - ends - sides, colorA, -halfSize, halfSize);
  Corner(b, pb + ends + sides, colorB, halfSize, halfSize);
  Corner(b, pb + ends - sides, colorB, vec2(-halfSize.x, halfSize.y), halfSize);
  EndPrimitive();
}
)";
// The heads come first when InitGL joins the pieces, because #version must open a shader. One line
// becomes one strip of four corners.
const char* const kLineHead = R"(#version 410
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
)";
const char* const kLineMain = "void main() { WideLine(0, 1); }\n";
// A quad's four edges, as polygon mode GL_LINE draws them.
const char* const kOutlineHead = R"(#version 410
layout(lines_adjacency) in;
layout(triangle_strip, max_vertices = 16) out;
)";
// Four lines of four corners each make up the 16 of max_vertices; the last line closes the quad
// from corner 3 to 0.
const char* const kOutlineMain = "void main() { WideLine(0, 1); WideLine(1, 2); WideLine(2, 3); WideLine(3, 0); }\n";
// With lineWidth 3 and feather 1, halfSize.x is 2: the factor is 1 up to 1 pixel from the middle,
// 0.5 at the nominal edge at 1.5 and 0 at 2. Multiplying by inside.y fades the ends in the same
// way.
const char* const kLineFragment = R"(#version 410
uniform float feather;
in Line { vec4 color; noperspective vec2 offset; flat vec2 halfSize; } line;
out vec4 fragColor;
void main() {
  vec2 inside = clamp(line.halfSize - abs(line.offset), 0.0, 1.0);
  fragColor = line.color;
  if (feather > 0.0) fragColor.a *= inside.x * inside.y;
})";

}  // namespace

FFResult QZMultiSphere2::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create()) return FF_FAIL;
  CreateBuffers();
  const std::string pointFragment = std::string(kFragmentHead) + kRoundPointGlsl + kFragmentMain;
  const std::string lineGeometry = std::string(kLineHead) + kWideLineGeometry + kLineMain;
  const std::string outlineGeometry = std::string(kOutlineHead) + kWideLineGeometry + kOutlineMain;
  // The rows must stand in the order of ProgramKind, since ProgramFor's result indexes the
  // programs built from them. The pointers reach into the strings above, which must live until the
  // loop is done.
  const char* const sources[kProgramCount][2] = {{pointFragment.c_str(), nullptr},
                                                 {kLineFragment, lineGeometry.c_str()},
                                                 {kLineFragment, outlineGeometry.c_str()},
                                                 {pointFragment.c_str(), kFaceGeometry}};
  for (int kind = 0; kind < kProgramCount; ++kind) {
    Program& p = programs[kind];
    if (!BuildProgram(p.shader, p.uniforms, kVertexSource, sources[kind][0], sources[kind][1])) return FF_FAIL;
    p.projection = p.shader.FindUniform("projection");
    p.lineWidth = p.shader.FindUniform("lineWidth");
    p.viewport = p.shader.FindUniform("viewport");
    p.feather = p.shader.FindUniform("feather");
    p.discs = p.shader.FindUniform("discs");
  }

  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  // glVertexAttribPointer records the buffer bound at the time of the call in the vertex array, so
  // sphereVertices must be bound first. Locations 0 and 1 are those in the vertex stage's layout
  // qualifiers.
  glBindBuffer(GL_ARRAY_BUFFER, sphereVertices);
  const GLsizei stride = sizeof(SphereVertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(SphereVertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(SphereVertex, s)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  CreateNoise();
  return FF_SUCCESS;
}

FFResult QZMultiSphere2::DeInitGL() {
  for (Program& p : programs) p.shader.FreeGLResources();
  // A start-up that stopped early has no vertex array yet; the 0 set afterwards makes a second
  // call skip the deletion.
  if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
  vertexArray = 0;
  DeleteBuffersAndNoise();
  return FF_SUCCESS;
}

// A geometry stage's input layout must match the primitive that DrawShell issues, or GL rejects
// the draw call: line loops feed layout(lines), quad lists feed layout(lines_adjacency). Any other
// mode falls to points, as it does in DrawShell.
QZMultiSphere2::ProgramKind QZMultiSphere2::ProgramFor(int mode) const {
  switch (mode) {
    case kRings: case kGreatCircles: case kRandomLines: return kLineProgram;
    case kOutlinedQuads: return kOutlineProgram;
    case kFilledQuads: return kFaceProgram;
    default: return kPointProgram;
  }
}

FFResult QZMultiSphere2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  CoreVideoPass pass(core, *frame, {nullptr, Capture::kNone, &multisample, smoothEdges});

  const snapshot::SlotSnapshot snapshot = TakeSnapshot(NearPlane(fov));
  // As in the 1.5 form: the far plane through the centre, unless "Draw back" is on.
  const Matrix4 projection = drawBack ? ProjectionMatrix(fov) : ProjectionMatrixFar(fov, -snapshot.translateZ);
  // LoadPlacement fills a matrix in memory here, in place of the GL modelview that ApplySnapshot
  // reads back; the half turn of 180 degrees is the same.
  Matrix4 rotation;
  snapshot::LoadPlacement(rotation, snapshot, 180.0f);
  const int blend = BlendType();
  // Multisampled, the 1.5 form's points are squares, smoothed ones with smoothed edges.
  if (DrawsPoints() && !SmoothPoints(blend)) glDisable(GL_MULTISAMPLE);
  // Core GL rasterises points as squares, so the fragment stage has to cut the discs itself, and
  // does so only when the pass is not multisampled.
  const bool discs = SmoothPoints(blend) && !pass.Multisampled();

  glBindVertexArray(vertexArray);  // the index buffers bind to it
  PrepareFrame(input, blend);
  Program& program = programs[ProgramFor(drawMode)];
  program.shader.BindShader();
  SetSnapshotUniforms(program.uniforms, snapshot);
  glUniformMatrix4fv(program.projection, 1, GL_FALSE, projection.Floats().data());
  glUniformMatrix4fv(program.uniforms.rotation, 1, GL_FALSE, rotation.Floats().data());
  SetPointSize(CorePointSize(snapshot.pointSize, SmoothPoints(blend), discs));
  // These uniforms are set whichever program is bound, although the point program has no lineWidth
  // and the line programs have no discs: glUniform ignores location −1.
  glUniform1i(program.discs, discs);
  // The line width equals the point size, as in ApplySnapshot. The geometry stage does the
  // widening and needs the viewport to convert between pixels and clip space.
  glUniform1f(program.lineWidth, snapshot.pointSize);
  glUniform2f(program.viewport, static_cast<float>(pass.ViewportWidth()), static_cast<float>(pass.ViewportHeight()));
  // Multisampled, the 1.5 form's smoothed lines are plain wide lines with smoothed edges.
  glUniform1f(program.feather, pass.Multisampled() ? 0.0f : 1.0f);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.Handle);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, randomTexture.name);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName());
  // GL_LINES_ADJACENCY takes four indices at a time, as GL_QUADS does, so the quad lists serve
  // unchanged and the geometry stage receives one whole quad per call.
  DrawShells(program.uniforms, GL_LINES_ADJACENCY);
  return FF_SUCCESS;
}
