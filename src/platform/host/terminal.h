// The terminal the program runs in: the raw mode of a key wait, the quiet
// mode and the screen of a terminal display, and every way back to the
// terminal as it was: the normal end, a failure, a signal, Ctrl-Z.
#pragma once

namespace terminal {

// Raw mode on standard input for one key wait: no echo, no line buffering;
// Ctrl-C and Ctrl-Z still raise their signals. False (and nothing changed)
// when standard input is not a terminal.
bool enter_raw();
void leave_raw();

// The same modes for as long as a terminal display shows the screens, so that
// keys typed meanwhile never land on the picture; they wait for the next key
// wait as before. A key wait's raw mode nests inside and leaves them as they
// are. False (and nothing changed) when standard input is not a terminal, or
// when the program runs in the background of it.
bool enter_quiet();
void leave_quiet();

// A display that changed the terminal's screen names the bytes that undo the
// change (leave the alternate screen, show the cursor) and the bytes that
// make it again; the undo bytes go to standard output on every way out until
// the display clears them. Both must stay valid until cleared.
void set_screen_change(const char* undo, const char* redo);
void clear_screen_change();

// Puts the terminal back as it was: the screen first, then the modes (raw and
// quiet both undone). Safe in a signal handler.
void restore();

// After Ctrl-Z and fg the program's changes are made again; a display asks
// here whether it must draw its whole picture again.
bool take_redraw_request();

// Installs the signal handlers, once, at program start. The asynchronous
// signals whose default action ends the process (INT, TERM, HUP, QUIT, USR1,
// ALRM, PIPE and the like) ask the run to stop: it stops at its next clock
// reading or wait, ends in text mode with the log closed, and the process
// then dies of that signal (a second signal ends it at once, the terminal
// put back first). A SIGPIPE of the program's own write to a pipe without a
// reader is not one: that write fails with EPIPE. Fault signals put the
// terminal back and go on to their previous action. SIGXFSZ is ignored, so a write past the file-size limit
// fails like any other write. Ctrl-Z puts the terminal back before stopping.
void install_signal_handlers();

// The signal that asked the run to stop, or 0.
int stop_signal();

// The signal's name ("SIGINT"), or "signal N".
const char* signal_name(int sig);

// Ends the process with this signal's default action, the terminal put back.
[[noreturn]] void die_by_signal(int sig);

}  // namespace terminal
