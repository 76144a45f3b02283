// Version.h — what `stargarden --version` prints: the command's version, the
// FFGL API it hosts, and the versions of the libraries it runs with (as loaded,
// not as built against), OpenGL's from a context made for the purpose.
#pragma once

#include <string>

std::string VersionReport();
