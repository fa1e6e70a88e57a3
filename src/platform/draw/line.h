// Inside the platform: the solid line that lineto and the stroke font draw.
#pragma once

#include <cstdint>

namespace gfx {

// A solid line in the current colour between two physical points, both end
// points included, clipped to the clip rectangle.
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace gfx
