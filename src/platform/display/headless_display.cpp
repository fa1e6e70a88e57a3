// The headless display: the framebuffer is the screen, nothing else to show.
#include "platform/display/display.h"

namespace {

class HeadlessDisplay final : public Display {
public:
    const char* name() const override { return "headless"; }
    bool show(int, int, const char*) override { return true; }
    void hide() override {}
    void present(const uint8_t*, int, int, int, const uint32_t*) override {}
    bool next_key(int*) override { return false; }
    bool close_requested() override { return false; }
};

}  // namespace

std::unique_ptr<Display> make_headless_display() { return std::make_unique<HeadlessDisplay>(); }
