// Image buffers: their size, grab and put.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/draw/adapter.h"
#include "platform/draw/clip.h"
#include "platform/draw/graphics.h"
#include "platform/draw/spans.h"

namespace {

// The 6-byte header: width, height, bits per pixel, little-endian 16 bits each.
struct ImageHeader {
    uint32_t width, height, bits;
};

// Fields are stored byte by byte, so the buffer needs no alignment and the layout is the same on
// any byte order. A width of 300 becomes 0x2C, 0x01; bits above the low 16 of a field are dropped.
void write_header(uint8_t* buffer, const ImageHeader& h) {
    const uint32_t fields[3] = {h.width, h.height, h.bits};
    for (int i = 0; i < 3; ++i) {
        buffer[2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8 & 0xFF);
    }
}

// The fields come back unsigned, 0 to 65535, so a stored size can never turn negative in the
// clipping sums of putimage.
ImageHeader read_header(const uint8_t* buffer) {
    auto field = [buffer](int i) { return static_cast<uint32_t>(buffer[2 * i] | buffer[2 * i + 1] << 8); };
    return {field(0), field(1), field(2)};
}

// Bytes per stored row: packed nibbles padded to 4-byte words, or a byte each.
int64_t row_bytes(int64_t width, uint32_t bits) { return bits == 4 ? 4 * ((width + 7) / 8) : width; }

// With no current mode, or at any depth other than 8, the answer is 4, so image_bytes still gives
// a size when there is nothing to draw on.
uint32_t mode_bits() {
    const gfx::ModeDescription* m = gfx::current_mode();
    return m != nullptr && m->bits_per_pixel == 8 ? 8 : 4;
}

}  // namespace

// Saturates at INT32_MAX for rectangles whose image could not be held (only
// possible for sizes far beyond any screen).
int32_t image_bytes(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Widening before the subtraction keeps the extreme int16_t corners exact, and the absolute
    // value lets the corners come in either order.
    const int64_t w = std::abs(int64_t{x2} - x1) + 1, rows = std::abs(int64_t{y2} - y1) + 1;
    // At 4 bits a 5 x 3 rectangle takes 4 * ((5 + 7) / 8) = 4 bytes a row, hence 6 + 4 * 3 = 18
    // bytes.
    const int64_t bytes = image_header_bytes + row_bytes(w, mode_bits()) * rows;
    return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

// Stores only the part inside the clip rectangle, and the header holds that reduced size, so a
// buffer sized by image_bytes for the same corners in the same mode is large enough. How much was
// cut off at the left or top is not recorded.
void grab_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
    const gfx::DrawState& s = gfx::state;
    if (buffer == nullptr || !gfx::can_draw(s)) return;
    const uint32_t bits = mode_bits();
    int32_t left = std::min<int32_t>(x1, x2) + s.origin_x, right = std::max<int32_t>(x1, x2) + s.origin_x;
    int32_t top = std::min<int32_t>(y1, y2) + s.origin_y, bottom = std::max<int32_t>(y1, y2) + s.origin_y;
    left = std::max(left, s.clip_left);
    top = std::max(top, s.clip_top);
    right = std::min(right, s.clip_left + static_cast<int32_t>(s.clip_width) - 1);
    bottom = std::min(bottom, s.clip_top + static_cast<int32_t>(s.clip_height) - 1);
    if (left > right || top > bottom) {
        // A zero size still leaves a valid header, which putimage reads as nothing to draw.
        write_header(buffer, {0, 0, bits});
        return;
    }
    const uint32_t w = static_cast<uint32_t>(right - left + 1), h = static_cast<uint32_t>(bottom - top + 1);
    write_header(buffer, {w, h, bits});
    const size_t stride = static_cast<size_t>(row_bytes(w, bits));
    uint8_t* dst = buffer + image_header_bytes;
    const ptrdiff_t screen_stride = s.pitch;
    const uint8_t* src = s.pixels + static_cast<ptrdiff_t>(top) * screen_stride + left;
    if (bits == 8) {
        gfx::spans::copy_rows(dst, static_cast<ptrdiff_t>(stride), src, screen_stride, w, h);
        return;
    }
    for (uint32_t y = 0; y < h; ++y, dst += stride, src += screen_stride) {
        gfx::spans::pack_nibbles(dst, src, w);
        // For w = 5 the pixels take 3 bytes of a 4-byte row; the last byte is cleared so that
        // equal pictures give equal buffers.
        const size_t used = (w + 1) / 2;
        std::memset(dst + used, 0, stride - used);
    }
}

