#pragma once

// Shader programs of a back end and their parameters, with the vector and matrix types they take.

#include <array>
#include <string>

#include "base/vec2.h"

namespace zorgx {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A 4 x 4 matrix of floats, column-major (m[column * 4 + row]), as GL takes it.
struct Mat4 {
    std::array<float, 16> m{};

    static Mat4 identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
};

// One parameter (uniform) of a shader program. Setters store the value and mark the parameter
// dirty; the back end uploads dirty parameters with the next batch it draws.
class ShaderParam {
public:
    virtual ~ShaderParam() = default;

    virtual bool dirty() const = 0;
    virtual std::string name() const = 0;
    virtual void setInt(int value) = 0;
    virtual void setFloat(float value) = 0;
    virtual void setVec2(float x, float y) = 0;
    virtual void setVec2(Vec2<float> value) = 0;
    virtual void setVec3(float x, float y, float z) = 0;
    virtual void setVec3(Vec3 value) = 0;
    virtual void setVec4(float x, float y, float z, float w) = 0;
    virtual void setVec4(Vec4 value) = 0;
    virtual void setMat4(const Mat4& value) = 0;
};

// A shader program of a back end.
class Shader {
public:
    virtual ~Shader() = default;

    // The parameter of that name, or null when the program has none.
    virtual ShaderParam* getParam(const std::string& name) = 0;
};

} // namespace zorgx
