// Property values to and from a structure of fields: every kind, locked and unavailable fields
// retried or reported, wrong names and types, and the round trip.

#include "lib/gst-helper/src/ovixprop1.0_gobject/property_serialize.h"
#include "test_provider_object.h"
#include "tests/lib/gst-helper/fake_property_list.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// One report from the apply_properties callback: the GError's code and message, and the field
// name, copied into owned values so the assertions can read them after the callback has returned.
struct report {
    int code;
    std::string message;
    std::string name;
};

// Each test gets a fresh provider object, with the fixture's fake_list handed to it, so tests can
// set fields of `list` beforehand and read them back after applying or serialising.
class SerializeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GStreamer must be initialised before any GstStructure or caps is built or parsed.
        gst_init(nullptr, nullptr);
        obj.reset(make_provider_object());
        // From here on, apply_properties and serialize_properties work on the fields of `list`;
        // the assertions on `list` after each apply bear this out.
        provider_of(p()).create_list(&list);
    }
    OvixPropertyProvider* p() { return obj.get(); }

    // The first token of `text` ("init") is the structure's name and the rest are its fields. If
    // parsing fails, the failure is recorded and an empty list is returned, so the test's later
    // expectations fail instead of crashing. The reports stay in the order the callback was
    // called.
    std::vector<report> apply(const char* text) {
        GstStructure* s = gst_structure_from_string(text, nullptr);
        EXPECT_NE(s, nullptr) << text;
        std::vector<report> reports;
        if (s == nullptr) {
            return reports;
        }
        ovixprop1_gobj::apply_properties(
            p(), *s, [&](const GError& err, const std::string& name, const GValue* v) {
                EXPECT_NE(v, nullptr);
                reports.push_back({err.code, err.message, name});
            });
        gst_structure_free(s);
        return reports;
    }

    // Members are destroyed in reverse order, so `obj` is destroyed before the `list` it was
    // given.
    fake_list list;
    gobj<OvixPropertyProvider> obj;
};

} // namespace

// One field of each kind: the bare 1.5 parses as a double, and the (int) cast is needed for an
// integer. Writing Cmd runs the command once, whatever the value.
TEST_F(SerializeTest, AppliesEveryKind) {
    auto r = apply("init,Bool=true,Int=(int)42,Float=1.5,Enum=Continuous,Str=abc,Cmd=0");
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(list.b().value);
    EXPECT_EQ(list.i().value, 42);
    EXPECT_DOUBLE_EQ(list.f().value, 1.5);
    EXPECT_EQ(list.e().value, "Continuous");
    EXPECT_EQ(list.s().value, "abc");
    EXPECT_EQ(list.cmd().executed.load(), 1);
}

// Int comes first and is refused while Bool is still false. Bool=true then unlocks it, and a later
// pass applies Int=5. A field that succeeds on a retry is never reported.
TEST_F(SerializeTest, LockedFieldIsRetriedInALaterPass) {
    list.i().c.refuse_when = [this] { return !list.b().value; };
    auto r = apply("init,Int=(int)5,Bool=true");
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(list.i().value, 5);
    EXPECT_TRUE(list.b().value);
}

// Fields that are refused on every pass are reported once each, in structure order. Bool, which
// lies between them, is still applied.
TEST_F(SerializeTest, FieldsThatStayLockedAreReportedOnceEach) {
    list.i().c.refuse_locked = true;
    list.f().c.refuse_locked = true;
    auto r = apply("init,Int=(int)5,Bool=true,Float=2.0");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "Int");
    EXPECT_EQ(r[1].name, "Float");
    for (const auto& x : r) {
        EXPECT_EQ(x.code, 12);
        EXPECT_EQ(x.message, "Error: OVIX_ERROR_PROPERTY_NOT_WRITEABLE");
    }
    EXPECT_TRUE(list.b().value);
}

// An unavailable field is deferred like a locked one, then reported with the same code, 12, and
// its value is left at 0.
TEST_F(SerializeTest, UnavailablePropertiesAreDeferredThenReported) {
    list.i().c.state.is_available = false;
    auto r = apply("init,Int=(int)5");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, 12);
    EXPECT_EQ(list.i().value, 0);
}

// An unknown name gets code 10 and a text given for a number-typed field gets code 15. The double
// for Enum is not reported, because it converts. Failures do not stop the other fields from being
// applied.
TEST_F(SerializeTest, UnknownNamesAndWrongTypesAreReportedOthersApplied) {
    auto r = apply("init,Missing=1,Int=abc,Enum=(double)1.5,Bool=true");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "Missing");
    EXPECT_EQ(r[0].code, 10);
    EXPECT_EQ(r[1].name, "Int");
    EXPECT_EQ(r[1].code, 15);
    EXPECT_EQ(r[1].message, "Error: Parameter type incompatible");
    // A double index transforms to long 1.
    EXPECT_EQ(list.e().value, "Continuous");
    EXPECT_TRUE(list.b().value);
    EXPECT_EQ(list.i().value, 0);
}

