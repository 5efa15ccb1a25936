#pragma once

// What a recording workspace and the recording plug-in see of the application, without a
// display: devices with real live-view controllers over headless views, a plug-in context whose
// overlay pass paints a rectangle into the frame, an application context whose graphics paint
// into memory, and a video file that only notes what it was given.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/plugins/recording/avi_workspace.h"
#include "app/plugins/recording/avi_writer.h"
#include "app_core/application_context.h"
#include "app_core/plugin.h"
#include "controllers/live_view_controller.h"
#include "controllers/plugin_context_base.h"
#include "controllers/video_device_controller.h"
#include "fake_application_context.h"
#include "fake_live_view.h"
#include "fake_main_view.h"
#include "fake_property_view.h"
#include "fake_threaded_source.h"
#include "helper/device_id.h"
#include "zorgx/graphics.h"

namespace recording_test {

using zor_imagesource::DeviceID;

// A video file that notes sizes, the first pixel of each frame and its close calls; it can be
// told to fail like a full disk.
struct FakeAviFile : avi_writer::IAviFile {
    struct Added {
        int width, height, stride;
        std::array<std::uint8_t, 4> firstPixel;
        std::chrono::nanoseconds time;
    };
    FakeAviFile(int w, int h) : width(w), height(h) {}
    void addFrame(unsigned char* data, int w, int h, int stride,
                  std::chrono::nanoseconds time) override {
        if (w != width || h != height) {
            throw std::runtime_error("Wrong image size.");
        }
        if (failAtFrame >= 0 && static_cast<int>(frames.size()) == failAtFrame) {
            throw avi_writer::WriteError("Failed to write frame: No space left on device");
        }
        frames.push_back({w, h, stride, {data[0], data[1], data[2], data[3]}, time});
        lastPixels.assign(data, data + static_cast<std::size_t>(stride) * h);
    }
    void close() override {
        ++closes;
        if (failClose) {
            throw avi_writer::WriteError("Failed to close file");
        }
    }
    int width, height;
    std::vector<Added> frames;
    std::vector<std::uint8_t> lastPixels; // the last frame's rows as given
    int closes = 0;
    int failAtFrame = -1;
    bool failClose = false;
};

// Makes FakeAviFiles the way the real writer treats the path (".mp4"), and keeps them.
struct FakeWriter {
    struct Made {
        std::filesystem::path path;
        std::string codec;
        int quality;
        int width, height;
        float fps;
    };
    app::AviWorkspace::FileFactory factory();

    std::vector<Made> made;
    std::vector<std::shared_ptr<FakeAviFile>> files;
    std::string failCreate; // when set, creating throws it
    int failAtFrame = -1;   // given to each new file
};

inline app::AviWorkspace::FileFactory FakeWriter::factory() {
    return
        [this](std::filesystem::path& path, avi_writer::ICodec& codec, int width, int height,
               float fps, const avi_writer::OpenCheck&) -> std::shared_ptr<avi_writer::IAviFile> {
            if (!failCreate.empty()) {
                throw std::runtime_error(failCreate);
            }
            path.replace_extension(".mp4");
            made.push_back({path, codec.name, codec.quality, width, height, fps});
            auto file = std::make_shared<FakeAviFile>(width, height);
            file->failAtFrame = failAtFrame;
            files.push_back(file);
            return file;
        };
}

// A device's headless live view with its real controller.
struct DeviceView {
    DeviceView()
        : view(std::make_shared<app_test::FakeLiveView>(800.0f, 600.0f)),
          controller(std::make_shared<app::LiveViewController>(view)) {}
    std::shared_ptr<app_test::FakeLiveView> view;
    std::shared_ptr<app::LiveViewController> controller;
};

// An open device over a fake source with one RGB32 format and frame rates 15 and 30.
struct FakeDevice {
    FakeDevice(const DeviceID& id, unsigned width, unsigned height, float rate)
        : source(std::make_shared<test_fakes::FakeThreadedSource>()) {
        source->formats = {
            test_fakes::make_format(zor_imagesource::image_type::RGB32, width, height)};
        source->open(L"fake");
        controller = std::make_shared<app::VideoDeviceController>(source, 1);
        controller->device_id = id;
        controller->setFramerate(rate);
    }
    std::shared_ptr<test_fakes::FakeThreadedSource> source;
    std::shared_ptr<app::VideoDeviceController> controller;
};

// A file-name row with a browse button.
class FakeFilenameRow : public app::IPropertyViewFilenameParameter, public test_fakes::FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setValue(const std::wstring& v) override { text = v; }
    std::wstring value() override { return text; }
    std::wstring text;
};

