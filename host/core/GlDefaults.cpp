/*
 * Overwrites the current context's state with fixed values, for the most part the ones OpenGL
 * starts with, so that settings left by earlier drawing do not carry over. ResetGlDefaults finds
 * out the profile once and passes it to the helpers, which skip the calls a core context would
 * reject. A context must be current and GLEW initialised beforehand, because entry points are
 * tested as GLEW's function pointers. The framebuffer binding and the viewport are left as they
 * are.
 */
#include "core/GlDefaults.h"

#include <GL/glew.h>

#include <algorithm>

// Entry points beyond OpenGL 1.1 are called only where the context has them:
// a context with extensions hidden may lack them, and a plugin then refuses to
// start rather than the host crashing. In a core-profile context only the
// state the core profile has is reset: the rest would be GL errors.
namespace {

bool CoreProfile() {
  // The profile mask exists from OpenGL 3.2 on; asking an older context for it would itself raise
  // a GL error.
  if (!GLEW_VERSION_3_2) return false;
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

GLint Limit(GLenum name) {
  // A refused query leaves the value untouched, so starting from 0 makes the loops that use the
  // limit do nothing.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Fixed-function units have enables, matrices and environments; every image
// unit a shader can sample has bindings.
void ResetTextureUnits(bool core) {
  // Asked for once and kept for later calls, as are the other limits.
  static const GLint combinedUnits = Limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  GLint fixedUnits = 0, coordinateSets = 0;
  if (!core) {
    // These limits belong to the fixed-function pipeline, so they are queried only outside a core
    // profile.
    static const GLint fixed = Limit(GL_MAX_TEXTURE_UNITS), sets = Limit(GL_MAX_TEXTURE_COORDS);
    fixedUnits = fixed;
    coordinateSets = sets;
  }
  // With 8 fixed and 192 combined units, units 191 down to 0 lose their bindings, and only 7 down
  // to 0 have fixed-function state to reset.
  const GLint imageUnits = std::max(fixedUnits, combinedUnits);
  // Without glActiveTexture there is just unit 0, and the loop runs once.
  for (GLint unit = glActiveTexture ? imageUnits - 1 : 0; unit >= 0; --unit) {
    if (glActiveTexture) glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP}) {
      glBindTexture(target, 0);
      if (unit < fixedUnits) glDisable(target);
    }
    if (unit >= fixedUnits) continue;
    for (GLenum generation : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
      glDisable(generation);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
  }
  // Client units are chosen by a selector of their own and counted by coordinate sets, hence a
  // second loop.
  for (GLint set = glClientActiveTexture ? coordinateSets - 1 : 0; set >= 0; --set) {
    if (glClientActiveTexture) glClientActiveTexture(GL_TEXTURE0 + set);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

void ResetArrays(bool core) {
  static const GLint attributes = Limit(GL_MAX_VERTEX_ATTRIBS);
  for (GLint a = 0; glDisableVertexAttribArray && a < attributes; ++a) glDisableVertexAttribArray(a);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY,
                       GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY})
    if (!core) glDisableClientState(array);
  // While a pixel buffer is bound, GL takes the pointer given to a pixel transfer as an offset
  // into that buffer, so a leftover binding would misdirect reads and uploads.
  for (GLenum buffer : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
    if (glBindBuffer) glBindBuffer(buffer, 0);
}

void ResetFragmentState(bool core) {
  glDisable(GL_BLEND);
  // One and zero write the source colour unchanged, even if blending is enabled later without
  // choosing factors.
  glBlendFunc(GL_ONE, GL_ZERO);
  if (glBlendEquation) glBlendEquation(GL_FUNC_ADD);
  if (glBlendColor) glBlendColor(0, 0, 0, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The depth, stencil and colour masks limit glClear as well as drawing, so one left closed would
  // keep old contents through a clear.
  glDepthMask(GL_TRUE);
  glDepthRange(0, 1);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(~0u);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  if (!core) {
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_COLOR_LOGIC_OP);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_DITHER);
  glEnable(GL_MULTISAMPLE);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
}

void ResetFixedFunctionRaster() {
  for (GLenum flag : {GL_POINT_SMOOTH, GL_POINT_SPRITE, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE, GL_LIGHTING,
                      GL_COLOR_MATERIAL, GL_NORMALIZE, GL_RESCALE_NORMAL, GL_FOG})
    glDisable(flag);
  glShadeModel(GL_SMOOTH);
  for (GLenum hint : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_FOG_HINT, GL_GENERATE_MIPMAP_HINT})
    glHint(hint, GL_DONT_CARE);
  // Under the GL_MODULATE environment, white leaves texture colours as they are.
  glColor4f(1, 1, 1, 1);
  glNormal3f(0, 0, 1);
}

void ResetRasterState(bool core) {
  // The clip plane and point size names share their values with the core profile's clip distances
  // and program point size, so this list is valid in both profiles.
  for (GLenum flag : {GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT,
                      GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_VERTEX_PROGRAM_POINT_SIZE, GL_CLIP_PLANE0, GL_CLIP_PLANE1,
                      GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5})
    glDisable(flag);
  if (!core) ResetFixedFunctionRaster();
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  // A core profile accepts the polygon mode only for both faces together.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPolygonOffset(0, 0);
  glPointSize(1);
  glLineWidth(1);
  for (GLenum hint : {GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT}) glHint(hint, GL_DONT_CARE);
  // An alignment of 4 pads rows to a multiple of four bytes: five RGB pixels of 15 bytes take 16.
  // A row length of 0 means the image's own width.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

}  // namespace

void ResetGlDefaults() {
  const bool core = CoreProfile();
  if (glUseProgram) glUseProgram(0);
  // A core context has the unsuffixed call; an older one may offer only the extension's.
  if (core)
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  else if (glBindRenderbufferEXT)
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  ResetTextureUnits(core);  // leaves unit 0 active, and its client unit
  ResetArrays(core);
  ResetFragmentState(core);
  ResetRasterState(core);
  if (core) return;
  // The texture reset leaves the texture matrix selected. Ending on GL_MODELVIEW restores OpenGL's
  // initial matrix mode.
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
}