// An integer picks an entry by its index, so 1 gives "Continuous". Out-of-range indices, including
// negative ones, get code 13 with the index in the message.
TEST_F(SerializeTest, EnumerationByIndex) {
    auto r = apply("init,Enum=(int)1");
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(list.e().value, "Continuous");
    r = apply("init,Enum=(int)5");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, 13);
    EXPECT_EQ(r[0].message, "Error: Failed to find value for index: 5");
    r = apply("init,Enum=(int)-1");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].message, "Error: Failed to find value for index: -1");
    // A value that is neither text nor transformable to long.
    GstStructure* s = gst_structure_new_empty("init");
    GValue v = G_VALUE_INIT;
    g_value_init(&v, GST_TYPE_CAPS);
    g_value_take_boxed(&v, gst_caps_new_empty_simple("video/x-raw"));
    // gst_structure_take_value takes over the caps from `v`, so `v` is not unset here.
    gst_structure_take_value(s, "Enum", &v);
    std::vector<int> codes;
    ovixprop1_gobj::apply_properties(
        p(), *s,
        [&](const GError& e, const std::string&, const GValue*) { codes.push_back(e.code); });
    gst_structure_free(s);
    EXPECT_EQ(codes, std::vector<int>{15});
}

TEST_F(SerializeTest, NullStringFieldIsRefusedNotFatal) {
    // The NULL value of Str comes before the terminating nullptr. The field is refused with code
    // 15, leaves the string at its earlier value and does not stop Bool from being applied.
    GstStructure* s = gst_structure_new("init", "Str", G_TYPE_STRING, nullptr, "Bool",
                                        G_TYPE_BOOLEAN, TRUE, nullptr);
    std::vector<int> codes;
    ovixprop1_gobj::apply_properties(
        p(), *s,
        [&](const GError& e, const std::string&, const GValue*) { codes.push_back(e.code); });
    gst_structure_free(s);
    EXPECT_EQ(codes, std::vector<int>{15});
    EXPECT_EQ(list.s().value, "hello");
    EXPECT_TRUE(list.b().value);
}

TEST_F(SerializeTest, ReadOnlyFieldsArePassedOverSilently) {
    list.i().c.access = 0; // ovixprop1 read-only, reported as 1
    // Writing a read-only field gives no report, and the value stays unchanged.
    auto r = apply("init,Int=(int)9");
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(list.i().value, 0);
}

TEST_F(SerializeTest, SerialiseRoundTrip) {
    list.b().value = true;
    list.i().value = -4;
    list.f().value = 2.25;
    list.e().value = "Continuous";
    list.s().value = "text";
    // The target already holds an unrelated field, Other, and a stale string under Int.
    // Serialising replaces Int with an int64, keeps Other, and writes no field for the command.
    GstStructure* s = gst_structure_new("ovixvarnis", "Other", G_TYPE_INT, 3, "Int", G_TYPE_STRING,
                                        "old", nullptr);
    ovixprop1_gobj::serialize_properties(p(), *s);
    gchar* text = gst_structure_to_string(s);
    // SCOPED_TRACE copies the text into its own message, so freeing the text on the next line is
    // fine.
    SCOPED_TRACE(text);
    g_free(text);
    EXPECT_FALSE(gst_structure_has_field(s, "Cmd"));
    EXPECT_TRUE(gst_structure_has_field(s, "Other"));
    EXPECT_EQ(gst_structure_get_field_type(s, "Int"), G_TYPE_INT64);
    EXPECT_EQ(gst_structure_get_field_type(s, "Float"), G_TYPE_DOUBLE);
    EXPECT_EQ(gst_structure_get_field_type(s, "Bool"), G_TYPE_BOOLEAN);
    EXPECT_STREQ(gst_structure_get_string(s, "Enum"), "Continuous");
    EXPECT_STREQ(gst_structure_get_string(s, "Str"), "text");
    // Other is removed because applying it would report an unknown name.
    gst_structure_remove_field(s, "Other");

    fake_list other;
    // The second list is handed to the same provider, and the apply below lands in `other`.
    // Because no Cmd field was serialised, the command does not run (the count of 0).
    provider_of(p()).create_list(&other);
    std::vector<std::string> failed;
    ovixprop1_gobj::apply_properties(
        p(), *s, [&](const GError&, const std::string& n, const GValue*) { failed.push_back(n); });
    gst_structure_free(s);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(other.b().value);
    EXPECT_EQ(other.i().value, -4);
    EXPECT_DOUBLE_EQ(other.f().value, 2.25);
    EXPECT_EQ(other.e().value, "Continuous");
    EXPECT_EQ(other.s().value, "text");
    EXPECT_EQ(other.cmd().executed.load(), 0);
}

// Write-only, unavailable and failing-to-read fields are each left out, while Enum is still
// written. One skipped field does not end the serialisation.
TEST_F(SerializeTest, SerialiseSkipsWriteOnlyUnavailableAndFailedReads) {
    list.b().c.access = 1; // ovixprop1 write-only, reported as 2
    list.f().c.state.is_available = false;
    list.i().fail_reads = true;
    GstStructure* s = gst_structure_new_empty("x");
    ovixprop1_gobj::serialize_properties(p(), *s);
    EXPECT_FALSE(gst_structure_has_field(s, "Bool"));
    EXPECT_FALSE(gst_structure_has_field(s, "Float"));
    EXPECT_FALSE(gst_structure_has_field(s, "Int"));
    EXPECT_TRUE(gst_structure_has_field(s, "Enum"));
    gst_structure_free(s);
}

TEST_F(SerializeTest, NothingPublishedWritesNothing) {
    // With no list published, serialising writes nothing and does not fail.
    provider_of(p()).clear_list();
    GstStructure* s = gst_structure_new_empty("x");
    ovixprop1_gobj::serialize_properties(p(), *s);
    EXPECT_EQ(gst_structure_n_fields(s), 0);
    gst_structure_free(s);
}
