// glShader and glShaderParam: compiling and linking programs with their error logs, uniform
// upload, and the cache of shader files read from the resource folder.

#include "zorgx/opengl/gl_shader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include <GL/glew.h>
#include <fmt/format.h>

#include "zorgx/utils.h"

namespace zorgx::OpenGL {

namespace {

// GLSL requires #version before anything but comments and whitespace, so it is the first of the
// three strings that compile joins; the define follows, then the file's own text.
constexpr const char* version_line = "#version 330 \n";
constexpr const char* define_line = "#define DEBAYER_FILTERING_ENABLED\n";

// The lock covers only the lookup and the insertion in shader(), not the reading of the file.
std::mutex source_lock; // guards g_shader_source
std::map<std::wstring, std::string> g_shader_source;

// Throws with the info log when a shader did not compile or the program did not link.
void check_compile_errors(GLuint object, const char* kind) {
    GLint ok = 0;
    char log[1024] = {};
    // The kind "PROGRAM" selects the link status of a program; any other kind is read as a shader
    // object's compile status. Logs longer than the 1023 characters the buffer holds are cut off.
    if (std::string_view(kind) != "PROGRAM") {
        glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glGetShaderInfoLog(object, sizeof(log), nullptr, log);
            throw std::runtime_error(
                fmt::format("ERROR::SHADER_COMPILATION_ERROR of type : {}\n{}\n", kind, log));
        }
    } else {
        glGetProgramiv(object, GL_LINK_STATUS, &ok);
        if (!ok) {
            glGetProgramInfoLog(object, sizeof(log), nullptr, log);
            throw std::runtime_error(
                fmt::format("ERROR::PROGRAM_LINKING_ERROR of type : {}\n{}\n", kind, log));
        }
    }
}

GLuint compile(GLenum type, const std::string& source, const char* kind) {
    const GLuint shader = glCreateShader(type);
    const char* sources[] = {version_line, define_line, source.c_str()};
    // The null length array makes GL read each of the three strings up to its terminator, in
    // order: version, define, body.
    glShaderSource(shader, 3, sources, nullptr);
    glCompileShader(shader);
    try {
        check_compile_errors(shader, kind);
    } catch (...) {
        glDeleteShader(shader);
        throw;
    }
    return shader;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// glShaderParam

glShaderParam::glShaderParam(std::string name, int location, int textureUnit, unsigned type)
    : name_(std::move(name)), location_(location), textureUnit_(textureUnit), type_(type) {}

void glShaderParam::setInt(int value) {
    // The int and the floats share one union, so the setter has to match the uniform's GL type:
    // upload reads the member chosen by type_.
    value_.i = value;
    dirty_ = true;
}

void glShaderParam::setFloat(float value) {
    value_.f[0] = value;
    dirty_ = true;
}

void glShaderParam::setVec2(float x, float y) {
    value_.f[0] = x;
    value_.f[1] = y;
    dirty_ = true;
}

void glShaderParam::setVec3(float x, float y, float z) {
    value_.f[0] = x;
    value_.f[1] = y;
    value_.f[2] = z;
    dirty_ = true;
}

void glShaderParam::setVec4(float x, float y, float z, float w) {
    value_.f[0] = x;
    value_.f[1] = y;
    value_.f[2] = z;
    value_.f[3] = w;
    dirty_ = true;
}

void glShaderParam::setMat4(const Mat4& value) {
    std::copy(value.m.begin(), value.m.end(), value_.f);
    dirty_ = true;
}

void glShaderParam::upload() {
    // A sampler's unit never changes, so it is sent on every apply and its dirty flag is neither
    // checked nor cleared.
    if (type_ == GL_SAMPLER_2D) {
        glUniform1i(location_, textureUnit_);
        return;
    }
    // A clean parameter costs no GL call; this relies on the program keeping its uniform values
    // between uses.
    if (!dirty_) {
        return;
    }
    switch (type_) {
    case GL_INT:
        glUniform1i(location_, value_.i);
        break;
    case GL_FLOAT:
        glUniform1f(location_, value_.f[0]);
        break;
    case GL_FLOAT_VEC2:
        glUniform2fv(location_, 1, value_.f);
        break;
    case GL_FLOAT_VEC3:
        glUniform3fv(location_, 1, value_.f);
        break;
    case GL_FLOAT_VEC4:
        glUniform4fv(location_, 1, value_.f);
        break;
    case GL_FLOAT_MAT4:
        glUniformMatrix4fv(location_, 1, GL_FALSE, value_.f);
        break;
    default:
        throw std::runtime_error("Unknown ShaderParameter-Type.");
    }
    // The flag clears only after a successful upload; an unknown type throws first and keeps it
    // set, so the next apply throws again.
    dirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// glShader

glShader::glShader(const std::string& vertexSource, const std::string& fragmentSource) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "VERTEX");
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource, "FRAGMENT");
    } catch (...) {
        // A failed vertex compile throws before anything exists; a failed fragment compile must
        // still delete the vertex shader.
        glDeleteShader(vs);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute bindings only take effect at the next link, so they come before glLinkProgram.
    glBindAttribLocation(program_, 0, "a_Position");
    glBindAttribLocation(program_, 1, "a_TexCoord0");
    glBindAttribLocation(program_, 2, "a_Color");
    glLinkProgram(program_);
    // Both shaders are still attached here, so GL only marks them for deletion and frees them with
    // the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    try {
        check_compile_errors(program_, "PROGRAM");
    } catch (...) {
        glDeleteProgram(program_);
        program_ = 0;
        throw;
    }

    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    int samplers = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type,
                           name);
        std::string bare(name);
        // GL names an array uniform like "weights[0]"; the suffix is cut so it can be looked up as
        // "weights", which gives element 0.
        if (const auto bracket = bare.find('['); bracket != std::string::npos) {
            bare.erase(bracket);
        }
        const GLint location = glGetUniformLocation(program_, bare.c_str());
        // Active uniforms without a location are skipped and cannot be found through getParam.
        if (location == -1) {
            continue;
        }
        // Samplers get units in the order GL lists them: the third sampler reads unit 2. Other
        // types get 0, which upload does not use.
        const int unit = type == GL_SAMPLER_2D ? samplers++ : 0;
        params_.push_back(std::make_shared<glShaderParam>(bare, location, unit, type));
    }
}

