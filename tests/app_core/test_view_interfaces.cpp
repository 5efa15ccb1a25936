// The view interfaces' own behaviour: the operations a view may leave out, and the main
// window's events as controllers subscribe to them.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app_core/live_view.h"
#include "fake_main_view.h"

namespace {

// A live view that overrides only what it must.
struct MinimalLiveView : app::ILiveView {
    // Implements displaySize, setSelected and gui_instance; every other operation comes from
    // ILiveView.
    zorgx::Vec2<float> displaySize() override { return {1, 1}; }
    void setSelected(bool) override {}
    zorgx::gui* gui_instance() override { return nullptr; }
};

// Runs call and returns the runtime_error's message, or "no error" when it returns normally; other
// exception types pass through.
template <class Call>
std::string error_of(Call call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ViewInterfaces, OperationsAViewLeavesOutFailWithTheirText) {
    // The interfaces' own defaults, which the fakes override.
    app_test::FakeMainView window;
    // The qualified call skips the fake's override and reaches IMainView's default; its text is
    // matched exactly because each interface words it differently.
    EXPECT_EQ(error_of([&] { window.app::IMainView::showMessageBoxYesNo(L"t", L"x"); }),
              "showMessageBoxYesNo: not implemented.");
    EXPECT_EQ(error_of([&] { window.app::IMainView::addQickAccessButton(L"Help", L"help.png"); }),
              "Not implemented");

    app_test::FakeMenuButton button;
    EXPECT_EQ(error_of([&] { button.app::IMenuButton::set_checkable(true); }), "Not implemented!");
    EXPECT_EQ(error_of([&] { button.app::IMenuButton::set_checked(true); }), "Not implemented!");

    // Operations left out fall back to defaults: graphics() is null, displayScale() is 1 and
    // graphicsContext() throws.
    MinimalLiveView view;
    EXPECT_EQ(view.graphics(), nullptr);
    EXPECT_EQ(view.displayScale(), 1.0f);
    EXPECT_EQ(error_of([&] { view.graphicsContext(); }),
              "ILiveView::graphicsContext -> Not implemented");
}

TEST(ViewInterfaces, MainWindowEventsCarryTheirSenderAndArguments) {
    app_test::FakeMainView window;
    MinimalLiveView selected;
    std::vector<std::string> heard;
    window.onSelectedLiveViewChanged += [&](app::IViewBase* sender) {
        // The sender is compared by address, and a null sender arrives as null.
        heard.push_back(sender == nullptr ? "none" : sender == &selected ? "view" : "other");
    };
    window.onOpenDevice += [&](app::IViewBase*, const std::wstring& name) {
        heard.push_back("open '" + std::string(name.begin(), name.end()) + "'");
    };
    window.onZoomToValue += [&](app::IViewBase*, float zoom) {
        // 1.5 times 100, cut to int, gives "zoom 150".
        heard.push_back("zoom " + std::to_string(static_cast<int>(zoom * 100)));
    };
    window.onSetLanguage += [&](app::IViewBase*, std::wstring code) {
        heard.push_back(std::string(code.begin(), code.end()));
    };
    window.onSelectedLiveViewChanged(&selected);
    window.onSelectedLiveViewChanged(nullptr);
    window.onOpenDevice(&window, L"");
    window.onZoomToValue(&window, 1.5f);
    window.onSetLanguage(&window, L"de-DE");
    // Each handler ran at once when its event was raised, in the order the events were raised.
    EXPECT_EQ(heard, (std::vector<std::string>{"view", "none", "open ''", "zoom 150", "de-DE"}));
}
