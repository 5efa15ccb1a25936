// The measurement tools beside the live view's toolkit, as in the program: the objects' labels
// drawn with OpenGL into the view's toolkit, which takes the mouse events the view recorded
// since its last paint. A quick rubber band over a label selects, and leaves the label alone.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "plugin_fixture.h"
#include "resource_folder.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/label.h"
#include "zorgx/opengl/gl_graphics.h"
#include "zorgx/opengl/gl_image.h"
// Last: Xlib's macros (None, Bool) break the headers that follow it.
#include "gl_test_context.h"

namespace plugin_test {
namespace {

GlTestContext& glContext() {
    static GlTestContext context;
    return context;
}

class ToolsOverLabels : public PluginTest {
protected:
    static void SetUpTestSuite() { glContext(); }

    void SetUp() override {
        PluginTest::SetUp();
        graphics = std::make_unique<zorgx::Graphics>(driver, input);
        target = std::make_unique<zorgx::OpenGL::glImage>(800, 600, zorgx::PixelFormat::RGB32,
                                                          zorgx::TX_RENDERTARGET);
        graphics->setTarget(target.get());
        toolkit.initialize(*graphics);
        viewA->liveView->ui = &toolkit;
        viewA->liveView->g = graphics.get();
    }
    void TearDown() override {
        PluginTest::TearDown();
        plugin.reset();
        viewA->liveView->ui = nullptr;
        viewA->liveView->g = nullptr;
        toolkit.deinitialize();
    }

    // One paint of the view: the overlay runs the toolkit's update and draws; the frame of input
    // ends.
    void paint() {
        plugin->renderOverlay(viewA->liveView.get(), cameraA, graphics.get());
        graphics->flush();
        input->update_events();
    }
    // A mouse event on the view, handed on as the live view does: recorded for the toolkit's
    // next update, and to the tools at once.
    void pressAt(Point at) {
        input->mouse_event(mouse(at, true));
        plugin->mouseClick(viewA->liveView.get(), mouse(at, true));
    }
    void dragTo(Point at) {
        input->mouse_event(mouse(at, true));
        plugin->mouseMove(viewA->liveView.get(), mouse(at, true));
    }
    void releaseAt(Point at) {
        input->mouse_event(mouse(at, false));
        plugin->mouseUp(viewA->liveView.get(), mouse(at, false));
    }

    ScopedResourceFolder resources{build_data_folder()};
    std::shared_ptr<zorgx::OpenGL::glGraphics> driver =
        std::make_shared<zorgx::OpenGL::glGraphics>();
    std::shared_ptr<zorgx_test::FakeContext> input =
        std::make_shared<zorgx_test::FakeContext>(800, 600);
    std::unique_ptr<zorgx::Graphics> graphics;
    std::unique_ptr<zorgx::OpenGL::glImage> target;
    zorgx::gui toolkit;
};

bool inside(Point p, Point a, Point b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Pressed in free space above and right of a line, the mouse crosses the line's label on its
// way to below and left of it and is released there: the band frames the line. However the
// paints fall between the events, the line is selected (and Delete removes it), and its label
// stays where it was: the press was not on it.
TEST_F(ToolsOverLabels, AQuickBandOverALabelSelectsAndLeavesTheLabel) {
    struct Case {
        const char* name;
        bool paintOnTheLabel; // a paint while the mouse is on the label, button held
        bool paintBeyond;     // and one after it went beyond, button still held
    };
    const Case cases[] = {
        {"press, moves and release before one paint", false, false},
        {"a paint on the label", true, false},
        {"a paint on the label and one beyond it", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = drawLine({200, 200}, {260, 230});
        ASSERT_NE(line, nullptr);
        paint();
        const auto label = line->annotation();
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->visible());
        const Point labelAt = label->positionF();
        const auto size = label->size();
        const Point onLabel{labelAt.x + static_cast<float>(size.x) / 2,
                            labelAt.y + static_cast<float>(size.y) / 2};
        std::vector<Point> vertices;
        for (const Point p : line->points()) {
            vertices.push_back(windowOf(p));
        }
        // Free space up and to the right of the line and its label; beyond them down and left.
        float right = labelAt.x + static_cast<float>(size.x);
        float top = labelAt.y;
        float left = labelAt.x;
        float bottom = labelAt.y + static_cast<float>(size.y);
        for (const Point v : vertices) {
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            left = std::min(left, v.x);
            bottom = std::max(bottom, v.y);
        }
        const Point start{right + 60, top - 60};
        const Point beyond{left - 40, bottom + 40};
        for (const Point v : vertices) {
            ASSERT_FALSE(inside(v, start, onLabel)) << "the band up to the label frames no vertex";
        }

        pressAt(start);
        dragTo(onLabel);
        if (c.paintOnTheLabel) {
            paint();
        }
        dragTo(beyond);
        if (c.paintBeyond) {
            paint();
        }
        releaseAt(beyond);
        paint();

        EXPECT_FALSE(Measure::MeasureObject::annotationIsDragging());
        EXPECT_EQ(label->positionF(), labelAt) << "the label was not pressed";
        EXPECT_EQ(workspace()->selectedObjects(),
                  (std::vector<std::shared_ptr<Measure::IMeasureObject>>{line}));

        Keys keys;
        keys.hits[KeyDelete] = 1;
        keyHit(keys);
        EXPECT_TRUE(workspace()->objects.empty()) << "Delete removes the line";
        workspace()->objects.clear(); // the next row starts afresh whatever this one did
        paint();
    }
}

} // namespace
} // namespace plugin_test
