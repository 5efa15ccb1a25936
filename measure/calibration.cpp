// Starting, saving and cancelling a calibration with its line in the workspace.

#include "measure/calibration.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "measure/line_objects.h"
#include "measure/workspace.h"

namespace Measure {

void Calibration::start(std::shared_ptr<Workspace> target, int width, int height) {
    if (active) {
        return;
    }
    workspace = std::move(target);
    active = true;

    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // For a 1000 x 600 image the line runs from (100, 300) to (900, 300), so it starts 800 pixels
    // long.
    const zorgx::Vec2<float> from{w * 0.1f, h * 0.5f};
    const zorgx::Vec2<float> to{w * 0.9f, h * 0.5f};
    // The line is made from workspace.get(), not from target, which the move above has already
    // emptied; the workspace serves as the line's transform context.
    line = std::make_shared<CalibrationObject>(workspace.get(), VertexObject::Points{from, to});
    line->setAnnotationVisible(false);

    if (!workspace) {
        spdlog::warn("Workspace is nullptr: calibration object not added.");
        return;
    }
    workspace->addObject(line);
    // The selection is replaced by the new line alone.
    workspace->setSelection({line});
}

bool Calibration::setReferenceLength(float length) {
    // Written as !(length > 0) so that NaN fails as well; 0, -5, NaN and infinity are all refused.
    if (!std::isfinite(length) || !(length > 0.0f)) {
        return false;
    }
    referenceLength = length;
    return true;
}

bool Calibration::save() {
    if (!active) {
        return false;
    }
    // With no workspace there is no configuration either, and the branch below only warns.
    const auto configuration = workspace ? workspace->selectedConfiguration() : nullptr;
    bool saved = false;
    if (!configuration) {
        spdlog::warn("Configuration is nullptr: DPI not saved.");
    } else {
        const float pixels = line ? line->length() : 0.0f;
        // An 800-pixel line with the default reference length of 100 gives 8 dots per unit. The
        // public referenceLength field can still be set to 0 directly, which gives infinity here;
        // the check below refuses that result.
        const float dotsPerUnit = pixels / referenceLength;
        // A line without length, or a result a float cannot hold, is no calibration: the user
        // can still drag the line out.
        if (!(pixels > 0.0f) || !std::isfinite(dotsPerUnit) || !(dotsPerUnit > 0.0f)) {
            spdlog::warn("The calibration line has no length: DPI not saved.");
            // The method returns before finish(), so the line stays in the workspace and active
            // stays true until the user lengthens the line or cancels.
            return false;
        }
        configuration->dotsPerUnit->setValue(dotsPerUnit);
        saved = true;
    }
    // This runs even when no configuration was found, so the calibration ends while save() still
    // returns false.
    finish();
    return saved;
}

void Calibration::cancel() {
    // With no line and no active calibration, cancel does nothing; either one is enough to clean
    // up.
    if (line || active) {
        finish();
    }
}

void Calibration::finish() {
    if (workspace) {
        workspace->removeObject(line);
    } else {
        spdlog::warn("Workspace is nullptr: Calibration object not removed.");
    }
    // The line is released even when no workspace took it out.
    line.reset();
    // Clearing the flag lets start() begin a new calibration.
    active = false;
}

} // namespace Measure
