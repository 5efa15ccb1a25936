// Drawing the overlay into saved images and recorded frames on another thread while the GUI
// thread works with the live view's toolkit (a ThreadSanitizer build reports any access the two
// share without a lock; an ordinary one may crash on a toolkit freed under the drawing).

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "overlay_recording.h"
#include "plugin_fixture.h"
#include "resource_folder.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/label.h"

namespace plugin_test {
namespace {

class BurnIn : public PluginTest {
protected:
    // A toolkit as the Qt live view makes one whenever its OpenGL context is made anew: built
    // and initialised first, then put in place of the previous one.
    std::unique_ptr<zorgx::gui> newToolkit() {
        auto toolkit = std::make_unique<zorgx::gui>();
        toolkit->initialize(view.graphics_);
        return toolkit;
    }
    // Device A's overlay drawn 100 times on another thread, as the thread that saves images or
    // records frames does, while the GUI thread does with the view's toolkit what a live view
    // does: its OpenGL context is made anew (a new toolkit replaces the old one, which is
    // destroyed), and its controller adds its labels to the toolkit's tree and takes them out
    // again. `draw` burns the overlay in and tells whether the image holds the object.
    void drawWhileTheGuiThreadRebuildsTheViewsToolkit(const std::function<bool()>& draw) {
        drawLine({100, 100}, {300, 100});
        auto toolkit = newToolkit();
        viewA->liveView->ui = toolkit.get();

        std::atomic<bool> done{false};
        std::atomic<int> lines{0};
        std::thread saving([&] {
            for (int i = 0; i < 100; ++i) {
                lines += draw() ? 1 : 0;
            }
            done = true;
        });
        while (!done) {
            auto next = newToolkit();
            viewA->liveView->ui = next.get();
            toolkit = std::move(next);
            auto label = zorgx::Control::create_new<zorgx::Label>(*toolkit, 0, 0, 128, 50,
                                                                  std::wstring(L"100%"), nullptr);
            label->dispose();
        }
        saving.join();
        viewA->liveView->ui = nullptr;
        EXPECT_EQ(lines, 100) << "every image holds the object";
    }

    ScopedResourceFolder resources{build_data_folder()};
    app_test::DrawingLiveView view; // its graphics, for the toolkits of device A's view
};

// Saved images: a graphics of its own for each one.
TEST_F(BurnIn, ImagesAreDrawnWhileTheGuiThreadRebuildsTheViewsToolkit) {
    drawWhileTheGuiThreadRebuildsTheViewsToolkit([&] {
        Recording image;
        plugin->renderOverlay(nullptr, cameraA, &image.graphics);
        return image.hasLine({100, 100, 300, 100});
    });
}

// A recording: every frame through the one graphics the recording keeps.
TEST_F(BurnIn, FramesOfARecordingAreDrawnWhileTheGuiThreadRebuildsTheViewsToolkit) {
    Recording frames;
    drawWhileTheGuiThreadRebuildsTheViewsToolkit([&] {
        frames.driver->clearCalls();
        plugin->renderOverlay(nullptr, cameraA, &frames.graphics);
        return frames.hasLine({100, 100, 300, 100}) && frames.drewText("Length: 2.00 cm");
    });
}

} // namespace
} // namespace plugin_test
