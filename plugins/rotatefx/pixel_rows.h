// How a result's rows are placed, shared by the rotatefx operations.
#pragma once

#include <cstdint>

#include "zelk/picture.h"

namespace rotatefx {

// The operations work in the source's storage coordinates. The result is
// made bottom-up whatever the source's row order; when the two differ, row
// y of the result (in the source's order) goes to memory row rows-1-y, so
// that the result shows on screen the way the operation turned it.
struct RowOrder {
  bool reversed = false;
  int32_t rows = 0;
  int32_t MemoryRow(int32_t row) const { return reversed ? rows - 1 - row : row; }
  static RowOrder For(const zelk::PixelLayout& source, const zelk::PixelLayout& result) {
    return {source.bottomUp != result.bottomUp, result.height};
  }
};

// Whether the host made the result exactly as asked (another layout would
// be written past its rows).
inline bool LaidOutAs(const zelk::PixelLayout& result, int32_t width, int32_t height,
                      int32_t depth) {
  return result.width == width && result.height == height && result.depth == depth;
}

}  // namespace rotatefx
