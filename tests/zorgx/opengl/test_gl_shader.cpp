// Programs, their parameters and how the back end feeds the texture program.
#include "zorgx/opengl/gl_shader.h"

#include <stdexcept>
#include <string>

#include "gl_test_support.h"

namespace {

using zorgx::OpenGL::glShader;
using zorgx::OpenGL::glShaderParam;

// Each uniform is read only inside the DEBAYER_FILTERING_ENABLED block, and GL may drop a uniform
// the compiled code never reads, so the lookups below rely on that block being compiled in.
const char* fragment_source = R"(
in vec2 v_TexCoord;
uniform sampler2D first;
uniform sampler2D second;
uniform float weights[3];
out vec4 fragColor;
void main()
{
#ifdef DEBAYER_FILTERING_ENABLED
    fragColor = texture(first, v_TexCoord) * weights[0] + texture(second, v_TexCoord) * weights[2];
#endif
}
)";

TEST_F(GlTest, UniformsAreFoundByTheirBareNames) {
    // The vertex stage comes from the debayer_vs.glsl resource through zorgx::OpenGL::shader; only
    // the fragment stage is written here.
    auto program = driver->createShader(zorgx::OpenGL::shader(L"debayer_vs.glsl"), fragment_source);
    // GL lists a uniform array under its first element, as weights[0]. The program stores it under
    // the bare name, so the suffixed name finds nothing, and neither does an undeclared one.
    ASSERT_NE(program->getParam("weights"), nullptr) << "array found without its [0]";
    EXPECT_EQ(program->getParam("weights[0]"), nullptr);
    EXPECT_EQ(program->getParam("missing"), nullptr);
    auto* first = static_cast<glShaderParam*>(program->getParam("first"));
    auto* second = static_cast<glShaderParam*>(program->getParam("second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Units follow the order in which GL lists the samplers.
    int units[2] = {-1, -1};
    // n indexes units in the order params() yields the samplers. The shader declares two sampler2D
    // uniforms, so the expected units are 0, then 1.
    int n = 0;
    for (const auto& p : program->params()) {
        if (p->type() == GL_SAMPLER_2D) {
            units[n++] = p->textureUnit();
        }
    }
    EXPECT_EQ(units[0], 0);
    EXPECT_EQ(units[1], 1);
    EXPECT_NE(first->textureUnit(), second->textureUnit());
}

TEST_F(GlTest, CompileAndLinkErrorsAreReported) {
    try {
        // A syntax error fails the fragment compile. rfind at position 0 matches only at the
        // start, so the check is that the message begins with the stage's prefix.
        driver->createShader(zorgx::OpenGL::shader(L"debayer_vs.glsl"),
                             "void main() { this is not glsl; }");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("ERROR::SHADER_COMPILATION_ERROR of type : FRAGMENT\n", 0),
            0u)
            << e.what();
    }
    // The second source compiles but declares f without a body, so the failure shows only at link
    // time, and the message names the program rather than a stage.
    try {
        // Compiles, but calls a function nothing defines.
        driver->createShader(zorgx::OpenGL::shader(L"debayer_vs.glsl"),
                             "vec4 f(); out vec4 c; void main() { c = f(); }");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("ERROR::PROGRAM_LINKING_ERROR of type : PROGRAM\n", 0), 0u)
            << e.what();
    }
}

// Drawing a uploads the RGGB8 parameters, so b, of the same format and size, leaves every
// parameter clean; only a change of filter or of format marks one dirty.
TEST_F(GlTest, TextureProgramIsFedOnChangesOnly) {
    auto* program = driver->textureShader();
    auto* format = program->getParam("_pixelformat");
    auto* firstRed = program->getParam("_firstRed");
    auto* filterMode = program->getParam("_filterMode");
    ASSERT_NE(format, nullptr);
    ASSERT_NE(firstRed, nullptr);
    ASSERT_NE(filterMode, nullptr);
    auto a = graphics->createImage(4, 4, zorgx::PixelFormat::RGGB8, zorgx::TX_DEFAULT);
    auto b = graphics->createImage(4, 4, zorgx::PixelFormat::RGGB8, zorgx::TX_DEFAULT);

    graphics->setFilter(zorgx::FILTER_NEAREST);
    graphics->drawImage(*a, 0.0f, 0.0f);
    EXPECT_FALSE(format->dirty()) << "uploaded with the draw";
    driver->updateTextureShader(b.get()); // the same format and size: nothing to set
    EXPECT_FALSE(format->dirty());
    EXPECT_FALSE(firstRed->dirty());
    EXPECT_FALSE(filterMode->dirty()) << "nearest filtering is what the program starts with";

    graphics->setFilter(zorgx::FILTER_LINEAR);
    driver->updateTextureShader(b.get());
    EXPECT_TRUE(filterMode->dirty()) << "the second filter mode is set";
    graphics->flush();

    // BGGR8 orders its colour sites differently from RGGB8, so both the format and the first-red
    // parameters change.
    auto c = graphics->createImage(4, 4, zorgx::PixelFormat::BGGR8, zorgx::TX_DEFAULT);
    driver->updateTextureShader(c.get());
    EXPECT_TRUE(format->dirty());
    EXPECT_TRUE(firstRed->dirty());
}

TEST_F(GlTest, SelectingTheCurrentProgramDrawsNothing) {
    // The rectangle is held in the batch rather than drawn at once, so drawCalls grows only when
    // something makes the batch draw.
    graphics->drawRectangle(0, 0, 1, 1);
    const auto calls = driver->stats().drawCalls;
    // Selecting the program that is already current neither switches nor draws the batch.
    driver->setShader(driver->simpleShader());
    EXPECT_EQ(driver->stats().drawCalls, calls);
    driver->setShader(nullptr); // null selects the texture program, drawing the batch first
    EXPECT_EQ(driver->currentShader(), driver->textureShader());
    EXPECT_EQ(driver->stats().drawCalls, calls + 1);
}

TEST_F(GlTest, ShaderFilesAreReadOnceAndCached) {
    const std::string text = zorgx::OpenGL::shader(L"simple_ps.glsl");
    EXPECT_NE(text.find("v_Color"), std::string::npos);
    {
        // With the resource folder pointing nowhere, only the copy cached by the first read can
        // supply the text.
        ScopedResourceFolder elsewhere{"/nonexistent"};
        EXPECT_EQ(zorgx::OpenGL::shader(L"simple_ps.glsl"), text) << "from the cache";
    }
}

} // namespace
