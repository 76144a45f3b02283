/*
 * Reads OpenGL state back from the current context and turns each setting that differs from the
 * expected one into a line of text. Both generation checks fill a local Faults collector through
 * the helpers above them, carry on after a mismatch and return the lines in the order checked, so
 * one call can report several faults. They also change state: each switches the active texture
 * unit and ends on unit 0, and the FFGL 2 check takes errors off OpenGL's queue. PendingGlErrors
 * stands apart and only drains that queue.
 */
#include "core/GlStateFaults.h"

#include <cstdio>

namespace {

// Starts from -1 because glGetIntegerv leaves its output untouched when it rejects the name. A
// query the context does not support then shows up as a mismatch against 0 or an enum.
GLint Integer(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

std::string Hex(GLenum value) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", value);
  return text;
}

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "unknown";
  }
}

// The multiples of 5 (0, 5, 10, 15) are the diagonal, so the test reads the same in row or column
// order. The comparison is exact: a matrix multiplied back to nearly identity still counts as
// changed.
bool Identity(GLenum matrix) {
  float m[16];
  glGetFloatv(matrix, m);
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// Collects the lines of what differs.
struct Faults {
  std::vector<std::string> lines;
  void Expect(bool ok, const std::string& what) {
    if (!ok) lines.push_back(what);
  }
  // Enum values appear in decimal here: a blend source left at GL_SRC_ALPHA gives "blend source is
  // 770, not 1".
  void ExpectInteger(GLenum name, GLint expected, const char* what) {
    const GLint value = Integer(name);
    Expect(value == expected, std::string(what) + " is " + std::to_string(value) + ", not " + std::to_string(expected));
  }
  // OpenGL keeps separate bindings for drawing and reading, so a plugin that restored just one of
  // them is caught.
  void ExpectTarget(GLuint framebuffer, const int viewport[4]) {
    ExpectInteger(GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer), "draw framebuffer");
    ExpectInteger(GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer), "read framebuffer");
    GLint now[4] = {};
    glGetIntegerv(GL_VIEWPORT, now);
    Expect(now[0] == viewport[0] && now[1] == viewport[1] && now[2] == viewport[2] && now[3] == viewport[3],
           "viewport " + std::to_string(now[0]) + "," + std::to_string(now[1]) + " " + std::to_string(now[2]) + "x" +
               std::to_string(now[3]) + ", not the host's");
  }
  void ExpectBlendDefaults() {
    Expect(!glIsEnabled(GL_BLEND), "blending on");
    ExpectInteger(GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "blend equation");
    ExpectInteger(GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "blend equation alpha");
    ExpectInteger(GL_BLEND_SRC_RGB, GL_ONE, "blend source");
    ExpectInteger(GL_BLEND_SRC_ALPHA, GL_ONE, "blend source alpha");
    ExpectInteger(GL_BLEND_DST_RGB, GL_ZERO, "blend destination");
    ExpectInteger(GL_BLEND_DST_ALPHA, GL_ZERO, "blend destination alpha");
  }
};

void ExpectFixedFunctionDefaults(Faults& f) {
  f.ExpectInteger(GL_MATRIX_MODE, GL_MODELVIEW, "matrix mode");
  f.Expect(Identity(GL_PROJECTION_MATRIX), "projection matrix not identity");
  f.Expect(Identity(GL_MODELVIEW_MATRIX), "modelview matrix not identity");
  // Unit 1 comes first so that the loop ends with unit 0 active. The matrix, enables and bindings
  // queried inside belong to the active unit, so glActiveTexture must precede them.
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glActiveTexture(unit);
    const std::string name = "texture unit " + std::to_string(unit - GL_TEXTURE0);
    f.Expect(Identity(GL_TEXTURE_MATRIX), name + ": texture matrix not identity");
    f.Expect(!glIsEnabled(GL_TEXTURE_2D), name + ": GL_TEXTURE_2D enabled");
    f.Expect(!glIsEnabled(GL_TEXTURE_3D), name + ": GL_TEXTURE_3D enabled");
    f.Expect(Integer(GL_TEXTURE_BINDING_2D) == 0, name + ": a 2D texture bound");
    f.Expect(Integer(GL_TEXTURE_BINDING_3D) == 0, name + ": a 3D texture bound");
  }
  for (GLenum hint : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POLYGON_SMOOTH_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT})
    f.Expect(Integer(hint) == GL_DONT_CARE, "hint " + Hex(hint) + " not GL_DONT_CARE");
  float size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  f.Expect(size == 1.0f, "point size " + std::to_string(size));
  glGetFloatv(GL_LINE_WIDTH, &size);
  f.Expect(size == 1.0f, "line width " + std::to_string(size));
  f.Expect(!glIsEnabled(GL_POINT_SMOOTH), "point smoothing on");
  f.Expect(!glIsEnabled(GL_LINE_SMOOTH), "line smoothing on");
  for (GLenum array : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
    f.Expect(!glIsEnabled(array), "client array " + Hex(array) + " enabled");
}

}  // namespace

