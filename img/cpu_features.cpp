// The processor's feature set, read once from CPUID, and its names for logs.

#include "img/cpu_features.h"

namespace img_lib::cpu {

img::cpu::cpu_features get_features_uncached() {
    using namespace img::cpu;
    // Fills the data that __builtin_cpu_supports reads, so the checks below work even when this
    // runs during static initialisation.
    __builtin_cpu_init();
    // cpu_base is set unconditionally, so a mask from this function is never zero.
    cpu_features features = cpu_base;
    if (__builtin_cpu_supports("ssse3")) {
        features |= cpu_ssse3;
    }
    if (__builtin_cpu_supports("sse4.1")) {
        features |= cpu_sse41;
    }
    if (__builtin_cpu_supports("sse4.2")) {
        features |= cpu_sse42;
    }
    // Without AVX none of the wider features counts, whatever the model reports.
    if (!__builtin_cpu_supports("avx")) {
        return features;
    }
    // Every bit from here on is set only after AVX was confirmed, which keeps the header's rule
    // that these come only together with AVX.
    features |= cpu_avx;
    if (__builtin_cpu_supports("avx2")) {
        features |= cpu_avx2;
    }
    if (__builtin_cpu_supports("fma")) {
        features |= cpu_fma;
    }
    if (__builtin_cpu_supports("avx512f")) {
        features |= cpu_avx512f;
    }
    if (__builtin_cpu_supports("avx512cd")) {
        features |= cpu_avx512cd;
    }
    if (__builtin_cpu_supports("avx512bw")) {
        features |= cpu_avx512bw;
    }
    if (__builtin_cpu_supports("avx512dq")) {
        features |= cpu_avx512dq;
    }
    if (__builtin_cpu_supports("avx512vl")) {
        features |= cpu_avx512vl;
    }
    if (__builtin_cpu_supports("avx512ifma")) {
        features |= cpu_avx512ifma;
    }
    if (__builtin_cpu_supports("avx512vbmi")) {
        features |= cpu_avx512vbmi;
    }
    if (__builtin_cpu_supports("avx512vpopcntdq")) {
        features |= cpu_avx512vpopcntdq;
    }
    return features;
}

img::cpu::cpu_features get_features() {
    // A function-local static: initialised once, thread-safely by the language rules, and later
    // calls return the stored mask.
    static const img::cpu::cpu_features features = get_features_uncached();
    return features;
}

// Levels are tested from highest down and the first set bit wins; e.g. cpu_avx2 | cpu_sse41 |
// cpu_base gives "AVX2". The SSE4.2, FMA and other AVX-512 bits have no name here.
std::string to_string(img::cpu::cpu_features features) {
    using namespace img::cpu;
    if (features & cpu_avx512f) {
        return "avx512f";
    }
    if (features & cpu_avx2) {
        return "AVX2";
    }
    if (features & cpu_avx) {
        return "AVX";
    }
    if (features & cpu_sse41) {
        return "SSE4.1";
    }
    if (features & cpu_ssse3) {
        return "SSSE3";
    }
    if (features & cpu_base) {
        return "C";
    }
    // Only a mask without cpu_base gets here, e.g. 0x8 (SSE4.2 alone) or 0.
    return "Unspecified";
}

} // namespace img_lib::cpu
