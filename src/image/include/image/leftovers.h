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

// Removes everything noted and still there, and keeps anything more from being noted or
// forgotten: for a process about to end on a signal, which must not go on working after it.
void removeLeftovers();

}  // namespace pyrelume