// The plug-in's settings dock: closing it raises its close event, as the window's docks do.
class SettingsDock : public test_fakes::FakePropertyView {
public:
    std::shared_ptr<app::IPropertyViewFilenameParameter>
    addFilenameParameter(const std::wstring& page, const std::wstring& group,
                         const std::wstring& label, const std::wstring& value) override {
        calls.push_back("addFilename:" + test_fakes::narrow(page) + "/" +
                        test_fakes::narrow(group) + "/" + test_fakes::narrow(label));
        filenameRow = std::make_shared<FakeFilenameRow>();
        filenameRow->label = test_fakes::narrow(label);
        filenameRow->text = value;
        return filenameRow;
    }
    void close() override {
        FakePropertyView::close();
        closed = true;
        onClose(this);
    }
    std::shared_ptr<FakeFilenameRow> filenameRow;
    bool closed = false;
};

// The main window with the answers of its Yes/No questions.
class QuestionWindow : public app_test::FakeMainView {
public:
    bool showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) override {
        questions.push_back({title, text});
        if (whileAsking) {
            whileAsking();
        }
        return answer;
    }
    std::vector<Message> questions;
    bool answer = true;
    std::function<void()> whileAsking; // what happens while the question is open
};

class FakePluginContext : public app::Plugin::PluginContextBase {
public:
    std::vector<std::shared_ptr<app::VideoDeviceController>> devices() override {
        std::vector<std::shared_ptr<app::VideoDeviceController>> open;
        for (const auto& [id, device] : fakeDevices) {
            open.push_back(device->controller);
        }
        return open;
    }
    app::IPropertyView* createPropertyView(const std::wstring& title) override {
        dockTitles.push_back(title);
        docks.push_back(std::make_unique<SettingsDock>());
        return docks.back().get();
    }
    app::IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                                    const std::wstring& label) override {
        return window ? window->addMenuButton(tab, group, label) : nullptr;
    }
    app::IMenuButton* addQickAccessButton(const std::wstring&, const std::wstring&) override {
        return nullptr;
    }
    app::IMenuListButton* addMenuListButton(const std::wstring& tab, const std::wstring& group,
                                            const std::wstring& label) override {
        return window ? window->addMenuListbutton(tab, group, label) : nullptr;
    }
    std::shared_ptr<app::VideoDeviceController> device() override {
        const auto found = fakeDevices.find(selected);
        return found == fakeDevices.end() ? nullptr : found->second->controller;
    }
    std::shared_ptr<app::LiveViewController> getLiveView(const DeviceID& id) override {
        const auto found = views.find(id);
        return found == views.end() ? nullptr : found->second->controller;
    }
    std::shared_ptr<app::IMainView> mainView() override { return window; }
    // The overlay pass of the plug-ins: a 4 x 4 square at (2, 2) in the overlay colour.
    void renderOverlay(app::ILiveView* view, const DeviceID& id,
                       zorgx::Graphics* graphics) override {
        ++overlayPasses;
        overlayViews.push_back(view);
        overlayDevices.push_back(id);
        if (graphics) {
            graphics->setColor(overlayColour[0], overlayColour[1], overlayColour[2]);
            graphics->drawRectangle(2, 2, 4, 4);
        }
        if (failOverlay) {
            throw std::runtime_error("overlay failed");
        }
    }

    // A device with a live view; selected when it is the first.
    FakeDevice& addDevice(const DeviceID& id, unsigned width = 64, unsigned height = 48,
                          float rate = 30.0f) {
        fakeDevices[id] = std::make_unique<FakeDevice>(id, width, height, rate);
        views[id] = std::make_unique<DeviceView>();
        if (fakeDevices.size() == 1) {
            selected = id;
        }
        return *fakeDevices[id];
    }

    std::map<DeviceID, std::unique_ptr<FakeDevice>> fakeDevices;
    std::map<DeviceID, std::unique_ptr<DeviceView>> views;
    DeviceID selected;
    std::shared_ptr<QuestionWindow> window = std::make_shared<QuestionWindow>();
    std::vector<std::wstring> dockTitles;
    std::vector<std::unique_ptr<SettingsDock>> docks;
    std::atomic<int> overlayPasses{0};
    std::vector<app::ILiveView*> overlayViews;
    std::vector<DeviceID> overlayDevices;
    std::array<float, 3> overlayColour{255.0f, 0.0f, 0.0f};
    bool failOverlay = false;
};

