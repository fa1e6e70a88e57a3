// Where memory lands: every framebuffer on its 4096-byte boundary and every
// image buffer on 64 bytes, whatever the mode, the order of modes, the size and
// the display, so that a rate never depends on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/display.h"
#include "platform/draw/adapter.h"
#include "platform/draw/graphics.h"
#include "platform/runtime/image_memory.h"
#include "seams.h"

namespace {

class AlignmentTest : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    // Every mode, smallest to largest and back, so that each new screen size
    // allocates a new framebuffer, and each mode twice in a row, which keeps it.
    static void every_mode_lands_on_its_boundary() {
        const int16_t order[] = {mode_640x480x16,   mode_640x480x256,  mode_800x600x16,  mode_800x600x256,
                                 mode_1024x768x16,  mode_1024x768x256, mode_800x600x256, mode_640x480x16,
                                 mode_1024x768x256, mode_640x480x256};
        for (const int16_t mode : order) {
            SCOPED_TRACE(mode);
            ASSERT_NE(select_mode(mode), 0);
            const auto address = reinterpret_cast<uintptr_t>(seams::framebuffer());
            ASSERT_NE(address, 0u);
            EXPECT_EQ(address % gfx::framebuffer_alignment, 0u) << std::hex << address;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(gfx::state.pixels), address);
        }
        select_mode(mode_text_startup);
        EXPECT_EQ(seams::framebuffer(), nullptr);
    }
};

TEST_F(AlignmentTest, FramebufferOfEveryModeStartsOnItsBoundaryHeadless) { every_mode_lands_on_its_boundary(); }

#ifdef PIXTIMER_HAVE_SDL
TEST_F(AlignmentTest, FramebufferOfEveryModeStartsOnItsBoundaryInTheWindow) {
    if (!sdl_display_available()) GTEST_SKIP() << "no display reachable";
    seams::use_display(make_sdl_display());
    every_mode_lands_on_its_boundary();
}
#endif

TEST_F(AlignmentTest, ImageBuffersOfEverySizeStartOn64Bytes) {
    // Odd sizes and sizes either side of the boundary, and the timed tests'
    // own: a 141 x 101 pattern and the 553 x 25 strip in both depths.
    const int32_t sizes[] = {1,
                             6,
                             7,
                             63,
                             64,
                             65,
                             4095,
                             4097,
                             141 * 101 + 6,
                             (141 + 1) / 2 * 101 + 6,
                             553 * 25 + 6,
                             (553 + 1) / 2 * 25 + 6,
                             1024 * 768 + 6};
    std::vector<ImageBuffer> held;  // all alive at once, so none reuses another's memory
    for (const int32_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        ImageBuffer b = allocate_image(bytes);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.get()) % image_alignment, 0u);
        b[static_cast<size_t>(bytes) - 1] = 1;  // the whole size is there (the sanitizers check)
        held.push_back(std::move(b));
    }
}

}  // namespace