glShader::~glShader() {
    if (program_ != 0) {
        glDeleteProgram(program_);
    }
}

ShaderParam* glShader::getParam(const std::string& name) {
    const auto it = std::find_if(params_.begin(), params_.end(),
                                 [&](const auto& p) { return p->name() == name; });
    return it == params_.end() ? nullptr : it->get();
}

bool glShader::anyDirty() const {
    return std::any_of(params_.begin(), params_.end(), [](const auto& p) { return p->dirty(); });
}

void glShader::apply(const Mat4& projection, const Mat4& view) {
    glUseProgram(program_);
    // A program without "r_proj" or "r_view" gets location -1, which glUniform ignores. Both names
    // are also active uniforms in params_, so a dirty parameter of the same name overrides them in
    // the loop below.
    glUniformMatrix4fv(glGetUniformLocation(program_, "r_proj"), 1, GL_FALSE, projection.m.data());
    glUniformMatrix4fv(glGetUniformLocation(program_, "r_view"), 1, GL_FALSE, view.m.data());
    for (const auto& p : params_) {
        p->upload();
    }
}

std::string shader(const std::wstring& fileName) {
    {
        std::lock_guard lock(source_lock);
        // Two threads can both miss and read the same file. emplace keeps the first text, so both
        // return the same cached string.
        if (const auto it = g_shader_source.find(fileName); it != g_shader_source.end()) {
            return it->second;
        }
    }
    const std::filesystem::path name(fileName);
    std::string text = load_text_file(get_resource_directory() / name);
    std::lock_guard lock(source_lock);
    return g_shader_source.emplace(fileName, std::move(text)).first->second;
}

} // namespace zorgx::OpenGL
