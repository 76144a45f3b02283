// Ffgl2Forms.h — the FFGL 2.1 plugins the build made, each with its 1.5 form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Ffgl2Form {
  std::string plugin;   // "QZTunnel2", in build/plugins-ffgl2/
  std::string classic;  // "QZTunnel", the 1.5 form in build/plugins/
  std::string effect;   // "tunnel", its short name in the list of effects
};

const std::vector<Ffgl2Form>& Ffgl2Forms();
// For test names: the plugin's name.
std::string FormName(const testing::TestParamInfo<Ffgl2Form>& info);