// Actions other than put_copy and put_inverse, and headers of other depths,
// draw nothing.
void putimage(int16_t x, int16_t y, const uint8_t* buffer, int16_t action) {
    const gfx::DrawState& s = gfx::state;
    if (buffer == nullptr || !gfx::can_draw(s) || (action != put_copy && action != put_inverse)) return;
    const ImageHeader head = read_header(buffer);
    if (head.width == 0 || head.height == 0 || (head.bits != 4 && head.bits != 8)) return;

    // The image's box on the screen, cut to the clip rectangle.
    const int32_t x0 = x + s.origin_x, y0 = y + s.origin_y;
    // Clipping may move the start inward: with x0 = -3 and a clip starting at 0, left is 0 and
    // from_x below becomes 3, skipping three image columns.
    const int32_t left = std::max(x0, s.clip_left), top = std::max(y0, s.clip_top);
    const int32_t right =
        std::min(x0 + static_cast<int32_t>(head.width) - 1, s.clip_left + static_cast<int32_t>(s.clip_width) - 1);
    const int32_t bottom =
        std::min(y0 + static_cast<int32_t>(head.height) - 1, s.clip_top + static_cast<int32_t>(s.clip_height) - 1);
    if (left > right || top > bottom) return;

    const size_t n = static_cast<size_t>(right - left + 1);
    const size_t from_x = static_cast<size_t>(left - x0);
    // The stride follows the depth in the header, not that of the current mode, so an image
    // grabbed at one depth can be put at the other.
    const size_t stride = static_cast<size_t>(row_bytes(head.width, head.bits));
    const uint8_t* src = buffer + image_header_bytes + static_cast<size_t>(top - y0) * stride;
    const ptrdiff_t screen_stride = s.pitch;
    uint8_t* dst = s.pixels + static_cast<ptrdiff_t>(top) * screen_stride + left;
    const uint8_t mask = s.colour_mask;
    const bool inverse = action == put_inverse;
    const size_t rows = static_cast<size_t>(bottom - top + 1);

    if (head.bits == 8) {
        // One byte a pixel lets the pointer skip the cut columns; packed rows pass from_x on
        // instead, since an odd start falls inside a byte.
        src += from_x;
        // A plain copy is right only when the mask keeps all eight bits; with 16 colours, stored
        // values above 15 have to be masked.
        if (!inverse && mask == 0xFF) {
            gfx::spans::copy_rows(dst, screen_stride, src, static_cast<ptrdiff_t>(stride), n, rows);
        } else {
            for (size_t r = 0; r < rows; ++r, src += stride, dst += screen_stride)
                gfx::spans::copy_masked(dst, src, n, inverse ? 0xFF : 0x00, mask);
        }
        return;
    }
    // Pixels below 16: the inverse masked to the mode's colours is an XOR.
    const uint8_t flip = inverse ? mask : 0;
    const ptrdiff_t image_stride = static_cast<ptrdiff_t>(stride);
    // Putting pixel 5 inverted gives 5 ^ 15 = 10 with 16 colours and 5 ^ 255 = 250 with 256.
    if (flip == 0) {
        gfx::spans::expand_rows<false>(dst, screen_stride, src, image_stride, from_x, n, rows, 0);
    } else {
        gfx::spans::expand_rows<true>(dst, screen_stride, src, image_stride, from_x, n, rows, flip);
    }
}
