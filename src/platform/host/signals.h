// Ending cleanly on SIGTERM, SIGINT, SIGHUP and SIGQUIT. The handler does nothing but note the
// signal (an atomic flag) and write one byte to a self-pipe; the front end looks at the flag at
// its idle points and unwinds through the normal exit path, so that the extracted disk image and
// every other temporary are removed by their owners. A front end that cannot unwind in time (the
// program is busy and reaches no idle point) removes the registered folders itself and ends with
// the same status.
#pragma once
#include <csignal>
#include <filesystem>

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

// Folders to remove when the run has to end without unwinding (a hang, or a signal that the
// program did not reach an idle point for). Thread-safe; removal takes read-only trees too.
void registerCleanupFolder(const std::filesystem::path& folder);
void unregisterCleanupFolder(const std::filesystem::path& folder);
void removeCleanupFolders();

}  // namespace host
