// The property provider: names in list order, fetch errors, the object cache, typed calls, a
// withdrawn or republished list, and calls while the list is replaced.

#include "lib/gst-helper/src/ovixprop1.0_gobject/prop_objects.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"
#include "test_provider_object.h"
#include "tests/lib/gst-helper/fake_property_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

using namespace test_support;

namespace {

// Each test gets a fresh provider object that publishes the fixture's fake_list; the object is
// released in TearDown, before list is destroyed.
class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        obj.reset(make_provider_object());
        provider_of(p()).create_list(&list);
    }
    void TearDown() override { obj.reset(); }

    OvixPropertyProvider* p() { return obj.get(); }
    // Returns a reference owned by the caller, or null; err may be null.
    OvixPropertyBase* fetch(const char* name, GError** err = nullptr) {
        return ovix_property_provider_get_ovix_property(p(), name, err);
    }

    fake_list list;
    gobj<OvixPropertyProvider> obj;
    // Collects errors through out(); code() and message() read the last one.
    gerror_holder e;
};

} // namespace

TEST_F(ProviderTest, NamesInListOrderWithoutUnimplementedOrHidden) {
    // With every fake in its default state, the names follow the list's construction order.
    EXPECT_EQ(names_of(p()),
              (std::vector<std::string>{"Bool", "Int", "Float", "Enum", "Cmd", "Str"}));
    // Unimplemented, hidden and state-failing properties all drop out of the names, and none of
    // them is reported as an error.
    list.i().c.state.is_implemented = false;
    list.f().c.state.is_hidden = true;
    list.s().c.state_fails = true;
    EXPECT_EQ(names_of(p(), e.out()), (std::vector<std::string>{"Bool", "Enum", "Cmd"}));
    EXPECT_EQ(e.err, nullptr);

    // Unimplemented: fetching fails with 10; hidden ones can still be fetched.
    EXPECT_EQ(fetch("Int", e.out()), nullptr);
    // Code 10 comes with the "Property is not implemented" message, as FetchErrors shows.
    EXPECT_EQ(e.code(), 10);
    // The hidden object is held by gobj, so it is released at the end of the test.
    gobj<OvixPropertyBase> hidden(fetch("Float", e.out()));
    EXPECT_NE(hidden, nullptr);
    // A failing state query is translated.
    EXPECT_EQ(fetch("Str", e.out()), nullptr);
    // The fake's device_closed is turned into code 21.
    EXPECT_EQ(e.code(), 21);
}

TEST_F(ProviderTest, EmptyListGivesNoNamesAndNoError) {
    // With no property implemented, the names are empty and that is not an error.
    list.b().c.state.is_implemented = false;
    list.i().c.state.is_implemented = false;
    list.f().c.state.is_implemented = false;
    list.e().c.state.is_implemented = false;
    list.cmd().c.state.is_implemented = false;
    list.s().c.state.is_implemented = false;
    EXPECT_TRUE(names_of(p(), e.out()).empty());
    EXPECT_EQ(e.err, nullptr);
}

TEST_F(ProviderTest, FetchErrors) {
    // A null name is refused with code 4 and the null-pointer message.
    EXPECT_EQ(fetch(nullptr, e.out()), nullptr);
    EXPECT_EQ(e.code(), 4);
    EXPECT_EQ(e.message(), "Error: Passed pointer is null");

    EXPECT_EQ(fetch("Nope", e.out()), nullptr);
    EXPECT_EQ(e.code(), 10);
    EXPECT_EQ(e.message(), "Error: Property is not implemented");

    // Null provider objects are refused by the library itself.
    EXPECT_EQ(ovix_property_provider_get_ovix_property(nullptr, "Int", e.out()), nullptr);
    EXPECT_EQ(e.code(), 4);
    // A null provider behind the interface is a closed device.
    EXPECT_EQ(ovixprop1_gobj::ovix_property_provider::get_ovix_property(nullptr, "Int", e.out()),
              nullptr);
    EXPECT_EQ(e.code(), 21);
    // Listing names through a null provider also gives code 21 and a null result.
    EXPECT_EQ(ovixprop1_gobj::ovix_property_provider::get_ovix_property_names(nullptr, e.out()),
              nullptr);
    EXPECT_EQ(e.code(), 21);
}

