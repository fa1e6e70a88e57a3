// PIXTIMER: times the drawing operations of the graphics library in each
// selected video mode and logs the rates.
#include "driver.h"
#include "runtime.h"

int main(int argc, char** argv) {
    try {
        return pixtimer_main(argc, argv);
    } catch (const ProgramExit& e) {
        return e.code;
    }
}
