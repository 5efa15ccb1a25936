#pragma once

// glShader, a GL program with its active uniforms (glShaderParam), and the cached reading of
// shader files.

#include <memory>
#include <string>
#include <vector>

#include "zorgx/shader.h"

namespace zorgx::OpenGL {

// One active uniform of a GL program.
class glShaderParam : public ShaderParam {
public:
    glShaderParam(std::string name, int location, int textureUnit, unsigned type);

    bool dirty() const override { return dirty_; }
    std::string name() const override { return name_; }
    void setInt(int value) override;
    void setFloat(float value) override;
    void setVec2(float x, float y) override;
    void setVec2(Vec2<float> value) override { setVec2(value.x, value.y); }
    void setVec3(float x, float y, float z) override;
    void setVec3(Vec3 value) override { setVec3(value.x, value.y, value.z); }
    void setVec4(float x, float y, float z, float w) override;
    void setVec4(Vec4 value) override { setVec4(value.x, value.y, value.z, value.w); }
    void setMat4(const Mat4& value) override;

    int location() const { return location_; }
    int textureUnit() const { return textureUnit_; }
    unsigned type() const { return type_; }
    // Uploads the value to the current program: a sampler always gets its texture unit, other
    // types only when dirty. Throws std::runtime_error "Unknown ShaderParameter-Type." for a
    // dirty parameter of a type that cannot be uploaded.
    void upload();

private:
    bool dirty_ = false;
    std::string name_; // without an array suffix
    int location_;
    int textureUnit_; // samplers: the unit they read
    unsigned type_;   // the GL type
    union {
        int i;
        float f[16];
    } value_{};
};

// A GL program built from a vertex and a fragment source, with its active uniforms. Sources
// get "#version 330" and the DEBAYER_FILTERING_ENABLED define in front of them; the attribute
// names "a_Position", "a_TexCoord0" and "a_Color" are bound to locations 0, 1 and 2.
class glShader : public Shader {
public:
    // Throws std::runtime_error with the GL info log when compiling or linking fails.
    glShader(const std::string& vertexSource, const std::string& fragmentSource);
    ~glShader() override;
    glShader(const glShader&) = delete;
    glShader& operator=(const glShader&) = delete;

    ShaderParam* getParam(const std::string& name) override;

    unsigned program() const { return program_; }
    const std::vector<std::shared_ptr<glShaderParam>>& params() const { return params_; }
    bool anyDirty() const;
    // Makes the program current, sets "r_proj" and "r_view" and uploads its parameters.
    void apply(const Mat4& projection, const Mat4& view);

private:
    std::vector<std::shared_ptr<glShaderParam>> params_; // in the order GL lists them
    unsigned program_ = 0;
};

// The text of a shader file in the resource folder, read once per process and cached (also
// when empty: a missing file logs once and then fails to compile).
std::string shader(const std::wstring& fileName);

} // namespace zorgx::OpenGL
