// CommandFolder.h — the folder of the running command (build/, or PREFIX/bin
// once installed), from which it finds its own files in either.
#pragma once

#include <string>

// Empty when the system does not say.
std::string CommandFolder();
