// SharedLibrary.h — a plugin library opened as the platform's hosts open one
// (dlopen with RTLD_NOW | RTLD_LOCAL on Linux, LoadLibrary on Windows) and
// closed with this object.
//
//   SharedLibrary library("build/plugins/QZTunnel.so");   // throws std::runtime_error with the system's reason
//   void* entry = library.Symbol("plugMain");              // nullptr when it exports none
#pragma once

#include <string>

class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* Symbol(const char* name) const;
  // The platform's handle: the same for every opening of one file.
  void* Handle() const { return handle; }

 private:
  void* handle;
};
