#pragma once

// Translation of ovixprop1 statuses and std::error_code values into GErrors of the camera
// stack's OvixError domain, with the message "Error: <text>".

#include "lib/gst-helper/src/gst-helper/ovixprop1_status.h"

#include <ovix/ovix-property.h>

#include <string_view>
#include <system_error>

namespace ovixprop1_gobj {

// Nothing for a null err or code 0. An empty text takes the name of the code's OvixError value.
void set_gerror(GError** err, int code, std::string_view text);
void set_gerror(GError** err, ovixprop1::status st);
void set_gerror(GError** err, const std::error_code& ec);

// OvixError code of a status (1 for values outside the table).
int status_to_ovix_error_code(ovixprop1::status st) noexcept;

// Fills err for an error code of a foreign category; returns whether it did.
using error_translator = bool (*)(GError** err, const std::error_code& ec);

// Adds a translator for error codes of other categories; false when all 16 slots are taken.
bool register_translator(error_translator translator);

namespace impl {

inline void fill_GError(ovixprop1::status st, GError** err) {
    set_gerror(err, st);
}
inline void fill_GError(const std::error_code& ec, GError** err) {
    set_gerror(err, ec);
}
// Code 21 with the text "device-closed".
void fill_GError_device_lost(GError** err);

} // namespace impl

} // namespace ovixprop1_gobj
