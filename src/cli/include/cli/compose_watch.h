#pragma once

#include <iosfwd>

#include "night/night_preparation.h"

namespace pyrelume {

// `compose --watch DIR`: the night of a watched folder, with compose's lines for each frame,
// the watch's own, the movie's after each making, and a closing line that says why the watch
// ended. A signal ends it as --until does, once the frames under way and the movie are done,
// and then ends the process as the signal would have. Returns the exit status: 0 when every
// frame succeeded.
int composeWatch(const PreparedNight& prepared, std::ostream& out, std::ostream& err);

}  // namespace pyrelume