// Stops after eight entries, so the loop ends even if glGetError keeps reporting an error, as it
// can without a usable context.
std::vector<std::string> PendingGlErrors() {
  std::vector<std::string> errors;
  for (GLenum e = glGetError(); e != GL_NO_ERROR && errors.size() < 8; e = glGetError())
    errors.push_back(Hex(e) + " (" + ErrorName(e) + ")");
  return errors;
}

std::vector<std::string> Ffgl1StateFaults(GLuint framebuffer, const int viewport[4]) {
  Faults f;
  ExpectFixedFunctionDefaults(f);
  f.ExpectBlendDefaults();
  f.Expect(!glIsEnabled(GL_DEPTH_TEST), "depth test on");
  f.Expect(!glIsEnabled(GL_CULL_FACE), "culling on");
  // Holds the front mode, then the back mode. Zero is not GL_FILL, so a query that writes nothing
  // is reported as a fault.
  GLint polygonMode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  f.Expect(polygonMode[0] == GL_FILL && polygonMode[1] == GL_FILL, "polygons not filled");
  f.ExpectInteger(GL_CURRENT_PROGRAM, 0, "program");
  f.ExpectInteger(GL_ARRAY_BUFFER_BINDING, 0, "array buffer");
  f.ExpectInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING, 0, "element array buffer");
  // Each attribute index has its own enable flag, so they are asked one at a time; indices from 4
  // up are not looked at.
  for (GLuint attribute = 0; attribute < 4; ++attribute) {
    GLint enabled = 0;
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    f.Expect(enabled == 0, "vertex attribute array " + std::to_string(attribute) + " enabled");
  }
  f.ExpectTarget(framebuffer, viewport);
  return f.lines;
}

std::vector<std::string> Ffgl2StateFaults(GLuint framebuffer, int width, int height) {
  Faults f;
  // Read before the first query, so that an error already pending is not mistaken for one the
  // checks raise. Reading it also clears it.
  const GLenum error = glGetError();
  f.Expect(error == GL_NO_ERROR, "OpenGL error " + Hex(error) + " pending");
  f.ExpectInteger(GL_CURRENT_PROGRAM, 0, "program");
  // Has to come before the loop below, which moves the active unit itself.
  f.ExpectInteger(GL_ACTIVE_TEXTURE, GL_TEXTURE0, "active texture unit");
  // These are all queried for the active unit. The last one is a sampler object rather than a
  // texture, but it is bound per unit too and would override the texture's own filtering.
  const GLenum textureBindings[] = {
      GL_TEXTURE_BINDING_1D,       GL_TEXTURE_BINDING_2D,       GL_TEXTURE_BINDING_3D,
      GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_BINDING_RECTANGLE, GL_TEXTURE_BINDING_1D_ARRAY,
      GL_TEXTURE_BINDING_2D_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE,
      GL_TEXTURE_BINDING_BUFFER,   GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, GL_SAMPLER_BINDING};
  for (GLenum unit = 0; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum binding : textureBindings)
      f.Expect(Integer(binding) == 0, "texture unit " + std::to_string(unit) + " binds " + Hex(binding));
  }
  // The loop left unit 7 active; the next plugin call expects unit 0.
  glActiveTexture(GL_TEXTURE0);
  for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_UNIFORM_BUFFER_BINDING,
                         GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING, GL_DRAW_INDIRECT_BUFFER_BINDING,
                         GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING})
    f.Expect(Integer(binding) == 0, "binding " + Hex(binding) + " is " + std::to_string(Integer(binding)));

  GLint polygonMode[2] = {-1, -1};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  f.Expect(polygonMode[0] == GL_FILL, "polygons not filled");
  f.Expect(!glIsEnabled(GL_CULL_FACE), "culling on");
  f.ExpectInteger(GL_FRONT_FACE, GL_CCW, "front face");
  f.ExpectBlendDefaults();
  // Both start as false, so a query that writes nothing reads as a masked buffer and is reported.
  GLboolean depthMask = GL_FALSE, colourMask[4] = {};
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  f.Expect(depthMask, "depth writes off");
  f.Expect(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3], "a colour channel masked");
  f.Expect(!glIsEnabled(GL_DEPTH_TEST), "depth test on");
  f.ExpectInteger(GL_DEPTH_FUNC, GL_LESS, "depth function");
  const int viewport[4] = {0, 0, width, height};
  f.ExpectTarget(framebuffer, viewport);
  // A query the context rejects raises an error of its own. It is taken here and gets its own
  // line, which tells a fault in the checking from one in the plugin.
  const GLenum checkError = glGetError();
  f.Expect(checkError == GL_NO_ERROR, "OpenGL error " + Hex(checkError) + " from the checks themselves");
  return f.lines;
}
