// A pseudo-terminal of a test's own. Threads may open theirs side by side:
// the slave's name comes from ptsname_r, where ptsname's one buffer for the
// whole process could hand a thread another thread's terminal. The master is
// closed on exec, so no program that a test starts keeps another test's
// terminal open.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace pseudo_terminal {

struct Master {
    int fd = -1;  // -1: none could be opened
    std::string slave_name;
};

inline Master open_master() {
    Master master;
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) return master;
    char name[128];
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 ||
        ptsname_r(fd, name, sizeof name) != 0) {
        close(fd);
        return master;
    }
    master.fd = fd;
    master.slave_name = name;
    return master;
}

// The slave in the test's own process (a display writing to it), which does
// not become its controlling terminal.
inline int open_slave(const Master& master) { return ::open(master.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }

// In a child about to run a program: a session of its own whose controlling
// terminal is the slave, of this many columns and rows when they are given.
// The slave's descriptor, or -1.
inline int take_as_controlling_terminal(const Master& master, int columns = 0, int rows = 0) {
    setsid();
    const int slave = ::open(master.slave_name.c_str(), O_RDWR);
    if (slave < 0) return -1;
    ioctl(slave, TIOCSCTTY, 0);
    if (columns > 0 && rows > 0) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(slave, TIOCSWINSZ, &ws);
    }
    return slave;
}

// Local modes of a terminal display's picture or a key wait: no echo and no
// line editing, and Ctrl-C and Ctrl-Z still signals.
inline bool quiet(tcflag_t lflag) { return (lflag & (ICANON | ECHO)) == 0 && (lflag & ISIG) != 0; }

}  // namespace pseudo_terminal
