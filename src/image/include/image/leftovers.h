#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace pyrelume {

// Files and folders a run makes for a while and takes away itself: the temporaries of its
// writes, its scratch folders. Should a signal end the process first, removeLeftovers() takes
// them away instead.

// Calls `make`, which makes a file or folder and returns its path (nothing when it failed),
// and notes the path; both under one lock, so that removeLeftovers() finds whatever exists.
std::optional<std::filesystem::path> makeNoted(
    const std::function<std::optional<std::filesystem::path>()>& make);

// Forgets a path noted by makeNoted, once the run has removed or renamed what it names.
void forgetNoted(const std::filesystem::path& path);

// Whether the process `pid` is gone: the files and folders it named after itself are nobody's.
bool processHasEnded(int pid);

// Removes the hidden temporaries a write leaves beside `target` while it works
// (".NAME.PID-N.tmp"), of processes that have ended without taking them away (SIGKILL, a power
// cut); those of runs still going stay.
void removeTemporariesOfEndedRuns(const std::filesystem::path& target);

// Removes everything noted and still there, and keeps anything more from being noted or
// forgotten: for a process about to end on a signal, which must not go on working after it.
void removeLeftovers();

}  // namespace pyrelume
