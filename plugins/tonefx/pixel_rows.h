// How a result's rows are paired with the source's, shared by every tonefx
// operation.
#pragma once

#include <cstdint>

#include "zelk/picture.h"

namespace tonefx {

// The result is made bottom-up whatever the source's row order; when the two
// differ, source memory row y is written to result memory row height-1-y so
// that every pixel keeps its place on screen.
struct RowOrder {
  bool reversed = false;
  int32_t height = 0;
  int32_t ResultRow(int32_t sourceRow) const { return reversed ? height - 1 - sourceRow : sourceRow; }
  static RowOrder Between(const zelk::PixelLayout& source, const zelk::PixelLayout& result) {
    return {source.bottomUp != result.bottomUp, source.height};
  }
};

// Whether the host made the result as it was asked to (a result laid out
// otherwise would be written past its rows).
inline bool ResultMatchesSource(const zelk::PixelLayout& source, const zelk::PixelLayout& result) {
  return result.depth == source.depth && result.width == source.width &&
         result.height == source.height;
}

}  // namespace tonefx
