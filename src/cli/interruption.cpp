/*
 * Blocks SIGINT, SIGTERM and SIGHUP while a guard lives and leaves them to a watcher thread, which
 * runs the caller's callback, removes leftovers and ends the process by that same signal. The
 * constructor sets the mask and starts the watcher; the destructor wakes it through an eventfd,
 * joins it and restores the mask.
 */
#include "cli/interruption.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "image/leftovers.h"

namespace pyrelume {

std::string interruptedLine(const std::string& command, int signal, const std::string& progress) {
    return "pyrelume-cli " + command + ": " + strsignal(signal) + ": stopped" + progress +
           "; the files under way leave nothing behind";
}

InterruptionGuard::InterruptionGuard(std::function<void(int)> beforeEnd)
    : beforeEnd_(std::move(beforeEnd)) {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&signals_, signal);
    }
    // A thread inherits the mask of the one that starts it, so the guard has to exist before
    // worker threads do; otherwise a worker could take the signal by its default action.
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    signalsFd_ = signalfd(-1, &signals_, SFD_CLOEXEC);
    wakeUpFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalsFd_ < 0 || wakeUpFd_ < 0) {
        // Without them the signals keep their usual effect: the run ends at once.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        return;
    }
    watcher_ = std::thread([this] { watch(); });
}

InterruptionGuard::~InterruptionGuard() {
    if (watcher_.joinable()) {
        // An eventfd takes eight-byte writes, and a count above zero makes it readable, which ends
        // the poll in watch().
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeUpFd_, &one, sizeof one);
        watcher_.join();
        // A signal that came in the meantime is still pending and now takes its course.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    for (const int fd : {signalsFd_, wakeUpFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void InterruptionGuard::watch() {
    pollfd watched[] = {{signalsFd_, POLLIN, 0}, {wakeUpFd_, POLLIN, 0}};
    signalfd_siginfo info{};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            continue;  // EINTR
        }
        // Looked at before the signal: when both are ready, the signal stays unread and pending
        // for the destructor's restored mask.
        if (watched[1].revents != 0) {
            return;
        }
        if (::read(signalsFd_, &info, sizeof info) == sizeof info) {
            break;
        }
    }
    const int signal = static_cast<int>(info.ssi_signo);
    beforeEnd_(signal);
    removeLeftovers();
    ::signal(signal, SIG_DFL);
    // The watcher inherited the blocked mask, so the signal must be unblocked here for raise() to
    // end the process. A shell then sees a death by signal, 130 for SIGINT (128 + 2).
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the signal's default action ends the process
}

}  // namespace pyrelume
