#pragma once

// Processor feature set as the plug-in and the kernel libraries use it.

#include <cstdint>
#include <string>

namespace img::cpu {

using cpu_features = std::uint32_t;

inline constexpr cpu_features cpu_base = 0x1; // portable code can run (always reported)
inline constexpr cpu_features cpu_ssse3 = 0x2;
inline constexpr cpu_features cpu_sse41 = 0x4;
inline constexpr cpu_features cpu_sse42 = 0x8;
inline constexpr cpu_features cpu_avx = 0x10;
// The following are reported only together with AVX.
inline constexpr cpu_features cpu_avx2 = 0x20;
inline constexpr cpu_features cpu_fma = 0x40;
inline constexpr cpu_features cpu_avx512f = 0x100;
inline constexpr cpu_features cpu_avx512cd = 0x200;
inline constexpr cpu_features cpu_avx512bw = 0x400;
inline constexpr cpu_features cpu_avx512dq = 0x800;
inline constexpr cpu_features cpu_avx512vl = 0x1000;
inline constexpr cpu_features cpu_avx512ifma = 0x2000;
inline constexpr cpu_features cpu_avx512vbmi = 0x4000;
inline constexpr cpu_features cpu_avx512vpopcntdq = 0x8000;

} // namespace img::cpu

namespace img_lib::cpu {

// Features of this processor, computed on the first call.
img::cpu::cpu_features get_features();

// The same set, computed at every call.
img::cpu::cpu_features get_features_uncached();

// Name of the best level in the set: "avx512f", "AVX2", "AVX", "SSE4.1", "SSSE3", "C" or
// "Unspecified".
std::string to_string(img::cpu::cpu_features features);

} // namespace img_lib::cpu
