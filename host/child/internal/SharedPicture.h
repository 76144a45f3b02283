// SharedPicture.h — an RGBA picture of exactly width × height in shared memory
// (a memfd), mapped once by the side that makes it and once by the side that
// receives its descriptor, so a frame crosses between processes without a copy.
//
//   SharedPicture picture(1280, 720);                            // the parent
//   MessageWriter(kPictures).AddFd(picture.Fd()).Add(1280).Add(720)
//   SharedPicture same(reader.TakeFd(), 1280, 720);             // the child
#pragma once

#include <cstddef>
#include <cstdint>

#include "child/UniqueFd.h"

class SharedPicture {
 public:
  SharedPicture(int width, int height);               // a new one; throws std::runtime_error when it cannot
  SharedPicture(UniqueFd fd, int width, int height);  // one the other side made
  ~SharedPicture();
  SharedPicture(const SharedPicture&) = delete;
  SharedPicture& operator=(const SharedPicture&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }
  size_t Bytes() const { return static_cast<size_t>(width) * height * 4; }
  uint8_t* Pixels() const { return pixels; }
  int Fd() const { return fd.Get(); }

 private:
  void Map();

  UniqueFd fd;
  int width, height;
  uint8_t* pixels = nullptr;
};
