#pragma once

// A guard that restores the process-wide measurement appearance after a test that changes it.

#include <string>

#include "measure/measure_appearance.h"

namespace measure_test {

// Restores the process-wide appearance settings at the end of a test that changes them.
class AppearanceGuard {
public:
    AppearanceGuard() : saved_(Measure::MeasureAppearance::Instance().serialize()) {}
    ~AppearanceGuard() { Measure::MeasureAppearance::Instance().deserialize(saved_); }
    AppearanceGuard(const AppearanceGuard&) = delete;
    AppearanceGuard& operator=(const AppearanceGuard&) = delete;

private:
    std::string saved_;
};

} // namespace measure_test
