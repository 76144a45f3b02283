// GridSettings.h — what the box array and the screen array lay their grids out
// from (BoxGrid.h, ScreenGrid.h): their shared parameters, one type for both.
#pragma once

namespace arraygrid {

struct GridSettings {
  float aspect;      // input width / height
  double nearPlane;  // the projection's; the box array's rounded to single precision, as it has always drawn
  int countX, countY, countZ;
  float size, ratio;                      // "Size", "Ratio"
  float intervalX, intervalY, intervalZ;  // the stored intervals (parameter·100)
  float positionX, positionY, positionZ;  // "Position by X/Y/Z"
  bool autosize;                          // the screen array's "Autosize"; the box array has none
};

}  // namespace arraygrid
