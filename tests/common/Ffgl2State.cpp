/*
 * Compares the current context's state with a fixed list and gathers a line of text for each
 * mismatch, so one call reports them together instead of stopping at the first. Two small lambdas
 * do the comparing: one takes a ready-made condition, the other queries an integer and words the
 * message itself. The order matters, because pending errors and the active texture unit have to be
 * read before the checks disturb them.
 */
#include "Ffgl2State.h"

#include <cstdio>

namespace {

GLint Integer(GLenum name) {
  // A query that fails leaves the variable untouched, so an unsupported name yields -1, which
  // matches none of the expected values and shows up as a fault.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

std::string Hex(GLenum value) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

std::vector<std::string> Ffgl2StateFaults(GLuint framebuffer, int width, int height) {
  std::vector<std::string> faults;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) faults.push_back(what);
  };
  auto expectInteger = [&](GLenum name, GLint expected, const char* what) {
    const GLint value = Integer(name);
    expect(value == expected, std::string(what) + " is " + std::to_string(value) + ", not " + std::to_string(expected));
  };
  // Read before any query, since glGetError also clears what it returns; later it could not be
  // told from an error the checks raised.
  const GLenum error = glGetError();
  expect(error == GL_NO_ERROR, "OpenGL error " + Hex(error) + " pending");

  expectInteger(GL_CURRENT_PROGRAM, 0, "program");
  // Must come before the loop below, which changes the active unit itself.
  expectInteger(GL_ACTIVE_TEXTURE, GL_TEXTURE0, "active texture unit");
  const GLenum textureBindings[] = {
      GL_TEXTURE_BINDING_1D,       GL_TEXTURE_BINDING_2D,       GL_TEXTURE_BINDING_3D,
      GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_BINDING_RECTANGLE, GL_TEXTURE_BINDING_1D_ARRAY,
      GL_TEXTURE_BINDING_2D_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE,
      GL_TEXTURE_BINDING_BUFFER,   GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, GL_SAMPLER_BINDING};
  // Texture and sampler bindings are kept per unit and the query answers for the active one, so
  // each unit is selected in turn; units from 8 upwards are not looked at.
  for (GLenum unit = 0; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum binding : textureBindings)
      expect(Integer(binding) == 0, "texture unit " + std::to_string(unit) + " binds " + Hex(binding));
  }
  // The loop ends with unit 7 active; going back to 0 keeps the check from leaving behind a fault
  // of its own.
  glActiveTexture(GL_TEXTURE0);
  for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_UNIFORM_BUFFER_BINDING,
                         GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING, GL_DRAW_INDIRECT_BUFFER_BINDING,
                         GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING})
    expect(Integer(binding) == 0, "binding " + Hex(binding) + " is " + std::to_string(Integer(binding)));

  // Two elements, because the query can write separate front and back modes.
  GLint polygonMode[2] = {-1, -1};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  expect(polygonMode[0] == GL_FILL, "polygons not filled");
  expect(!glIsEnabled(GL_CULL_FACE), "culling on");
  expectInteger(GL_FRONT_FACE, GL_CCW, "front face");
  expect(!glIsEnabled(GL_BLEND), "blending on");
  expectInteger(GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "blend equation");
  expectInteger(GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "blend equation alpha");
  expectInteger(GL_BLEND_SRC_RGB, GL_ONE, "blend source");
  expectInteger(GL_BLEND_SRC_ALPHA, GL_ONE, "blend source alpha");
  expectInteger(GL_BLEND_DST_RGB, GL_ZERO, "blend destination");
  expectInteger(GL_BLEND_DST_ALPHA, GL_ZERO, "blend destination alpha");
  GLboolean depthMask = GL_FALSE, colourMask[4] = {};
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  expect(depthMask, "depth writes off");
  expect(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3], "a colour channel masked");
  expect(!glIsEnabled(GL_DEPTH_TEST), "depth test on");
  expectInteger(GL_DEPTH_FUNC, GL_LESS, "depth function");

  expectInteger(GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer), "draw framebuffer");
  expectInteger(GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer), "read framebuffer");
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  expect(viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width && viewport[3] == height,
         "viewport " + std::to_string(viewport[0]) + "," + std::to_string(viewport[1]) + " " +
             std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]) + ", not the host's");
  // Catches errors raised since the first glGetError, for instance by a binding name this context
  // does not know.
  const GLenum checkError = glGetError();
  expect(checkError == GL_NO_ERROR, "OpenGL error " + Hex(checkError) + " from the checks themselves");
  return faults;
}
