// CurrentContext.h — a fixture's first member: makes the shared context current
// before the fixture's GL members (instances, textures, targets) are built,
// which happens before SetUp.
#pragma once

#include "GlTest.h"

struct CurrentContext {
  CurrentContext() { SharedContext().MakeCurrent(); }
};
