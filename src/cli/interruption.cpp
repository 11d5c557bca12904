#include "cli/interruption.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "cli/scratch_folder.h"
#include "image/atomic_file.h"

namespace pyrelume {

namespace {

// The watcher is woken at the end with a queued signal that carries this value, which no
// signal from outside does.
constexpr int kWakeUp = 0x70797265;

}  // namespace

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
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    watcher_ = std::thread([this] { watch(); });
}

InterruptionGuard::~InterruptionGuard() {
    finished_ = true;
    pthread_sigqueue(watcher_.native_handle(), SIGTERM, sigval{.sival_int = kWakeUp});
    watcher_.join();
    // A signal that came after the wake-up is still pending and now takes its course.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void InterruptionGuard::watch() {
    for (;;) {
        siginfo_t info{};
        const int signal = sigwaitinfo(&signals_, &info);
        if (signal < 0) {
            continue;  // EINTR
        }
        const bool wakeUp = info.si_code == SI_QUEUE && info.si_pid == ::getpid() &&
                            info.si_value.sival_int == kWakeUp;
        if (finished_ && wakeUp) {
            return;
        }
        beforeEnd_(signal);
        removeEveryScratchFolder();
        removeUnfinishedFiles();
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);  // not reached: the signal's default action ends the process
    }
}

}  // namespace pyrelume
