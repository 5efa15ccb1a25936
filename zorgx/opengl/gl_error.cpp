// GL_ERROR: drains the GL error queue, one printed line per error.

#include "zorgx/opengl/gl_error.h"

#include <cstdio>

#include <GL/glew.h>

namespace zorgx::OpenGL {

// Loops until glGetError reports GL_NO_ERROR, because the GL can hold several error flags and each
// call returns and clears one of them. Codes other than the four named cases print "Unknown".
void GL_ERROR() {
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        switch (error) {
        case GL_INVALID_ENUM:
            std::printf("GLError: GL_INVALID_ENUM\n");
            break;
        case GL_INVALID_VALUE:
            std::printf("GLError: GL_INVALID_VALUE\n");
            break;
        case GL_INVALID_OPERATION:
            std::printf("GLError: GL_INVALID_OPERATION\n");
            break;
        case GL_OUT_OF_MEMORY:
            std::printf("GLError: GL_OUT_OF_MEMORY\n");
            break;
        default:
            std::printf("GLError: Unknown\n");
            break;
        }
    }
}

} // namespace zorgx::OpenGL
