#pragma once

// Drawing measurement objects in tests: a Graphics over the recording driver, read back call by
// call, and a toolkit instance without controls for drawings without labels.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "recording_driver.h"
#include "zorgx/graphics.h"

#include "zorgx/gui/gui.h"

namespace measure_test {

// A toolkit instance that was never initialised: it has no control tree, so objects drawn
// off-screen with it draw no label. Tests of lines and markers use it.
inline zorgx::gui& idleGui() {
    static zorgx::gui idle;
    return idle;
}

// A Graphics over the recording driver, with helpers that read the recorded calls back.
class Drawing {
public:
    Drawing()
        : driver(std::make_shared<zorgx_test::RecordingDriver>()),
          graphics(driver, std::make_shared<zorgx_test::FakeContext>(800, 600)) {
        driver->clearCalls();
    }

    // The arguments of every call with this name, in order.
    std::vector<std::vector<float>> arguments(const std::string& name) const {
        return driver->argumentsOf(name);
    }

    // The calls that draw or pick a colour, without the transform and alpha bookkeeping.
    std::vector<std::string> drawingCalls() const {
        std::vector<std::string> result;
        for (const auto& call : driver->calls) {
            if (call.rfind("drawLine(", 0) == 0 || call.rfind("drawRectangle(", 0) == 0 ||
                call.rfind("setColor(", 0) == 0) {
                result.push_back(call);
            }
        }
        return result;
    }

    std::shared_ptr<zorgx_test::RecordingDriver> driver;
    zorgx::Graphics graphics;
};

} // namespace measure_test
