#pragma once

// The GL error check of the OpenGL back end, compiled out of release builds.

namespace zorgx::OpenGL {

// Reads every pending GL error and prints one line per error to standard output
// ("GLError: GL_INVALID_ENUM", ...).
void GL_ERROR();

// The check placed after GL calls while drawing; it does nothing in release builds, so that
// drawing never waits for the GL.
inline void DEBUG_GL_ERROR() {}

} // namespace zorgx::OpenGL
