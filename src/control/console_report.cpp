// The console report, in the console's own line ends.
#include "control/console_report.h"

#include "platform/runtime/console.h"

bool ConsoleReporter::report_mode(const ModeReport& report) {
    const ModeInfo& m = report.mode.info;
    console_print("\nPixels %d x %d x %d Colors %d bits/pixel\n\n", m.pixels_across, m.pixels_down, m.colours,
                  m.bits_per_pixel);
    for (int i = 0; i < test_count; ++i) {
        const TestResult& r = report.results[static_cast<size_t>(i)];
        console_print("%-15s%8.3f seconds %8.3fM pixels/second \n", timed_tests[i].report_label, r.seconds,
                      r.mpixels_per_second);
    }
    // A console that cannot be written is said when the program ends.
    return true;
}
