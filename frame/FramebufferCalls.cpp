/*
 * Selects the set of framebuffer entry points that matches how an object was made.
 */
#include "FramebufferCalls.h"

FramebufferCalls FramebufferCallsOf(FramebufferApi api) {
  if (api == FramebufferApi::kCore)
    return {glGenFramebuffers, glBindFramebuffer, glDeleteFramebuffers, glGenRenderbuffers, glBindRenderbuffer,
            glDeleteRenderbuffers, glRenderbufferStorageMultisample, glFramebufferRenderbuffer, glBlitFramebuffer};
  // Values fill the struct by position, so both lists must keep its field order.
  return {glGenFramebuffersEXT, glBindFramebufferEXT, glDeleteFramebuffersEXT, glGenRenderbuffersEXT,
          glBindRenderbufferEXT, glDeleteRenderbuffersEXT, glRenderbufferStorageMultisampleEXT,
          glFramebufferRenderbufferEXT, glBlitFramebufferEXT};
}
