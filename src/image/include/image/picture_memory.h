#pragma once

namespace pyrelume {

// Asks the allocator to keep the memory of freed pictures for the next ones instead of handing
// it back to the system at once: every frame of a night allocates the same few large pictures,
// and on virtual machines the page faults of fresh memory took a third of a frame's time. A
// process calls it once, before its first picture.
void reuseFreedPictureMemory();

}  // namespace pyrelume
