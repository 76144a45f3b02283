// PluginProbe.h — a plugin loaded once in a child process before the command
// loads it for real. Loading runs the plugin's own code (its static start-up,
// FF_INITIALISE, FF_GETINFO, the parameter queries) before any frame; a plugin
// that crashes or hangs there ends the child, and the command refuses it with
// a message instead of dying with it. A crash in a later call (instantiation,
// a frame) still ends the command: catching those would mean drawing every
// frame in the child.
#pragma once

#include <string>

// Throws PluginError naming the plugin when the child crashed or did not finish
// within `seconds`. Other load failures are left to the real load, which names them.
void ProbePluginLoad(const std::string& path, int seconds = 5);
