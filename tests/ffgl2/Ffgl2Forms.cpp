/*
 * Builds, once on the first call, the list that pairs every plugin named in a comma-separated
 * build setting with its classic name and its effect; a name without a matching effect file is
 * left out.
 */
#include <gtest/gtest.h>

#include "Ffgl2Forms.h"

#include <sstream>

#include "render/Effects.h"

const std::vector<Ffgl2Form>& Ffgl2Forms() {
  static const std::vector<Ffgl2Form> forms = [] {
    std::vector<Ffgl2Form> list;
    std::istringstream names(STARGARDEN_FFGL2_PLUGINS);
    std::string plugin;
    while (std::getline(names, plugin, ',')) {
      const std::string classic = plugin.substr(0, plugin.size() - 1);  // QZTunnel2 → QZTunnel
      for (const Effect& effect : Effects())
        if (effect.file == classic + ".so") list.push_back({plugin, classic, effect.name});
    }
    return list;
  }();
  return forms;
}

std::string FormName(const testing::TestParamInfo<Ffgl2Form>& info) { return info.param.plugin; }
