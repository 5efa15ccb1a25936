// The widget toolkit's style sheet ("windows10.json" in the resource folder): any text read into
// the toolkit's tables (without a drawing surface, so fonts stay unloaded). A sheet that reads
// must make every style it names available under its name.

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/json_parse.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/style.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <exception>
#include <string>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    const std::string text(reinterpret_cast<const char*>(data), size);
    zorgx::gui toolkit;
    try {
        toolkit.read_style_sheet(text);
    } catch (const std::exception&) {
        return 0; // a broken sheet is refused; what was read before stays
    }
    const nlohmann::json sheet = helper::parse_json(text);
    const auto styles = sheet.find("styles");
    if (styles == sheet.end() || !styles->is_object()) {
        return 0;
    }
    for (const auto& [name, style] : styles->items()) {
        if (toolkit.get_style(name)->name != name) {
            std::abort();
        }
    }
    return 0;
}
