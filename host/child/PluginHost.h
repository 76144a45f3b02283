// PluginHost.h — the child's side of an isolated plugin: the hidden mode
// "stargarden __plugin-host PATH" makes its own headless OpenGL context, loads
// the plugin and answers its parent's calls (PluginProtocol.h) until the
// parent releases it or goes away. It installs no signal handler: a crash
// ends the child with its signal, which the parent reports; Ctrl-C, meant for
// the parent, is ignored.
#pragma once

#include <string>
#include <vector>

// The mode's main: arguments after the mode's name. Returns the exit status.
int RunPluginHost(const std::vector<std::string>& arguments);
