#pragma once

// The OpenGL back end's test support: its log, one GL context per process, target images read
// back, and a fixture with a Graphics over a fresh back end.

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gl_test_context.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/opengl/gl_graphics.h"
#include "zorgx/opengl/gl_image.h"

// Everything the back end logged in this process (see gl_test_main.cpp).
std::ostringstream& process_log();

// One GL context for the whole test process, made on first use.
inline GlTestContext& gl_context() {
    static GlTestContext context;
    return context;
}

// RGBA bytes of a target image read back from its framebuffer, top line first.
inline std::vector<std::uint8_t> read_back(const zorgx::OpenGL::glImage& target) {
    const auto size = target.size();
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(size.x) * size.y * 4);
    // The back end keeps its framebuffer bound between draws: restore what was bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // The projection puts target line 0 at the top of clip space: the last line GL stores.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    const std::size_t line = static_cast<std::size_t>(size.x) * 4;
    for (int y = 0; y < size.y; ++y) {
        std::copy_n(bottomUp.data() + (size.y - 1 - y) * line, line, topDown.data() + y * line);
    }
    return topDown;
}

// A Graphics over a fresh GL back end drawing into a render-target image of w x h.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gl_context(); }

    void SetUp() override {
        driver = std::make_shared<zorgx::OpenGL::glGraphics>();
        context = std::make_shared<zorgx_test::FakeContext>(width, height);
        graphics = std::make_unique<zorgx::Graphics>(driver, context);
        target = std::make_unique<zorgx::OpenGL::glImage>(width, height, zorgx::PixelFormat::RGB32,
                                                          zorgx::TX_RENDERTARGET);
        graphics->setTarget(target.get());
    }

    void TearDown() override {
        graphics.reset();
        target.reset();
        driver.reset();
    }

    // Draws what is pending and reads the target back (RGBA, top line first).
    std::vector<std::uint8_t> pixels() {
        graphics->flush();
        return read_back(*target);
    }

    static std::vector<int> rgba(const std::vector<std::uint8_t>& p, int x, int y, int w) {
        const std::uint8_t* q = p.data() + (static_cast<std::size_t>(y) * w + x) * 4;
        return {q[0], q[1], q[2], q[3]};
    }

    int width = 64;
    int height = 48;
    ScopedResourceFolder resources{build_data_folder()};
    std::shared_ptr<zorgx::OpenGL::glGraphics> driver;
    std::shared_ptr<zorgx_test::FakeContext> context;
    std::unique_ptr<zorgx::Graphics> graphics;
    std::unique_ptr<zorgx::OpenGL::glImage> target;
};
