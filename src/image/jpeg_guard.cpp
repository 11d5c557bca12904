#include "jpeg_guard.h"

// clang-format off
#include <jerror.h>
// clang-format on

namespace pyrelume {
namespace {

JpegErrorTrap& trapOf(j_common_ptr codec) {
    return *reinterpret_cast<JpegErrorTrap*>(codec->err);
}

[[noreturn]] void leave(j_common_ptr codec) {
    JpegErrorTrap& trap = trapOf(codec);
    codec->err->format_message(codec, trap.message);
    std::longjmp(trap.jump, 1);
}

// Level -1 is a warning. Only a premature end of the file matters to us; the other
// warnings concern damage the library can step over.
void onMessage(j_common_ptr codec, int level) {
    if (level == -1 && codec->err->msg_code == JWRN_JPEG_EOF) {
        leave(codec);
    }
    if (level == -1) {
        ++codec->err->num_warnings;
    }
}

void silence(j_common_ptr) {}

}  // namespace

void installErrorTrap(j_common_ptr codec, JpegErrorTrap& trap) {
    codec->err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = onMessage;
    trap.manager.output_message = silence;
    trap.message[0] = '\0';
}

}  // namespace pyrelume
