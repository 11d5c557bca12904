#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace pyrelume {

// The threads worth starting for `tasks` tasks: one a core, at most one a task, at least one.
inline std::size_t threadsFor(std::size_t tasks) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(tasks, 1, cores);
}

// Runs work(i) for i = 0 .. threads - 1, each on a thread of its own (the calling thread's
// among them, as i = 0), and returns when every one has finished, rethrowing the first
// failure.
template <typename Work>
void runOnThreads(std::size_t threads, Work&& work) {
    std::vector<std::exception_ptr> failures(std::max<std::size_t>(threads, 1));
    const auto guarded = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < failures.size(); ++i) {
            helpers.emplace_back(guarded, i);
        }
        guarded(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// Runs `work` on the calling thread and on one more for each further core, at most
// `threads` in all; rethrows the first failure once every one has finished.
template <typename Work>
void runOnEveryCore(std::size_t threads, Work&& work) {
    runOnThreads(threadsFor(threads), [&](std::size_t) { work(); });
}

}  // namespace pyrelume