TEST_F(ProviderTest, SameObjectIsCachedAndShared) {
    // Fetching the same name twice gives one shared object, which the provider's cache also holds.
    gobj<OvixPropertyBase> a(fetch("Int"));
    gobj<OvixPropertyBase> b(fetch("Int"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a.get(), b.get());
    // cache + two callers
    EXPECT_EQ(G_OBJECT(a.get())->ref_count, 3u);
}

TEST_F(ProviderTest, TypedCallsByName) {
    // Typed calls look the property up by name and call it, and the changes land in the fake list.
    ovix_property_provider_set_boolean(p(), "Bool", TRUE, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_TRUE(ovix_property_provider_get_boolean(p(), "Bool", e.out()));
    EXPECT_TRUE(list.b().value);

    ovix_property_provider_set_integer(p(), "Int", -9, e.out());
    EXPECT_EQ(ovix_property_provider_get_integer(p(), "Int", e.out()), -9);

    ovix_property_provider_set_float(p(), "Float", 1.75, e.out());
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(p(), "Float", e.out()), 1.75);

    ovix_property_provider_set_enumeration(p(), "Enum", "Continuous", e.out());
    EXPECT_STREQ(ovix_property_provider_get_enumeration(p(), "Enum", e.out()), "Continuous");
    EXPECT_EQ(e.err, nullptr);

    // One typed command call runs the fake once.
    ovix_property_provider_set_command(p(), "Cmd", e.out());
    EXPECT_EQ(list.cmd().executed.load(), 1);
}

TEST_F(ProviderTest, TypedCallOnAnotherKindFailsWithoutLeakingReferences) {
    gobj<OvixPropertyBase> b(fetch("Bool"));
    // The count is taken first to show that a call on the wrong kind leaves no extra reference
    // behind.
    const guint refs = G_OBJECT(b.get())->ref_count;
    ovix_property_provider_set_integer(p(), "Bool", 5, e.out());
    // Setting an integer on a boolean fails with 15 and leaves the fake untouched.
    EXPECT_EQ(e.code(), 15);
    EXPECT_EQ(e.message(), "Error: OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE");
    EXPECT_EQ(G_OBJECT(b.get())->ref_count, refs);
    EXPECT_FALSE(list.b().value);

    // Failed typed getters return 0, with 15 for a wrong kind and 10 for an unknown name.
    EXPECT_EQ(ovix_property_provider_get_float(p(), "Str", e.out()), 0.0);
    EXPECT_EQ(e.code(), 15);
    EXPECT_EQ(ovix_property_provider_get_integer(p(), "Missing", e.out()), 0);
    EXPECT_EQ(e.code(), 10);
}

TEST_F(ProviderTest, WithdrawnListFailsCleanly) {
    // held is a raw reference released by hand at the end, so the weak reference can show when the
    // object is destroyed.
    OvixPropertyBase* held = fetch("Int");
    ASSERT_NE(held, nullptr);
    bool destroyed = false;
    g_object_weak_ref(
        G_OBJECT(held), [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; },
        &destroyed);

    // Once the list is withdrawn, provider-level calls report 20 with the device-not-opened
    // message.
    provider_of(p()).clear_list();
    EXPECT_TRUE(names_of(p(), e.out()).empty());
    EXPECT_EQ(e.code(), 20);
    EXPECT_EQ(e.message(), "Error: Device not opened");
    EXPECT_EQ(fetch("Int", e.out()), nullptr);
    EXPECT_EQ(e.code(), 20);
    EXPECT_EQ(ovix_property_provider_get_integer(p(), "Int", e.out()), 0);
    EXPECT_EQ(e.code(), 20);

    // An object fetched before clearing stays alive, but its value calls fail with 21 and give -1,
    // and the write never reaches the fake.
    EXPECT_EQ(ovix_property_integer_get_value(OVIX_PROPERTY_INTEGER(held), e.out()), -1);
    EXPECT_EQ(e.code(), 21);
    EXPECT_EQ(e.message(), "Error: device-closed");
    ovix_property_integer_set_value(OVIX_PROPERTY_INTEGER(held), 3, e.out());
    EXPECT_EQ(e.code(), 21);
    EXPECT_EQ(list.i().value, 0);
    EXPECT_FALSE(ovix_property_base_is_available(held, e.out()));
    EXPECT_EQ(e.code(), 21);
    // Name and type still answer without the list.
    EXPECT_STREQ(ovix_property_base_get_name(held), "Int");
    EXPECT_EQ(ovix_property_base_get_property_type(held), OVIX_PROPERTY_TYPE_INTEGER);

    // After clear_list the provider holds no reference, so dropping held destroys the object.
    EXPECT_FALSE(destroyed);
    g_object_unref(held);
    EXPECT_TRUE(destroyed);
}

TEST_F(ProviderTest, RepublishingReplacesTheList) {
    // old_obj comes from the first list; after republishing with second it reports 21 and -1.0.
    gobj<OvixPropertyBase> old_obj(fetch("Float"));
    fake_list second;
    second.f().value = 2.0;
    provider_of(p()).create_list(&second);
    EXPECT_EQ(ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(old_obj.get()), e.out()), -1.0);
    EXPECT_EQ(e.code(), 21);
    // A fresh fetch gives a new object that reads second's value 2.0.
    gobj<OvixPropertyBase> new_obj(fetch("Float"));
    EXPECT_NE(new_obj.get(), old_obj.get());
    EXPECT_DOUBLE_EQ(ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(new_obj.get()), e.out()),
                     2.0);
}

