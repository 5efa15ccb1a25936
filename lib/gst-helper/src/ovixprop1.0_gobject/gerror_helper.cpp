// Turns ovixprop1 statuses and error codes into GErrors of the OvixError domain, with a table of
// translators for error codes of other categories.

#include "lib/gst-helper/src/ovixprop1.0_gobject/gerror_helper.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

// Indexed by status value and giving its OvixError code; device_closed (11) gives 21, the code
// fill_GError_device_lost also uses, and parameter_null (12) gives 4.
constexpr int status_codes[] = {0, 1, 10, 11, 12, 15, 13, 12, 14, 13, 20, 21, 4};

constexpr std::size_t translator_slots = 16;

// Slots fill from the front and are never cleared, so the first empty slot marks the end of the
// registered translators.
struct translator_table {
    std::shared_mutex lock; // guards slots
    std::array<ovixprop1_gobj::error_translator, translator_slots> slots{};
};

translator_table& translators() {
    static translator_table table;
    return table;
}

} // namespace

namespace ovixprop1_gobj {

void set_gerror(GError** err, int code, std::string_view text) {
    if (err == nullptr || code == 0) {
        return;
    }
    if (!text.empty()) {
        // The view need not be NUL-terminated, so its length is passed explicitly through %.*s.
        g_set_error(err, OVIX_ERROR, code, "Error: %.*s", static_cast<int>(text.size()),
                    text.data());
        return;
    }
    // g_enum_to_string makes up a number for values without a name; look the name up instead.
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(OVIX_TYPE_ERROR));
    const GEnumValue* value = g_enum_get_value(klass, code);
    if (value == nullptr || value->value_name == nullptr || value->value_name[0] == '\0') {
        g_set_error(err, OVIX_ERROR, code, "Error: Unknown");
    } else {
        g_set_error(err, OVIX_ERROR, code, "Error: %s", value->value_name);
    }
    // Drops the reference taken by g_type_class_ref above, which also made sure the enum class
    // existed before the lookup.
    g_type_class_unref(klass);
}

int status_to_ovix_error_code(ovixprop1::status st) noexcept {
    const auto v = static_cast<int>(st);
    if (v >= 0 && v < static_cast<int>(std::size(status_codes))) {
        return status_codes[v];
    }
    return 1;
}

void set_gerror(GError** err, ovixprop1::status st) {
    if (err == nullptr || st == ovixprop1::status::success) {
        return;
    }
    set_gerror(err, status_to_ovix_error_code(st), ovixprop1::to_string(st));
}

void set_gerror(GError** err, const std::error_code& ec) {
    if (err == nullptr || ec.value() == 0) {
        return;
    }
    // Codes of the ovixprop1 category go through the status table; any other code is offered to
    // each translator in registration order, and the first one that returns true ends the search.
    if (ec.category() == ovixprop1::error_category()) {
        set_gerror(err, static_cast<ovixprop1::status>(ec.value()));
        return;
    }
    {
        auto& table = translators();
        // Shared, so several threads can translate at once; a translator runs while this lock is
        // held and so must not call register_translator.
        std::shared_lock lock(table.lock);
        for (auto fn : table.slots) {
            if (fn == nullptr) {
                break;
            }
            if (fn(err, ec)) {
                return;
            }
        }
    }
    // When no translator takes the code, the category's own message goes out under OvixError code
    // 1.
    const std::string text = ec.category().message(ec.value());
    set_gerror(err, 1, text);
}

bool register_translator(error_translator translator) {
    if (translator == nullptr) {
        return false;
    }
    auto& table = translators();
    std::unique_lock lock(table.lock);
    for (auto& slot : table.slots) {
        if (slot == nullptr) {
            slot = translator;
            return true;
        }
    }
    return false;
}

namespace impl {

void fill_GError_device_lost(GError** err) {
    set_gerror(err, 21, "device-closed");
}

} // namespace impl

} // namespace ovixprop1_gobj
