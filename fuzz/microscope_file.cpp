// A device's microscope file ("measure-config-<device>.json"): any text read as the list of
// microscopes and magnifications. What reads must hold only positive calibrations, write, read
// again and write the same text.

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "measure/microscope.h"

#include <cstdlib>
#include <exception>
#include <string>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    Measure::MicroscopeList list;
    try {
        list = Measure::readMicroscopeFile(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (list.microscopes.empty() || !list.selected) {
        std::abort();
    }
    for (const auto& microscope : list.microscopes) {
        if (microscope->magnifications.empty() || !microscope->selectedMagnification) {
            std::abort();
        }
        for (const auto& magnification : microscope->magnifications) {
            if (!(magnification->dotsPerUnit->value > 0.0f) ||
                magnification->decimalPlanes->value < 0 ||
                magnification->decimalPlanes->value > Measure::Configuration::maxDecimalPlaces) {
                std::abort();
            }
        }
    }
    const std::string saved = Measure::microscopeFileText(list);
    if (Measure::microscopeFileText(Measure::readMicroscopeFile(saved)) != saved) {
        std::abort();
    }
    return 0;
}
