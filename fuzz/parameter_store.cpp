// The parameter store's JSON form: any text loaded into a store with one parameter of each kind.
// What loads must save and load again to the same text.

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/parameter_container.h"

#include <cstdlib>
#include <string>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    auto make_store = [] {
        helper::ParameterContainer store;
        store.addIntParameter(L"Count", 5, -10, 1000, 5);
        store.addFloatParameter(L"Gain", 1.f, 0.f, 16.f, 1.f);
        store.addBoolParameter(L"Enabled", true);
        store.addColorParameter(L"Colour", 0x112233);
        store.addStringParameter(L"Folder", L"images");
        store.addListParameter(L"Mode", {L"Off", L"On", L"Auto"}, L"Off");
        return store;
    };
    helper::ParameterContainer store = make_store();
    store.deserialize(std::string(reinterpret_cast<const char*>(data), size));
    const std::string saved = store.serialize();

    helper::ParameterContainer again = make_store();
    again.deserialize(saved);
    if (again.serialize() != saved) {
        std::abort();
    }
    return 0;
}
