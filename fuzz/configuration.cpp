// The application settings file ("configuration.json"): any text restored by a model whose
// cameras are fake sources ("A (1)", "B (2)", "Ä (3)") and whose image files are fake sources
// too, so that a name naming an existing path takes the image-file way without a file being read.
// Only paths inside the target's own folder open (its "still.png", say): a still image's filter
// files are written beside it, and nothing may be written beside "/" or "/etc/passwd". Only
// cameras and those paths are opened; a text folder is taken over; and what was restored is
// written, restored by another model and written again unchanged.

#include "app/main_model.h"
#include "app_core/application_paths.h"
#include "fake_threaded_source.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<zor_imagesource::DeviceID> cameras = {{L"A", L"1"}, {L"B", L"2"}, {L"Ä", L"3"}};

// The target's home, also its working folder, with an image file "still.png" that relative
// names reach.
const std::filesystem::path& home_folder() {
    static caliqo_fuzz::TemporaryHome home;
    static const std::filesystem::path folder = [] {
        const auto canonical = std::filesystem::canonical(home.folder.path());
        std::filesystem::current_path(canonical);
        helper::save_text_file(canonical / "still.png", "");
        return canonical;
    }();
    return folder;
}

// An existing path inside the home folder (relative names count from it).
bool inside_home(const std::wstring& name) {
    std::error_code error;
    const std::filesystem::path path(helper::wstring_to_utf8(name));
    if (path.empty() || !std::filesystem::exists(path, error)) {
        return false;
    }
    const auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    if (error) {
        return false;
    }
    const auto [end, ignored] =
        std::mismatch(home_folder().begin(), home_folder().end(), full.begin(), full.end());
    return end == home_folder().end() && full != home_folder();
}

// A model over fake sources that keeps one live view per opened device, as the window does.
std::unique_ptr<app::MainModel> make_model() {
    auto model = std::make_unique<app::MainModel>();
    model->make_controller = [](const std::wstring& name, bool still) {
        auto source = std::make_shared<test_fakes::FakeThreadedSource>();
        source->sending = false;
        source->period = std::chrono::milliseconds(1000);
        const auto open = name.find(L" (");
        if (still || open == std::wstring::npos || name.back() != L')') {
            source->device_name = name;
            source->serial.clear();
            // An image elsewhere cannot be read here, as "/" could not be anywhere.
            source->fail_open = still && !inside_home(name);
        } else {
            source->device_name = name.substr(0, open);
            source->serial = helper::wstring_to_utf8(name.substr(open + 2, name.size() - open - 3));
        }
        return std::make_shared<app::VideoDeviceController>(source, still ? 0 : 1);
    };
    model->available_devices = [] { return cameras; };
    app::MainModel* raw = model.get();
    model->device_opened += [raw](app::IViewBase*, app::MainModel::Device device) {
        auto& ids = raw->live_view_ids;
        if (std::find(ids.begin(), ids.end(), device->device_id) == ids.end()) {
            ids.push_back(device->device_id);
        }
    };
    return model;
}

// The opened devices by unique name, each with its view transform.
std::vector<std::pair<std::wstring, app::live_view_transform>> restored(app::MainModel& model) {
    std::vector<std::pair<std::wstring, app::live_view_transform>> list;
    for (const auto& id : model.live_view_ids) {
        list.emplace_back(id.uniqueName(), model.device(id)->view_transform);
    }
    return list;
}

bool same(const app::live_view_transform& a, const app::live_view_transform& b) {
    return a.zoom == b.zoom && a.rotation == b.rotation && a.horizontal_flip == b.horizontal_flip &&
           a.vertical_flip == b.vertical_flip;
}

bool openable(const std::wstring& name) {
    for (const auto& camera : cameras) {
        if (camera.uniqueName() == name) {
            return true;
        }
    }
    return inside_home(name);
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    home_folder();
    caliqo_fuzz::quiet_logger();

    // Every input starts from an empty data folder (devices leave their filter files there).
    const std::filesystem::path folder = application::data_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    auto model = make_model();
    helper::save_text_file(model->settings_path(), text);
    model->load();

    if (model->devices.size() != model->live_view_ids.size()) {
        std::abort();
    }
    for (const auto& [id, instance] : model->devices) {
        if (!openable(id.uniqueName())) {
            std::abort();
        }
    }
    try {
        const auto parsed = helper::parse_json(text);
        const auto& directory = parsed.at("application-settings").at("image_directory");
        if (directory.is_string() &&
            model->image_directory != helper::utf8_to_wstring(directory.get<std::string>())) {
            std::abort();
        }
    } catch (const nlohmann::json::exception&) {
    }

    model->save_application_settings();
    const std::string saved = helper::load_text_file(model->settings_path());
    const auto first = restored(*model);
    model.reset();

    auto again = make_model();
    again->load();
    const auto second = restored(*again);
    if (first.size() != second.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].first != second[i].first || !same(first[i].second, second[i].second)) {
            std::abort();
        }
    }
    again->save_application_settings();
    if (helper::load_text_file(again->settings_path()) != saved) {
        std::abort();
    }
    return 0;
}
