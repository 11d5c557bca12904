#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <thread>

namespace pyrelume {

// While it lives, SIGINT, SIGTERM and SIGHUP do not end the process where it stands: a thread
// of its own takes the signal, calls `beforeEnd` with it, removes every scratch folder and the
// temporaries of the files being written, and then
// lets the signal end the process as it would have, so the shell or the job scheduler sees the
// status it expects. A signal the process ignores (nohup) stays ignored. Threads inherit the
// blocked signals, so it must be made before the workers are started.
// The line a command leaves when a signal stops it: "pyrelume-cli <command>: <signal's name>:
// stopped<progress>; the files under way leave nothing behind".
std::string interruptedLine(const std::string& command, int signal, const std::string& progress);

class InterruptionGuard {
public:
    explicit InterruptionGuard(std::function<void(int signal)> beforeEnd);
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;

private:
    void watch();

    std::function<void(int)> beforeEnd_;
    sigset_t signals_{};
    sigset_t previousMask_{};
    int signalsFd_ = -1;  // the blocked signals, to read
    int wakeUpFd_ = -1;   // written when the guard goes
    std::thread watcher_;
};

}  // namespace pyrelume
