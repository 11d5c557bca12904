#pragma once

// The hot loops of sharpening are plain loops over floats that the compiler vectorises. A
// program built for every x86-64 machine would use 128-bit vectors only; built once more
// for the wider units of newer processors, the right copy is picked when the program starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PYRELUME_VECTOR_CLONES \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define PYRELUME_VECTOR_CLONES
#endif
