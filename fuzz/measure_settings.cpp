// The measurement settings files ("measure-appearance.json" and "measure-settings.json"): any
// text applied to the appearance and the general settings as they are declared. What loads must
// save and load again to the same text, and every value stays within its range.

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "measure/global_settings.h"
#include "measure/measure_appearance.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

template <typename Store>
void check(const std::string& text) {
    Store store;
    store.deserialize(text);
    for (const auto& parameter : store.parameterList) {
        if (const auto* number = dynamic_cast<const helper::IntParameter*>(parameter.get())) {
            if (number->value < number->min || number->value > number->max) {
                std::abort();
            }
        }
    }
    const std::string saved = store.serialize();
    Store again;
    again.deserialize(saved);
    if (again.serialize() != saved) {
        std::abort();
    }
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    const std::string text(reinterpret_cast<const char*>(data), size);
    check<Measure::MeasureAppearance>(text);
    check<app::GlobalSettings>(text);
    return 0;
}
