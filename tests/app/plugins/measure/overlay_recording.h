#pragma once

// The measurement overlay's drawing recorded, for the plug-in's tests and the overlay's own.

#include <string>
#include <vector>

#include "fake_live_view.h"

namespace plugin_test {

// A Graphics over the text-recording driver (640 x 480 target), and the recorded calls read
// back as numbers.
struct Recording {
    Recording()
        : driver(std::make_shared<app_test::TextRecordingDriver>()),
          graphics(driver, std::make_shared<zorgx_test::FakeContext>(640, 480)) {
        driver->clearCalls();
    }
    std::vector<std::vector<float>> arguments(const std::string& name) const {
        return driver->argumentsOf(name);
    }
    bool hasRectangle(std::vector<float> expected) const {
        for (const auto& r : arguments("drawRectangle")) {
            if (r == expected) {
                return true;
            }
        }
        return false;
    }
    // Its end points (the recorded call also holds the line width).
    bool hasLine(std::vector<float> expected) const {
        for (auto l : arguments("drawLine")) {
            l.resize(4);
            if (l == expected) {
                return true;
            }
        }
        return false;
    }
    bool drewText(const std::string& text) const {
        for (const auto& call : driver->callsNamed("drawString")) {
            if (call.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<app_test::TextRecordingDriver> driver;
    zorgx::Graphics graphics;
};

} // namespace plugin_test
