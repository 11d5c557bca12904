#pragma once

#include <functional>

namespace pyrelume {

// Runs work(firstRow, endRow) over consecutive bands of rows 0..height on up to `jobs`
// threads (the caller's among them) and returns when every band is done. Bands are never
// thinner than a few rows, so a small picture runs on one thread. An exception thrown by
// any band is rethrown here.
void forEachRowBand(int height, int jobs, const std::function<void(int, int)>& work);

// The number of threads a job uses when the user did not choose one: every core.
int defaultJobs();

}  // namespace pyrelume
