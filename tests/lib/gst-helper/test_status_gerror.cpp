// Property status codes and their texts, their translation into GError, and the guard state of
// a published list.

#include "lib/gst-helper/src/gst-helper/ovixprop1_status.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/gerror_helper.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/guard_state.h"
#include "test_provider_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace ovixprop1;
using ovixprop1_gobj::set_gerror;
using test_support::gerror_holder;

namespace {

// One status: its numeric value, its text, the errno value of the generic condition it maps to,
// and the GError code set_gerror gives for it.
struct status_case {
    int value;
    const char* text;
    int generic;
    int ovix_code;
};

// Several statuses share a GError code: locked and read-only both give 12, and out-of-range and a
// missing enumeration entry both give 13. So the code alone cannot tell them apart, while the
// message can.
const status_case status_cases[] = {
    {1, "Unknown", EOPNOTSUPP, 1},
    {2, "Property is not implemented", ENOENT, 10},
    {3, "Property is not available", ENOENT, 11},
    {4, "Property is locked", ENOENT, 12},
    {5, "Parameter type incompatible", EINVAL, 15},
    {6, "Parameter out of range", EINVAL, 13},
    {7, "Property is read-only", EINVAL, 12},
    {8, "Property-default is not available", EINVAL, 14},
    {9, "Failed to find a enumeration entry in internal range", EPROTO, 13},
    {10, "Device not opened", ENODEV, 20},
    {11, "Device closed", ECONNRESET, 21},
    {12, "Passed pointer is null", ENODEV, 4},
};

} // namespace

// Each row is checked four ways: to_string, the error_code's message, its default generic
// condition, and set_gerror from both the status and the error_code. The two set_gerror calls must
// give the same code and text, with "Error: " in front.
TEST(Ovixprop1Status, TextsConditionsAndGErrorCodes) {
    for (const auto& c : status_cases) {
        SCOPED_TRACE(c.value);
        const auto st = static_cast<status>(c.value);
        EXPECT_STREQ(to_string(st), c.text);
        const std::error_code ec = make_error_code(st);
        EXPECT_EQ(ec.message(), c.text);
        EXPECT_EQ(ec.default_error_condition(),
                  std::error_condition(c.generic, std::generic_category()));

        gerror_holder e;
        set_gerror(e.out(), st);
        ASSERT_NE(e.err, nullptr);
        EXPECT_EQ(e.err->domain, OVIX_ERROR);
        EXPECT_EQ(e.code(), c.ovix_code);
        EXPECT_EQ(e.message(), std::string("Error: ") + c.text);

        // The same through an error code of the category.
        set_gerror(e.out(), ec);
        EXPECT_EQ(e.code(), c.ovix_code);
        EXPECT_EQ(e.message(), std::string("Error: ") + c.text);
    }
}

TEST(Ovixprop1Status, CategoryBasics) {
    EXPECT_STREQ(error_category().name(), "ovixprop1.0_helper Error");
    // The category is a single instance, so comparing categories by identity matches.
    EXPECT_EQ(&error_category(), &make_error_code(status::unknown).category());
    // The comparison with errc goes through default_error_condition: out-of-range maps to EINVAL,
    // which is invalid_argument.
    EXPECT_TRUE(make_error_code(status::parameter_out_of_range) == std::errc::invalid_argument);
    EXPECT_EQ(make_error_code(status::success).default_error_condition(),
              std::error_condition(0, std::generic_category()));
    // A value outside the table gives "Unknown Error", which differs from the text of status 1,
    // "Unknown".
    EXPECT_EQ(error_category().message(42), "Unknown Error");
    EXPECT_STREQ(to_string(static_cast<status>(42)), "Unknown Error");
    EXPECT_EQ(error_category().message(1), "Unknown");
    // Outside the table: the value stays in this category.
    EXPECT_EQ(error_category().default_error_condition(42),
              std::error_condition(42, error_category()));
    EXPECT_STREQ(to_string(static_cast<status>(-1)), "Unknown Error");
}

// A zero status, an empty error_code and code 0 all leave the GError null. A null GError** is
// accepted for both overloads and sets nothing.
TEST(GErrorTranslation, SuccessAndNullPointerSetNothing) {
    gerror_holder e;
    set_gerror(e.out(), status::success);
    EXPECT_EQ(e.err, nullptr);
    set_gerror(e.out(), std::error_code());
    EXPECT_EQ(e.err, nullptr);
    set_gerror(e.out(), 0, "text");
    EXPECT_EQ(e.err, nullptr);
    // A null GError** is accepted.
    set_gerror(nullptr, status::device_closed);
    set_gerror(nullptr, 21, "x");
}

// 13 lies past the last status, so set_gerror falls back to code 1. An error from another category
// with no translator also gets code 1, with that category's own message.
TEST(GErrorTranslation, UnknownStatusAndForeignCategories) {
    gerror_holder e;
    set_gerror(e.out(), static_cast<status>(13));
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.message(), "Error: Unknown Error");

    const std::error_code generic = std::make_error_code(std::errc::invalid_argument);
    set_gerror(e.out(), generic);
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.message(), "Error: " + generic.message());
}

