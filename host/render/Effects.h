// Effects.h — the pack's effects by short name, as effects.cmake lists them,
// and where their plugin files are: next to the stargarden executable in
// plugins/ (the build folder), in lib/stargarden/plugins of the prefix it is
// installed in, or in the folder named by STARGARDEN_PLUGINS.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Effect {
  std::string name;  // short name: "tunnel"
  std::string file;  // plugin file: "QZTunnel.so"
  std::vector<std::string> gallery;  // its gallery pictures: "label: Name=value, Name=value"
};

const std::vector<Effect>& Effects();

// The effect of the list with this short name ("tunnel") or plugin file
// ("QZTunnel" or "QZTunnel.so"); nullptr for none.
const Effect* FindEffect(const std::string& nameOrFile);
// The short name of the listed effect whose plugin this file is ("tunnel" for
// "build/plugins/QZTunnel.so", "tunnel2" for its 2.1 form QZTunnel2.so); "" for
// a plugin outside the list.
std::string ShortName(const std::string& pluginPath);
// Whether text names the effect at position (0-based) of a chain, loaded from
// this plugin file: its position from 1 ("2"), plugin file name with or without
// extension, or short name.
bool NamesEffect(const std::string& text, size_t position, const std::string& pluginPath);
// "QZTunnel" from "build/plugins/QZTunnel.so".
std::string PluginStem(const std::string& path);

// The folder of the effects' FFGL 2.1 forms beside a plugin folder:
// build/plugins-ffgl2, PREFIX/lib/stargarden/plugins-ffgl2.
std::string Ffgl2Folder(const std::string& pluginFolder);
// Where the plugin of an effect is for this plugin folder, built or not: for
// its short name or plugin file ("tunnel", "QZTunnel") folder/QZTunnel.so, for
// either with "2" ("tunnel2", "QZTunnel2") its FFGL 2.1 form
// Ffgl2Folder(folder)/QZTunnel2.so; "" for a name that is no effect's.
std::string EffectPlugin(const std::string& name, const std::string& folder);

// $STARGARDEN_PLUGINS if set, else plugins/ beside the running executable if
// there is one, else the installed folder relative to it (PREFIX/bin/../lib/stargarden/plugins).
std::string PluginFolder();

// A short name ("tunnel", or "tunnel2" for the FFGL 2.1 form), a plugin file
// name ("QZTunnel" or "QZTunnel.so", looked for in the plugin folder, its 2.1
// folder, then the current folder) or a path to any FFGL plugin. Throws UsageError for an unknown name or a
// missing file, and PluginError for a plugin that crashes or hangs while it
// loads (PluginProbe.h).
std::string ResolvePlugin(const std::string& effectOrPath, const std::string& folder);
