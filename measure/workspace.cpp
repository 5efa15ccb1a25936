// The workspace's identity, its objects, selection and picking, and the calibration queries.

#include "measure/workspace.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include <spdlog/spdlog.h>

#include "app_core/live_view_control.h"
#include "app_core/video_device.h"
#include "measure/length_unit.h"

namespace Measure {

namespace {

// Handed to the renderer when the workspace is built, as the text shown while the user sets up a
// calibration line.
constexpr const wchar_t* calibrationHint =
    L"Manipulate the calibration line by dragging the start and end points.\n"
    L"Then enter the line length into the calibration Dialog.";

// Decimal places used while no magnification is selected.
constexpr int fallbackDecimalPlaces = 2;

} // namespace

Workspace::Workspace(app::Plugin::PluginContext* pluginContext)
    : app::Plugin::IWorkspace(pluginContext), renderer(calibrationHint) {
    // Records the empty object list as the first snapshot: canUndo needs snapshotIndex above 1, so
    // there is nothing to undo until a later change adds a snapshot.
    saveToStack(nullptr);
}

Workspace::~Workspace() {
    // Only a workspace with a device identity has a microscope file to write; one that never got
    // an ID writes nothing.
    if (hasIdentity()) {
        saveMicroscopes();
    }
}

bool Workspace::hasIdentity() const {
    return !id.name.empty() || !id.serial.empty();
}

void Workspace::setID(const zor_imagesource::DeviceID& device) {
    // The outgoing device's calibration is written before the ID changes, since the microscope
    // file path is taken from the device.
    if (hasIdentity()) {
        saveMicroscopes();
    }
    app::Plugin::IWorkspace::setID(device);
    // With the identity cleared, the microscope list stays as it was and no view transform is
    // read.
    if (!hasIdentity()) {
        return;
    }
    loadMicroscopes();
    // The rotation and flips are taken here only when the device already has a live view.
    if (const auto controller = liveViewController()) {
        takeViewTransform(*controller);
    }
}

std::shared_ptr<app::ILiveViewControl> Workspace::liveViewController() {
    // Without an identity no device can be looked up, so the workspace never falls back to another
    // device's controller.
    if (!context || !hasIdentity()) {
        return nullptr;
    }
    return context->liveViewControl(id);
}

std::shared_ptr<app::IVideoDevice> Workspace::ownDevice() {
    if (!context || !hasIdentity()) {
        return nullptr;
    }
    return context->openDevice(id);
}

zorgx::Vec2<float> Workspace::displayedVideoSize() {
    const auto device = ownDevice();
    if (!device) {
        return {0, 0};
    }
    const auto format = device->videoformatCurrent();
    const auto width = static_cast<float>(format.width);
    const auto height = static_cast<float>(format.height);
    const int turn = static_cast<int>(viewRotation_);
    // The rotation is truncated to whole degrees. For example, a 1920x1080 format shown at 90
    // degrees gives (1080, 1920), the size of the image as it appears.
    if (turn == 90 || turn == 270) {
        return {height, width};
    }
    return {width, height};
}

// Relative points are kept as fractions of the image as it is shown; without a known size the
// last ones stay.
void Workspace::refreshRelativePoints(IMeasureObject& object) {
    const auto size = displayedVideoSize();
    // A zero size, with no device or no known format, would make the fractions divide by zero, so
    // the old relative points are kept instead.
    if (size.x > 0.0f && size.y > 0.0f) {
        object.storeRelativePositions(size);
    }
}

void Workspace::follow(const std::shared_ptr<IMeasureObject>& object) {
    auto* base = dynamic_cast<MeasureObject*>(object.get());
    if (!base) {
        return;
    }
    // The lambda holds a raw this, which is why removeObject clears both notifications. Moving and
    // editing an object both refresh its relative points.
    const auto refresh = [this](IMeasureObject* changed) { refreshRelativePoints(*changed); };
    base->moveNotification = refresh;
    base->updateNotification = refresh;
}

void Workspace::notifyStateChanged() {
    if (state_changed_callback) {
        state_changed_callback(this);
    }
}

void Workspace::addObject(std::shared_ptr<IMeasureObject> object) {
    if (!object) {
        return;
    }
    // `mutex` is held across the notification setup, the snapshot and the list change, so drawing
    // on another thread never sees half of an add.
    std::lock_guard guard(mutex);
    follow(object);
    refreshRelativePoints(*object);
    objects.push_back(object);
    try {
        saveToStack(nullptr);
    } catch (...) {
        objects.pop_back();
        throw;
    }
    notifyStateChanged();
}

void Workspace::removeObject(std::shared_ptr<IMeasureObject> object) {
    if (!object) {
        return;
    }
    std::lock_guard guard(mutex);
    // Every entry is erased, so an object added twice disappears completely.
    std::erase(objects, object);
    // A removed object no longer follows this workspace's video format.
    if (auto* base = dynamic_cast<MeasureObject*>(object.get())) {
        base->moveNotification = nullptr;
        base->updateNotification = nullptr;
    }
    {
        // The selection lock is taken while `mutex` is held, so `mutex` is always locked first.
        // Code that needs both locks must take them in that order.
        std::lock_guard selectionGuard(selectionMutex_);
        std::erase(selection_, object);
        selected_.erase(object.get());
    }
    saveToStack(nullptr);
    notifyStateChanged();
}

std::shared_ptr<IMeasureObject> Workspace::pickObject(zorgx::Vec2<float> windowPoint,
                                                      bool withEdges) {
    // The picked object is cleared first, so a miss leaves no stale one. The first hit in adding
    // order wins, which is the object drawn earliest.
    setPickedObject(nullptr);
    for (const auto& object : objects) {
        if (object->mouseOver(windowPoint.x, windowPoint.y, withEdges)) {
            setPickedObject(object);
            return object;
        }
    }
    return nullptr;
}

void Workspace::setPickedObject(std::shared_ptr<IMeasureObject> object) {
    std::lock_guard guard(selectionMutex_);
    picked_ = std::move(object);
}

std::shared_ptr<IMeasureObject> Workspace::pickedObject() {
    std::lock_guard guard(selectionMutex_);
    return picked_;
}

void Workspace::setSelection(std::vector<std::shared_ptr<IMeasureObject>> selection) {
    // The lookup set is built before the lock is taken, so the lock is held only for the two
    // moves. Duplicate entries collapse into one in the set.
    std::unordered_set<const IMeasureObject*> selected;
    for (const auto& object : selection) {
        selected.insert(object.get());
    }
    std::lock_guard guard(selectionMutex_);
    selection_ = std::move(selection);
    selected_ = std::move(selected);
}

bool Workspace::isSelected(const IMeasureObject* object) {
    std::lock_guard guard(selectionMutex_);
    return selected_.contains(object);
}

std::vector<std::shared_ptr<IMeasureObject>> Workspace::selectedObjects() {
    std::lock_guard guard(selectionMutex_);
    return selection_;
}

std::shared_ptr<Configuration> Workspace::selectedConfiguration() const {
    return selectedMicroscope ? selectedMicroscope->selectedMagnification : nullptr;
}

float Workspace::DPI() {
    const auto configuration = selectedConfiguration();
    // A DPI of 1 makes lengths come out in image pixels.
    return configuration ? configuration->dotsPerUnit->value.load() : 1.0f;
}

std::wstring Workspace::unit() {
    const auto configuration = selectedConfiguration();
    if (!configuration) {
        spdlog::error("No microsscope/config selected.");
        return L"cm";
    }
    return Units::LengthUnitDescription(configuration->unit);
}

std::string Workspace::valueToString(float value) {
    const auto configuration = selectedConfiguration();
    // The places are clamped to 0..maxDecimalPlaces. With 2 places, 2.5f is written as "2.50".
    const int places = configuration ? std::clamp(configuration->decimalPlanes->value.load(), 0,
                                                  Configuration::maxDecimalPlaces)
                                     : fallbackDecimalPlaces;
    std::ostringstream text;
    // The classic locale keeps the decimal point "." even when the user's locale uses a comma.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(places);
    text << static_cast<double>(value);
    return text.str();
}

} // namespace Measure
