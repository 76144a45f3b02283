// DrawSpy.h — the matrices in force at the last draw call of the test process.
//
// The test executables define glDrawArrays and glDrawElements themselves and
// export them, so a plugin loaded into the test binds its draw calls to these
// wrappers, which record the projection and modelview matrices and then call
// libGL. A frame's last draw is the effect's own, so a test reads what the
// effect drew with even though the frame puts the matrices back afterwards.
#pragma once

struct DrawMatrices {
  float projection[16];
  float modelview[16];
  int draws;  // draw calls since the last ResetDrawSpy
};

const DrawMatrices& LastDraw();
void ResetDrawSpy();
