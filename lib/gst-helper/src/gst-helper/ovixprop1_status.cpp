// The texts of the ovixprop1 status codes and their std::error_category.

#include "lib/gst-helper/src/gst-helper/ovixprop1_status.h"

#include <cerrno>

namespace {

// One row per status: the message text and the errno value of the generic condition the code
// compares equal to.
struct status_row {
    const char* text;
    int generic_condition;
};

// Indexed by the numeric status value, so the rows must stay in the order of ovixprop1::status;
// row 6, for example, serves parameter_out_of_range.
constexpr status_row status_table[] = {
    {"Success", 0},
    {"Unknown", EOPNOTSUPP},
    {"Property is not implemented", ENOENT},
    {"Property is not available", ENOENT},
    {"Property is locked", ENOENT},
    {"Parameter type incompatible", EINVAL},
    {"Parameter out of range", EINVAL},
    {"Property is read-only", EINVAL},
    {"Property-default is not available", EINVAL},
    {"Failed to find a enumeration entry in internal range", EPROTO},
    {"Device not opened", ENODEV},
    {"Device closed", ECONNRESET},
    {"Passed pointer is null", ENODEV},
};
constexpr int status_count = static_cast<int>(std::size(status_table));

class ovixprop1_error_category final : public std::error_category {
public:
    const char* name() const noexcept override { return "ovixprop1.0_helper Error"; }

    std::string message(int value) const override {
        return ovixprop1::to_string(static_cast<ovixprop1::status>(value));
    }

    // Known codes map onto generic_category, so make_error_code(status::parameter_out_of_range)
    // compares equal to std::errc::invalid_argument through EINVAL; any other value only matches
    // conditions of this same category.
    std::error_condition default_error_condition(int value) const noexcept override {
        if (value >= 0 && value < status_count) {
            return std::error_condition(status_table[value].generic_condition,
                                        std::generic_category());
        }
        return std::error_condition(value, *this);
    }
};

} // namespace

namespace ovixprop1 {

const char* to_string(status st) noexcept {
    const auto value = static_cast<int>(st);
    if (value >= 0 && value < status_count) {
        return status_table[value].text;
    }
    return "Unknown Error";
}

const std::error_category& error_category() noexcept {
    // Built once on first use; error codes compare categories by address, so every ovixprop1 code
    // must refer to this one object.
    static const ovixprop1_error_category instance;
    return instance;
}

// Found by argument-dependent lookup, which together with the is_error_code_enum specialization
// lets a status convert implicitly to std::error_code.
std::error_code make_error_code(status st) noexcept {
    return std::error_code(static_cast<int>(st), error_category());
}

} // namespace ovixprop1
