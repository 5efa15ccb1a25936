#pragma once

// The display of the Qt window tests that draw with OpenGL: Qt on the X server of the test's
// own Xvfb, Mesa's software renderer, OpenGL 3.3 in the compatibility profile. Call before the
// QApplication is made.

#include <cstdlib>

#include <QSurfaceFormat>

inline void useSoftwareOpenGL33Compatibility() {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // "3.3" alone gives Qt a core profile, in which the one-channel (luminance) textures of
    // mono and Bayer images sample as black.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
}
