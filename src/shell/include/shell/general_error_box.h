#pragma once

#include <exception>
#include <new>

#include "shell/host.h"

namespace pyrelume {

// Runs one handler the way the desktop runs every event: an error that the
// handler did not catch ends it and shows in the general error box, and the
// program goes on with the state as the handler left it.
template <class Handler>
void runWithErrorBox(Host& host, Handler&& handler) {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        host.showError("Out of memory");
    } catch (const std::exception& error) {
        host.showError(error.what());
    }
}

}  // namespace pyrelume
