// What the processor running the program can do beyond the build's baseline, asked once, for
// loops that have a wider twin giving the same bits.
#pragma once

namespace zelkor {

#if defined(__x86_64__) && defined(__GNUC__)
#define ZELKOR_MACHINE_AVX 1
// True when the machine runs AVX instructions (checked once).
inline bool machine_has_avx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif

}  // namespace zelkor