TEST_F(ProviderTest, BaseInterfaceOfTheObjects) {
    // The fake's values are set before fetching so the objects show them.
    list.i().c.visibility = 7;
    list.i().c.access = 2;
    list.f().c.access = 0;
    list.e().c.access = 1;
    gobj<OvixPropertyBase> i(fetch("Int"));
    gobj<OvixPropertyBase> f(fetch("Float"));
    gobj<OvixPropertyBase> en(fetch("Enum"));
    EXPECT_STREQ(ovix_property_base_get_display_name(i.get()), "Int display");
    EXPECT_STREQ(ovix_property_base_get_category(i.get()), "Cat");
    EXPECT_STREQ(ovix_property_base_get_description(i.get()), "desc");
    // Visibility 7 on the fake reads as invisible.
    EXPECT_EQ(ovix_property_base_get_visibility(i.get()), OVIX_PROPERTY_VISIBILITY_INVISIBLE);
    // Access 2, 0 and 1 read as read-write, read-only and write-only.
    EXPECT_EQ(ovix_property_base_get_access(i.get()), OVIX_PROPERTY_ACCESS_READ_WRITE);
    EXPECT_EQ(ovix_property_base_get_access(f.get()), OVIX_PROPERTY_ACCESS_READ_ONLY);
    EXPECT_EQ(ovix_property_base_get_access(en.get()), OVIX_PROPERTY_ACCESS_WRITE_ONLY);

    // The state is read on each call, so a changed fake state shows at once.
    list.i().c.state = {true, true, true, false};
    EXPECT_TRUE(ovix_property_base_is_available(i.get(), e.out()));
    EXPECT_TRUE(ovix_property_base_is_locked(i.get(), e.out()));
    list.i().c.state = {true, false, false, false};
    // Not available is a plain false with no error.
    EXPECT_FALSE(ovix_property_base_is_available(i.get(), e.out()));
    EXPECT_EQ(e.err, nullptr);

    // Each object has its own GType whose name ends in 16 uppercase hex digits.
    const std::regex name_re("OvixPropHelperBoolean_[0-9A-F]{16}");
    gobj<OvixPropertyBase> b(fetch("Bool"));
    EXPECT_TRUE(std::regex_match(G_OBJECT_TYPE_NAME(b.get()), name_re))
        << G_OBJECT_TYPE_NAME(b.get());
    // The number is padded to 16 uppercase digits, e.g. 0x1234ABCD gives 000000001234ABCD.
    EXPECT_EQ(ovixprop1_gobj::impl::number_to_hexstr(0x1234ABCDull), "000000001234ABCD");
}