// An empty text is replaced by the name of the code in the error enumeration, for example 15 gives
// OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE. A code with no name gives "Unknown".
TEST(GErrorTranslation, EmptyTextTakesTheEnumerationName) {
    gerror_holder e;
    set_gerror(e.out(), 15, "");
    EXPECT_EQ(e.code(), 15);
    EXPECT_EQ(e.message(), "Error: OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE");
    // A code without a name in the enumeration.
    set_gerror(e.out(), 99, "");
    EXPECT_EQ(e.code(), 99);
    EXPECT_EQ(e.message(), "Error: Unknown");

    ovixprop1_gobj::impl::fill_GError_device_lost(e.out());
    EXPECT_EQ(e.code(), 21);
    EXPECT_EQ(e.message(), "Error: device-closed");
}

namespace {

// A foreign category for exercising translators; every value gives the same message.
class custom_category final : public std::error_category {
public:
    const char* name() const noexcept override { return "custom"; }
    std::string message(int) const override { return "custom failure"; }
};
const custom_category& custom() {
    // The function-local static gives one instance for every call. error_category equality
    // compares addresses, so this is what lets `ec.category() != custom()` match.
    static custom_category c;
    return c;
}

// Returns false for any other category, so the error goes on to the next translator or to the
// default code 1.
bool translate_custom(GError** err, const std::error_code& ec) {
    if (ec.category() != custom()) {
        return false;
    }
    g_set_error(err, OVIX_ERROR, 22, "translated %d", ec.value());
    return true;
}

// Declines every error; it is only used to fill the translator slots.
bool decline(GError**, const std::error_code&) {
    return false;
}

} // namespace

// Registrations are process-wide and this test never removes them. Before registering, the custom
// error gets code 1 with the category's message. Afterwards, the first translator that accepts the
// error sets it.
TEST(GErrorTranslation, TranslatorsAreAskedInOrderAndLimitedToSixteen) {
    gerror_holder e;
    set_gerror(e.out(), std::error_code(7, custom()));
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.message(), "Error: custom failure");

    ASSERT_TRUE(ovixprop1_gobj::register_translator(translate_custom));
    set_gerror(e.out(), std::error_code(7, custom()));
    EXPECT_EQ(e.code(), 22);
    EXPECT_EQ(e.message(), "translated 7");
    // Own category never reaches the translators.
    set_gerror(e.out(), make_error_code(status::device_closed));
    EXPECT_EQ(e.code(), 21);

    // translate_custom already takes one slot, so the count starts at 1. ASSERT_LE stops the loop
    // if registration were never refused.
    int stored = 1;
    while (ovixprop1_gobj::register_translator(decline)) {
        ++stored;
        ASSERT_LE(stored, 16);
    }
    EXPECT_EQ(stored, 16);
    // The 17th registration is refused. translate_custom was registered first and is still asked
    // before the decliners.
    EXPECT_FALSE(ovixprop1_gobj::register_translator(decline));
    set_gerror(e.out(), std::error_code(7, custom()));
    EXPECT_EQ(e.code(), 22);
}

using namespace ovixprop1_gobj::impl;

// An empty handle gives a guard that owns the lock, with state 0. A fresh handle gives state 1.
// After mark_closed, a new shared guard does not own the lock and reads state 2.
TEST(GuardState, EmptyHandleAndClosedState) {
    guard_state_raii empty(guard_state_handle{});
    EXPECT_TRUE(empty.owning_lock());
    EXPECT_EQ(empty.state(), 0);

    auto h = create_guard_state_handle();
    {
        guard_state_raii g(h);
        EXPECT_TRUE(g.owning_lock());
        EXPECT_EQ(g.state(), 1);
    }
    {
        guard_state_raii_exclusive x(h);
        x.mark_closed();
    }
    guard_state_raii g(h);
    EXPECT_FALSE(g.owning_lock());
    EXPECT_EQ(g.state(), 2);
}

// The holder takes a shared guard and signals `inside`. The main thread waits for that signal, so
// the closer only starts once the shared guard is held.
TEST(GuardState, ExclusiveWaitsForSharedHolders) {
    auto h = create_guard_state_handle();
    std::atomic<bool> inside{false};
    std::atomic<bool> leave{false};
    std::atomic<bool> left{false};
    std::thread holder([&] {
        guard_state_raii g(h);
        inside = true;
        while (!leave) {
            std::this_thread::yield();
        }
        // `left` is set while `g` is still held and is released only when the lambda returns. So
        // the closer seeing `left` true proves it waited for the release.
        left = true;
    });
    while (!inside) {
        std::this_thread::yield();
    }
    std::thread closer([&] {
        guard_state_raii_exclusive x(h);
        // Only reachable once the shared holder has gone.
        EXPECT_TRUE(left.load());
        x.mark_closed();
    });
    // The 20 ms sleep gives the closer time to block on the exclusive guard before the holder is
    // allowed to leave.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    leave = true;
    holder.join();
    closer.join();
    guard_state_raii after(h);
    EXPECT_FALSE(after.owning_lock());
}
