/*
 * Opens with dlopen, where RTLD_NOW makes unresolved functions fail at once; failure throws, so
 * the destructor has a handle.
 */
#include "core/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

SharedLibrary::SharedLibrary(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle) throw std::runtime_error(dlerror());
}

SharedLibrary::~SharedLibrary() { dlclose(handle); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle, name); }
