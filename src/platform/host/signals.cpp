/*
 * Turns four termination signals into a flag and a readable descriptor that ordinary code can look
 * at in its own time. A handler gets no object to work on, so the flag and the pipe are shared
 * state of this file, held by one installation at a time.
 */
#include "platform/host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace host {

namespace {

constexpr int SIGNALS[4] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

std::atomic<int> pendingSignal{0};
std::atomic<int> pipeWrite{-1};
int pipeRead = -1;
bool anyInstalled = false;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Async-signal-safe: an atomic store and a write(2), errno kept.
extern "C" void onTerminationSignal(int n) {
    int expected = 0;
    // The exchange succeeds only from 0: with SIGINT (2) noted, a later SIGTERM (15) leaves the 2
    // in place.
    pendingSignal.compare_exchange_strong(expected, n);
    const int saved = errno;
    const int fd = pipeWrite.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(n);
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (anyInstalled) return;
    int fds[2];
    // Non-blocking, so that a full pipe cannot hang the handler. If pipe2 fails, both descriptors
    // stay -1 and the flag alone reports signals.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        pipeRead = fds[0];
        pipeWrite = fds[1];
    }
    pendingSignal = 0;
    install(SA_RESTART);
    installed_ = anyInstalled = true;
}

void TerminationSignals::install(int flags) {
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int n : SIGNALS) sigaddset(&action.sa_mask, n);
    action.sa_flags = flags;
    // The previous handlers are the ones from before the first installation.
    for (size_t i = 0; i < 4; ++i) ::sigaction(SIGNALS[i], &action, installed_ ? nullptr : &previous_[i]);
}

void TerminationSignals::letSecondSignalEnd() {
    // installed_ is already true here, so install leaves previous_ alone instead of saving this
    // file's own handler there.
    if (installed_) install(SA_RESTART | SA_RESETHAND);
}

TerminationSignals::~TerminationSignals() { release(); }

void TerminationSignals::release() {
    if (!installed_) return;
    // The handlers go back before the pipe closes, so later signals no longer come here.
    for (size_t i = 0; i < 4; ++i) ::sigaction(SIGNALS[i], &previous_[i], nullptr);
    const int fd = pipeWrite.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (pipeRead >= 0) ::close(pipeRead);
    pipeRead = -1;
    installed_ = anyInstalled = false;
    // The run that the signal ended is over: nothing it noted is left for the next one.
    pendingSignal = 0;
}

int pendingTerminationSignal() { return pendingSignal.load(); }

int terminationSignalFd() { return pipeRead; }

}  // namespace host
