#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <string>

namespace pyrelume {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours formats
// the library's message and longjmps back to runJpegGuarded, so nothing reaches the
// terminal and the process never exits. Plain data only: the jump skips destructors.
struct JpegErrorTrap {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it leads back to the trap
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Points the codec at the trap. A decoder that hits the end of its file before the end of
// the image is stopped too: libjpeg would only warn and fill the rest with gray.
void installErrorTrap(j_common_ptr codec, JpegErrorTrap& trap);

// Runs step(job), returning false when libjpeg failed; the reason is then in trap.message.
// This frame is the only one that calls setjmp; a step must keep nothing with a destructor
// on its stack.
template <class Job>
bool runJpegGuarded(JpegErrorTrap& trap, void (*step)(Job&), Job& job) {
    if (setjmp(trap.jump)) {
        return false;
    }
    step(job);
    return true;
}

}  // namespace pyrelume
