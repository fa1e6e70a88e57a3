// The headless display: the framebuffer is the screen, nothing else to show
// but the run's progress on standard error when it is wanted there.
#include <unistd.h>

#include <optional>

#include "platform/display/display.h"
#include "platform/display/progress_line.h"

namespace {

class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay() {
        if (progress_line_wanted()) line_.emplace(STDERR_FILENO);
    }
    const char* name() const override { return "headless"; }
    bool show(int, int, const char*) override { return true; }
    void hide() override {
        if (line_) line_->wipe();
    }
    void set_status(const DisplayStatus& status) override {
        if (line_ && status.width > 0) line_->update(status);
    }
    void present(const uint8_t*, int, int, int, const uint32_t*) override {}
    bool next_key(int*) override { return false; }
    bool close_requested() override { return false; }

private:
    std::optional<ProgressLine> line_;
};

}  // namespace

std::unique_ptr<Display> make_headless_display() { return std::make_unique<HeadlessDisplay>(); }