TEST_F(ProviderTest, IntegerAndFloatDetails) {
    // Representation 3 reads as pure number for integers and as linear for floats.
    list.i().c.representation = 3;
    list.f().c.representation = 3;
    list.f().c.unit = "\xC2\xB5s";
    gobj<OvixPropertyBase> i(fetch("Int"));
    gobj<OvixPropertyBase> f(fetch("Float"));
    auto* ii = OVIX_PROPERTY_INTEGER(i.get());
    auto* ff = OVIX_PROPERTY_FLOAT(f.get());
    EXPECT_EQ(ovix_property_integer_get_representation(ii),
              OVIX_PROPERTY_INT_REPRESENTATION_PURENUMBER);
    EXPECT_EQ(ovix_property_float_get_representation(ff),
              OVIX_PROPERTY_FLOAT_REPRESENTATION_LINEAR);
    EXPECT_EQ(ovix_property_integer_get_unit(ii), nullptr);
    // The float's unit comes back byte for byte.
    EXPECT_STREQ(ovix_property_float_get_unit(ff), "\xC2\xB5s");

    gint64 max = 0;
    // Null out pointers are allowed, and only the given ones are filled.
    ovix_property_integer_get_range(ii, nullptr, &max, nullptr, e.out());
    EXPECT_EQ(max, 100);
    gdouble mn = 0, mx = 0, st = 0;
    ovix_property_float_get_range(ff, &mn, &mx, &st, e.out());
    EXPECT_EQ(mn, -1.5);
    EXPECT_EQ(mx, 2.5);
    EXPECT_EQ(st, 0.5);
    EXPECT_EQ(ovix_property_integer_get_default(ii, e.out()), 7);
    EXPECT_EQ(ovix_property_float_get_default(ff, e.out()), 0.25);

    // fail_reads makes the read give -1 with code 11.
    list.i().fail_reads = true;
    EXPECT_EQ(ovix_property_integer_get_value(ii, e.out()), -1);
    EXPECT_EQ(e.code(), 11);
    EXPECT_EQ(e.message(), "Error: Property is not available");

    // refuse_locked makes the write fail with code 12.
    list.i().c.refuse_locked = true;
    ovix_property_integer_set_value(ii, 4, e.out());
    EXPECT_EQ(e.code(), 12);
    EXPECT_EQ(e.message(), "Error: Property is locked");
}

TEST_F(ProviderTest, EnumerationEntryCache) {
    gobj<OvixPropertyBase> en(fetch("Enum"));
    auto* ee = OVIX_PROPERTY_ENUMERATION(en.get());
    // The value is set directly on the fake; the object then gives a pointer from its own entry
    // cache, the same pointer on each read.
    list.e().value = "Continuous";
    const gchar* first = ovix_property_enumeration_get_value(ee, e.out());
    ASSERT_STREQ(first, "Continuous");
    EXPECT_EQ(ovix_property_enumeration_get_value(ee, e.out()), first);
    EXPECT_STREQ(ovix_property_enumeration_get_default(ee, e.out()), "Off");
    // Reading the value and the default does not ask the fake for its range again.
    EXPECT_EQ(list.e().range_queries.load(), 1); // once, at creation

    // The entries come as a new list of strings that the caller frees.
    GSList* entries = ovix_property_enumeration_get_enum_entries(ee, e.out());
    ASSERT_EQ(g_slist_length(entries), 2u);
    EXPECT_STREQ(static_cast<const char*>(entries->data), "Off");
    EXPECT_STREQ(static_cast<const char*>(entries->next->data), "Continuous");
    g_slist_free_full(entries, g_free);

    // A current value that is not among the cached entries.
    list.e().value = "Sideways";
    EXPECT_EQ(ovix_property_enumeration_get_value(ee, e.out()), nullptr);
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(e.message(), "Error: Failed to find a enumeration entry in internal range");

    // Entries match case-sensitively, so "continuous" fails with 13, as does a null value.
    ovix_property_enumeration_set_value(ee, "continuous", e.out());
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(e.message(), "Error: Parameter out of range");
    ovix_property_enumeration_set_value(ee, nullptr, e.out());
    EXPECT_EQ(e.code(), 13);
}

