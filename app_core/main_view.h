#pragma once

// IMainView, the main window as the main view controller and the plug-in context see it, and the
// device information its status bar shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_core/event.h"
#include "app_core/sequence_view_data.h"
#include "base/vec2.h"
#include "helper/device_id.h"
#include "zorgx/keys.h"

namespace helper {
class ParameterContainer;
}

namespace app {

class IHistogramSettingsView;
class ILiveView;
class IMenuButton;
class IMenuListButton;
class IParameterView;
class IPropertyView;
class ISequenceSettingsView;
class ISequenceTimerView;
class IVideoformatFramerateDialog;

// What the status bar shows of the selected device.
struct MainViewDeviceInfo {
    std::wstring deviceName; // unique name; empty clears the device labels
    std::wstring videoFormat;
    float framerate = 0.0f;         // set on the device, frames per second
    float measuredFramerate = 0.0f; // measured on the incoming frames
    std::int32_t x = 0;             // the inspected image pixel
    std::int32_t y = 0;
    std::uint8_t r = 0; // its colour
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The main window as the main view controller and the plug-in context see it: everything they
// can do with it and everything they hear from it. All operations and events run on the GUI
// thread. The Qt main window implements it; tests use fakes.
class IMainView : public IViewBase {
public:
    // Every tick of the main loop (16 ms), after the live views were asked to repaint.
    Event<> onUpdate;
    // Once, on the first event-loop turn after the window was first shown.
    Event<> onLoad;
    // The window closes, after its docks were closed.
    Event<> onClose;
    Event<zorgx::Vec2<int>> onSizeChanged;     // new width and height
    Event<zorgx::Vec2<int>> onLocationChanged; // new x and y
    Event<std::wstring> onSetLanguage;         // "de-DE" or "en-US"
    Event<> onShowHelp;
    Event<zorgx::Keys> onKeyPress;           // auto-repeat excluded
    Event<zorgx::Keys> onKeyRelease;         // auto-repeat excluded
    Event<const std::wstring&> onOpenDevice; // always an empty text
    Event<> onCloseDevice;
    Event<const std::wstring&> onShowSettings; // always an empty text
    Event<> onSnapImage;
    Event<> onSaveToSequence;
    Event<> onShowSequenceSettings;
    Event<> onShowSequenceTimer;
    // The sender is the newly selected live view, or null when none is left.
    Event<> onSelectedLiveViewChanged;
    Event<> onZoomFit;
    Event<> onZoomFill;
    Event<float> onZoomToValue; // the zoom factor
    Event<> onZoomIn;
    Event<> onZoomOut;
    Event<> onRotateLeft;
    Event<> onRotateRight;
    Event<> onFlipHorizontal;
    Event<> onFlipVertical;
    Event<> onShowHistogram;
    Event<> onShowFilterView;

    virtual void setTitle(const std::wstring& title) = 0;
    virtual void setPositionSize(zorgx::Vec2<int> position, zorgx::Vec2<int> size) = 0;
    virtual std::shared_ptr<IVideoformatFramerateDialog> showVideoformatFramerateDialog() = 0;
    // Asked from streaming threads too.
    virtual bool isMinimized() = 0;
    virtual void updateDeviceInfo(const MainViewDeviceInfo& info) = 0;
    // One status label per parameter.
    virtual void updateStatusInfo(helper::ParameterContainer& parameters) = 0;
    virtual void show_open_device_view(std::vector<std::wstring> device_names,
                                       std::function<void(const std::wstring&)> on_chosen) = 0;
    // False when no open-device dialog was there to update.
    virtual bool update_open_device_view(std::vector<std::wstring> device_names) = 0;
    // A modal box with one OK button; calls the callback, when set, before returning.
    virtual void showMessageBox(const std::wstring& title, const std::wstring& text,
                                std::shared_ptr<IViewBase> view,
                                std::function<void()> callback) = 0;
    // True when Yes was chosen.
    virtual bool showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) {
        (void)title;
        (void)text;
        throw std::runtime_error("showMessageBoxYesNo: not implemented.");
    }
    // The docks: created on the first call, shown or raised on later ones. The window owns
    // them; the returned pointers expire when a dock is closed.
    virtual std::shared_ptr<ISequenceSettingsView>
    showSequenceSettingsView(SequenceViewData data) = 0;
    virtual void closeSequenceSettingsView() = 0;
    virtual std::shared_ptr<ISequenceTimerView> showSequenceTimerView(SequenceTimerData data) = 0;
    virtual void closeSequenceTimerView() = 0;
    virtual std::shared_ptr<IPropertyView> showPropertyView() = 0;
    // A new property dock with that title, owned by the window.
    virtual IPropertyView* showGenericPropertyView(const std::wstring& title) = 0;
    virtual void closePropertyView() = 0;
    virtual std::shared_ptr<IHistogramSettingsView> showHistogramView() = 0;
    virtual void closeHistogramView() = 0;
    virtual std::shared_ptr<IParameterView> showFilterView() = 0;
    virtual void closeFilterView() = 0;
    // A small button with that text and image file in the title bar, owned by the window.
    virtual IMenuButton* addQickAccessButton(const std::wstring& text, const std::wstring& image) {
        (void)text;
        (void)image;
        throw std::runtime_error("Not implemented");
    }
    // The ribbon buttons keyed by tab, group and text, created when missing; owned by the window.
    virtual IMenuListButton* addMenuListbutton(const char* tab, const char* group,
                                               const char* text) = 0;
    virtual IMenuListButton* addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                               const std::wstring& text) = 0;
    virtual IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& text) = 0;
    // Nothing when there is no such button.
    virtual void removeMenuButton(const std::wstring& tab, const std::wstring& group,
                                  const std::wstring& text) = 0;
    // The grid of live views.
    virtual std::shared_ptr<ILiveView> create_live_view(const std::wstring& id) = 0;
    virtual void updateLiveViewLayout() = 0;
    virtual void addLiveView(std::shared_ptr<ILiveView> view) = 0;
    virtual void removeLiveView(std::shared_ptr<ILiveView> view) = 0;
    // The devices of the live views, in the window's order.
    virtual std::vector<zor_imagesource::DeviceID> liveViewIDs() = 0;
    virtual void setCaptureMenuEnabled(bool enabled) = 0;
    virtual void setViewMenuEnabled(bool enabled) = 0;
    virtual void setDeviceMenuEnabled(bool enabled) = 0;
    // The checked states of the flip buttons.
    virtual void updateViewMenu(bool vertical_flip, bool horizontal_flip) = 0;
};

} // namespace app
