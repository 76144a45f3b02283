/*
 * Creates or receives the memory of a shared picture and maps it for reading and writing. Both
 * sides see the same bytes and nothing here locks them, so they have to take turns, as the
 * kProcess call and its answer make them do.
 */
#include "child/SharedPicture.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

SharedPicture::SharedPicture(int width, int height)
    : fd(memfd_create("stargarden-picture", MFD_CLOEXEC)), width(width), height(height) {
  if (!fd || ftruncate(fd.Get(), static_cast<off_t>(Bytes())) != 0)
    throw std::runtime_error(std::string("cannot make a shared picture: ") + std::strerror(errno));
  Map();
}

SharedPicture::SharedPicture(UniqueFd received, int width, int height)
    : fd(std::move(received)), width(width), height(height) {
  struct stat about {};
  // Touching a mapping beyond the end of its file raises SIGBUS, so the size is checked first:
  // 640x360 needs 921600 bytes.
  if (width <= 0 || height <= 0 || fstat(fd.Get(), &about) != 0 || static_cast<size_t>(about.st_size) < Bytes())
    throw std::runtime_error("a shared picture smaller than " + std::to_string(width) + "x" + std::to_string(height));
  Map();
}

SharedPicture::~SharedPicture() {
  if (pixels) munmap(pixels, Bytes());
}

void SharedPicture::Map() {
  void* mapped = mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (mapped == MAP_FAILED)
    throw std::runtime_error(std::string("cannot map a shared picture: ") + std::strerror(errno));
  pixels = static_cast<uint8_t*>(mapped);
}
