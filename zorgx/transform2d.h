#pragma once

// Transform2d, the 2-D affine transform of drawing: translate, rotate and scale composed on the
// right, and point mapping.

#include <cmath>

namespace zorgx {

// A 2-D affine transform: a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
// notIdentity is kept up to date by every operation here.
struct Transform2d {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    bool notIdentity = false;

    // pi / 180 in single precision.
    static constexpr float degrees_to_radians = 0.017453292f;

    void updateIdentityFlag() {
        // Written as negated equalities so that a NaN counts as "not the identity".
        notIdentity = !(a == 1.0f) || !(b == 0.0f) || !(c == 0.0f) || !(d == 1.0f) ||
                      !(tx == 0.0f) || !(ty == 0.0f);
    }

    // The following operations compose on the right: the new operation acts on coordinates
    // first, in the local space set up by the earlier ones.
    void translate(float dx, float dy) {
        tx = a * dx + c * dy + tx;
        ty = b * dx + d * dy + ty;
        updateIdentityFlag();
    }
    // A positive angle turns clockwise on a y-down target.
    void rotate(float degrees) {
        const float r = degrees * degrees_to_radians;
        const float s = std::sin(r);
        const float k = std::cos(r);
        const float na = k * a + s * c;
        const float nb = k * b + s * d;
        const float nc = k * c - s * a;
        const float nd = k * d - s * b;
        a = na;
        b = nb;
        c = nc;
        d = nd;
        updateIdentityFlag();
    }
    void scale(float sx, float sy) {
        a *= sx;
        b *= sx;
        c *= sy;
        d *= sy;
        updateIdentityFlag();
    }

    float mapX(float x, float y) const { return a * x + c * y + tx; }
    float mapY(float x, float y) const { return b * x + d * y + ty; }
};

} // namespace zorgx
