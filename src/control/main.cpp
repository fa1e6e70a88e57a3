// PIXTIMER: times the drawing operations of the graphics library in each
// selected video mode and logs the rates.
#include "driver.h"
#include "runtime.h"
#include "terminal.h"

int main(int argc, char** argv) {
    terminal::install_signal_handlers();
    try {
        return pixtimer_main(argc, argv);
    } catch (const ProgramExit& e) {
        // A run stopped by a signal ends, once its log is closed, as that
        // signal would have ended it.
        if (const int sig = terminal::stop_signal(); sig != 0 && e.code == 128 + sig) terminal::die_by_signal(sig);
        return e.code;
    }
}
