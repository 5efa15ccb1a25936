#pragma once

// Vec2, a pair of coordinates or sizes.

namespace zorgx {

// A pair of coordinates or sizes (x = horizontal, y = vertical).
template <typename T>
struct Vec2 {
    T x{};
    T y{};

    constexpr Vec2() = default;
    constexpr Vec2(T x_, T y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

} // namespace zorgx