TEST_F(ProviderTest, StringAndCommandObjects) {
    gobj<OvixPropertyBase> s(fetch("Str"));
    auto* ss = OVIX_PROPERTY_STRING(s.get());
    gchar* v = ovix_property_string_get_value(ss, e.out());
    EXPECT_STREQ(v, "hello");
    g_free(v);
    // A null value is written as empty text without an error.
    ovix_property_string_set_value(ss, nullptr, e.out());
    EXPECT_EQ(e.err, nullptr);
    EXPECT_EQ(list.s().value, "");
    // The empty text reads as null without an error.
    EXPECT_EQ(ovix_property_string_get_value(ss, e.out()), nullptr);
    EXPECT_EQ(e.err, nullptr);

    gobj<OvixPropertyBase> c(fetch("Cmd"));
    EXPECT_EQ(ovix_property_base_get_property_type(c.get()), OVIX_PROPERTY_TYPE_COMMAND);
    // Each call on a command object runs the fake once.
    ovix_property_command_set_command(OVIX_PROPERTY_COMMAND(c.get()), e.out());
    EXPECT_EQ(list.cmd().executed.load(), 1);
}

// Four workers call the provider while a switcher republishes and withdraws lists 200 times; every
// error seen must be 20 or 21, and at least one read must succeed.
TEST_F(ProviderTest, ConcurrentCallsWhileTheListIsReplaced) {
    fake_list second;
    std::atomic<bool> stop{false};
    std::atomic<int> ok_calls{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // Each worker runs at least 400 rounds and one whole round after the switcher has
        // published the list for good, so some calls succeed however the threads are scheduled.
        workers.emplace_back([&, t] {
            bool last_round = false;
            for (int n = 0; !last_round; ++n) {
                last_round = stop && n >= 400;
                GError* err = nullptr;
                // The write's error is thrown away; only the read's error is checked.
                ovix_property_provider_set_integer(p(), "Int", n, &err);
                g_clear_error(&err);
                const gint64 v = ovix_property_provider_get_integer(p(), "Int", &err);
                if (err == nullptr) {
                    // Written values are loop counters from 0 upward, so any successful read is
                    // non-negative.
                    EXPECT_GE(v, 0);
                    ++ok_calls;
                } else {
                    EXPECT_TRUE(err->code == 20 || err->code == 21) << err->code;
                    g_clear_error(&err);
                }
                OvixPropertyBase* o =
                    ovix_property_provider_get_ovix_property(p(), t % 2 ? "Enum" : "Float", &err);
                if (o != nullptr) {
                    if (t % 2) {
                        ovix_property_enumeration_get_value(OVIX_PROPERTY_ENUMERATION(o), nullptr);
                    } else {
                        ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(o), 1.0, nullptr);
                    }
                    // Each fetched object is released within its round.
                    g_object_unref(o);
                }
                g_clear_error(&err);
            }
        });
    }
    std::thread switcher([&] {
        for (int n = 0; n < 200; ++n) {
            // The lists alternate, with a withdrawal every seventh round, and the last publish is
            // always list.
            provider_of(p()).create_list(n % 2 ? &list : &second);
            if (n % 7 == 0) {
                provider_of(p()).clear_list();
            }
            std::this_thread::yield();
        }
        provider_of(p()).create_list(&list);
    });
    switcher.join();
    stop = true;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_GT(ok_calls.load(), 0);
    provider_of(p()).clear_list();
}