// A graphics context over memory that retargets the pixel driver on begin and counts begin and
// end, as the Qt context over memory does.
class MemoryContext : public zorgx_test::FakeContext {
public:
    MemoryContext(std::shared_ptr<app_test::PixelDriver> driver_, int width, int height)
        : FakeContext(width, height), driver(std::move(driver_)) {}
    bool begin(std::uint8_t* data, unsigned width, unsigned height, unsigned pitch,
               zorgx::PixelFormat, bool blue_first) override {
        ++begins;
        driver->image.data = data;
        driver->image.width = width;
        driver->image.height = height;
        driver->image.pitch = pitch;
        lastBlueFirst = blue_first;
        return true;
    }
    void end() override { ++ends; }
    std::shared_ptr<app_test::PixelDriver> driver;
    int begins = 0;
    int ends = 0;
    bool lastBlueFirst = false;
};

// Graphics over memory whose contexts are MemoryContexts; the first one made counts as begun.
class MemoryApplicationContext : public app_test::FakeApplicationContext {
public:
    std::shared_ptr<zorgx::Graphics> graphicsFromImageDesc(zor_imagesource::image_descriptor& image,
                                                           bool blue_first) override {
        ++surfaces;
        last_blue_first = blue_first;
        auto driver = std::make_shared<app_test::PixelDriver>(image);
        context = std::make_shared<MemoryContext>(driver, static_cast<int>(image.width),
                                                  static_cast<int>(image.height));
        return std::make_shared<zorgx::Graphics>(driver, context);
    }
    std::shared_ptr<MemoryContext> context;
};

// The save dialog's answer: the chosen path, or cancelled when empty.
class DialogApplicationContext : public MemoryApplicationContext {
public:
    bool saveFileDialog(const std::wstring& caption, const std::wstring& label,
                        application::FileFilters filters, std::wstring& path,
                        std::wstring& folder) override {
        dialogs.push_back({caption, label, filters, folder});
        if (chosen.empty()) {
            return false;
        }
        path = chosen;
        return true;
    }
    struct Dialog {
        std::wstring caption, label;
        application::FileFilters filters;
        std::wstring folder;
    };
    std::vector<Dialog> dialogs;
    std::wstring chosen;
};

// A BGRA frame of one colour in a buffer the test owns.
struct Picture {
    Picture(unsigned w, unsigned h, std::array<std::uint8_t, 4> bgra = {10, 20, 30, 255})
        : pixels(static_cast<std::size_t>(w) * h * 4) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            std::copy(bgra.begin(), bgra.end(), pixels.begin() + static_cast<long>(i));
        }
        frame.type = zor_imagesource::image_type::RGB32;
        frame.width = w;
        frame.height = h;
        frame.pitch = w * 4;
        frame.data = pixels.data();
    }
    std::vector<std::uint8_t> pixels;
    zor_imagesource::image_descriptor frame;
};

} // namespace recording_test
