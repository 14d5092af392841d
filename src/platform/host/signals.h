// Ending cleanly on SIGTERM, SIGINT, SIGHUP and SIGQUIT. The handler does nothing but note the
// signal (an atomic flag) and write one byte to a self-pipe; the front end looks at the flag at
// its idle points and unwinds through the normal exit path, so that the drives give up their disk
// images' locks and working copies. A front end that cannot unwind in time (the program is busy
// and reaches no idle point) ends with the same status at once: a disk image's working copy left
// by a command cut short is never renamed over the image, and is removed when the image is next
// mounted.
#pragma once
#include <csignal>

namespace host {

// The exit status of a run ended by signal n, as a shell reports a process killed by it.
constexpr int signalStatus(int n) { return 128 + n; }

// Installs the handlers for as long as it lives and puts the previous ones back afterwards.
// One at a time; a second one while the first lives changes nothing.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Gives the signals back to their previous handlers before this object goes (a window
    // library that handles them itself can then take them).
    void release();

    // From now on a second signal of the kind that came first takes its default action: a
    // front end without a watchdog of its own can still be stopped when its program does not
    // end. (Each handler resets itself when it runs.)
    void letSecondSignalEnd();

private:
    void install(int flags);
    bool installed_ = false;
    struct sigaction previous_[4] = {};
};

// The first termination signal received since the handlers were installed, or 0.
int pendingTerminationSignal();

// A descriptor that becomes readable when a termination signal arrives (for poll or select);
// -1 while no handlers are installed.
int terminationSignalFd();

}  // namespace host
