#pragma once

// The YUV sample conversion behind ImageUtil::yuv_to_rgba, inline for the per-pixel loops of the
// export conversion. Internal to imageutil.

#include <cstdint>

namespace ImageUtil::detail {

inline std::uint8_t clamp_truncated(float value) {
    const int truncated = static_cast<int>(value); // toward zero; |value| stays below 600
    if (truncated <= 0) {
        return 0;
    }
    if (truncated >= 255) {
        return 255;
    }
    return static_cast<std::uint8_t>(truncated);
}

// Single precision throughout, each product and sum rounded in the order written
// (-ffp-contract=off keeps the compiler from fusing them).
inline void yuv_to_rgba(std::uint8_t y_byte, std::uint8_t u_byte, std::uint8_t v_byte,
                        std::uint8_t* out) {
    const float y = static_cast<float>(y_byte);
    const float u = static_cast<float>(u_byte) - 128.0f;
    const float v = static_cast<float>(v_byte) - 128.0f;
    const float red = v * 1.370705f + y;
    const float green = (y - 0.698001f * v) - 0.337633f * u;
    const float blue = u * 1.732446f + y;
    out[0] = clamp_truncated(red);
    out[1] = clamp_truncated(green);
    out[2] = clamp_truncated(blue);
    out[3] = 255;
}

} // namespace ImageUtil::detail
