/*
 * Builds a headless OpenGL context in the constructor in a fixed order. The steps are a private X
 * server held as a member, a display connection to it, a pbuffer-capable frame-buffer
 * configuration, a 16 by 16 pbuffer, and a context made through the attribute-based creation entry
 * point. That context is then made current for both drawing and reading. Each failing step throws
 * a runtime_error naming that step. The destructor unbinds the context and releases context,
 * pbuffer and display in that order, and copying is disabled because the object owns these
 * handles.
 */
#pragma once

// An OpenGL 3.3 compatibility context for tests: its own Xvfb, Mesa's software renderer, a
// small pbuffer surface, current on the calling thread. Tests draw into framebuffer-target
// images and read them back.

#include <memory>
#include <stdexcept>
#include <string>

#include <GL/glew.h>
#include <GL/glx.h>

#include "xvfb_server.h"

class GlTestContext {
public:
    GlTestContext() {
        if (!xvfb_.running()) {
            throw std::runtime_error("GlTestContext: " + xvfb_.error());
        }
        // Mesa's llvmpipe gives the application's profile: 3.3 compatibility.
        ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        display_ = XOpenDisplay(xvfb_.display().c_str());
        if (!display_) {
            throw std::runtime_error("GlTestContext: cannot open " + xvfb_.display());
        }
        const int fbAttributes[] = {GLX_DRAWABLE_TYPE,
                                    GLX_PBUFFER_BIT,
                                    GLX_RENDER_TYPE,
                                    GLX_RGBA_BIT,
                                    GLX_RED_SIZE,
                                    8,
                                    GLX_GREEN_SIZE,
                                    8,
                                    GLX_BLUE_SIZE,
                                    8,
                                    GLX_ALPHA_SIZE,
                                    8,
                                    None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display_, DefaultScreen(display_), fbAttributes, &count);
        if (!configs || count == 0) {
            throw std::runtime_error("GlTestContext: no GLX frame-buffer configuration");
        }
        // The configuration is a handle, copied out before XFree releases the array that holds it;
        // the first match is taken.
        const GLXFBConfig config = configs[0];
        XFree(configs);
        // The pbuffer only serves as a surface to make the context current on; tests render into
        // their own framebuffer-target images.
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        pbuffer_ = glXCreatePbuffer(display_, config, pbufferAttributes);

        using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        // Looked up at run time, since only this entry point accepts the version and profile
        // attributes below.
        const auto create = reinterpret_cast<CreateContext>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        if (!create) {
            throw std::runtime_error("GlTestContext: no glXCreateContextAttribsARB");
        }
        const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                         3,
                                         GLX_CONTEXT_MINOR_VERSION_ARB,
                                         3,
                                         GLX_CONTEXT_PROFILE_MASK_ARB,
                                         GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                         None};
        // No context to share objects with; True asks for direct rendering.
        context_ = create(display_, config, nullptr, True, contextAttributes);
        if (!context_) {
            throw std::runtime_error("GlTestContext: cannot create a 3.3 compatibility context");
        }
        if (!glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_)) {
            throw std::runtime_error("GlTestContext: cannot make the context current");
        }
    }

    ~GlTestContext() {
        if (display_) {
            // Unbinds first so the context is no longer current when it is destroyed.
            glXMakeContextCurrent(display_, None, None, nullptr);
            if (context_) {
                glXDestroyContext(display_, context_);
            }
            if (pbuffer_) {
                glXDestroyPbuffer(display_, pbuffer_);
            }
            XCloseDisplay(display_);
        }
    }
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    std::string version() const {
        const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // glGetString gives null without a current context, which comes back as an empty string.
        return v ? v : "";
    }

private:
    // Declared first, so the X server is started before the display is opened and stopped only
    // after the destructor body has closed the display.
    XvfbServer xvfb_;
    Display* display_ = nullptr;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
};
