// The GObject and pipeline helpers: the walk upstream, plug-in version, object properties, and
// text, list and array values.

#include "lib/gst-helper/src/gst-helper/gst_helper.h"

#include <gtest/gtest.h>

namespace {

class GstHelperTest : public ::testing::Test {
protected:
    // GStreamer is set up before each test because the helpers work on real elements.
    void SetUp() override { gst_init(nullptr, nullptr); }
};

// Creates an element and adds it to bin, which then owns it; a failed factory is reported but the
// null is still passed on.
GstElement* make(GstElement* bin, const char* factory, const char* name) {
    GstElement* e = gst_element_factory_make(factory, name);
    EXPECT_NE(e, nullptr) << factory;
    gst_bin_add(GST_BIN(bin), e);
    return e;
}

} // namespace

TEST_F(GstHelperTest, UpstreamWalk) {
    GstElement* pipe = gst_pipeline_new("p");
    GstElement* src = make(pipe, "fakesrc", "camera");
    GstElement* queue = make(pipe, "queue", "q");
    GstElement* conv = make(pipe, "identity", "conv");
    GstElement* sink = make(pipe, "fakesink", "sink");
    // Before linking, the sink pad has no peer, so nothing is connected upstream.
    EXPECT_FALSE(gst_helper::has_connected_element_upstream(sink));
    ASSERT_TRUE(gst_element_link_many(src, queue, conv, sink, nullptr));

    EXPECT_TRUE(gst_helper::has_connected_element_upstream(sink));
    EXPECT_FALSE(gst_helper::has_connected_element_upstream(src)); // no "sink" pad

    // Counts the elements offered to the predicate: conv, queue and src, while the sink itself is
    // never offered.
    int offered = 0;
    GstElement* found = gst_helper::find_upstream_element(sink, [&](GstElement* e) {
        ++offered;
        EXPECT_NE(e, sink);
        return e == src;
    });
    EXPECT_EQ(found, src);
    EXPECT_EQ(offered, 3);
    // The returned element carries a reference owned by the caller, so dropping it lowers the
    // count by exactly one.
    const guint refs = GST_OBJECT_REFCOUNT_VALUE(src);
    gst_object_unref(found);
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(src), refs - 1);

    // When nothing matches, the walk ends after the source and gives null.
    EXPECT_EQ(gst_helper::find_upstream_element(sink, [](GstElement*) { return false; }), nullptr);
    // Unreffing the pipeline releases the elements it owns.
    gst_object_unref(pipe);
}

TEST_F(GstHelperTest, PluginVersionAndGObjectProperties) {
    GstElement* e = gst_element_factory_make("identity", "ident");
    // Core elements come from the "coreelements" plug-in, versioned like GStreamer itself.
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    const std::string version = gst_helper::get_plugin_version_from_gst_element(e);
    // rfind at position 0 checks only the prefix "major.minor." of the reported version.
    EXPECT_EQ(version.rfind(std::to_string(major) + "." + std::to_string(minor) + ".", 0), 0u)
        << version;

    // The _opt variant gives nullopt both for a property of another type and for a missing one.
    EXPECT_EQ(gst_helper::gobject_get_string(e, "name"), "ident");
    EXPECT_EQ(gst_helper::gobject_get_string_opt(e, "name"), std::optional<std::string>("ident"));
    EXPECT_EQ(gst_helper::gobject_get_string_opt(e, "silent"), std::nullopt); // a boolean
    EXPECT_EQ(gst_helper::gobject_get_string_opt(e, "no-such"), std::nullopt);
    // G_TYPE_NONE checks only that the property exists; any other type must match too.
    EXPECT_TRUE(gst_helper::gobject_has_property(e, "name", G_TYPE_NONE));
    EXPECT_TRUE(gst_helper::gobject_has_property(e, "silent", G_TYPE_BOOLEAN));
    EXPECT_FALSE(gst_helper::gobject_has_property(e, "silent", G_TYPE_STRING));
    EXPECT_FALSE(gst_helper::gobject_has_property(e, "no-such", G_TYPE_NONE));
    gst_object_unref(e);

    // Made without a factory.
    GstElement* bin = GST_ELEMENT(g_object_new(GST_TYPE_BIN, nullptr));
    // ref_sink takes the floating reference from g_object_new.
    gst_object_ref_sink(bin);
    // Without a factory there is no plug-in, so the version is empty.
    EXPECT_EQ(gst_helper::get_plugin_version_from_gst_element(bin), "");
    gst_object_unref(bin);
}

TEST_F(GstHelperTest, StringAndListConversions) {
    // The empty text gives null rather than an allocated empty string.
    EXPECT_EQ(gvalue::g_strdup_string(""), nullptr);
    // Only the view's length is copied, so "abcdef" cut to three gives "abc".
    gchar* s = gvalue::g_strdup_string(std::string_view("abcdef", 3));
    EXPECT_STREQ(s, "abc");
    g_free(s);

    // An empty string becomes a null entry, while the list still has three nodes.
    GSList* list = gst_helper::gst_string_vector_to_GSList({"a", "", "b"});
    ASSERT_EQ(g_slist_length(list), 3u);
    EXPECT_STREQ(static_cast<const char*>(list->data), "a");
    EXPECT_EQ(list->next->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(list->next->next->data), "b");
    g_slist_free_full(list, g_free);

    GSList* three = nullptr;
    for (const char* t : {"x", "y", "z"}) {
        three = g_slist_append(three, g_strdup(t));
    }
    // The _consume variant takes over the list and its strings, so the test frees nothing
    // afterwards.
    EXPECT_EQ(gvalue::convert_GSList_to_string_vector_consume(three),
              (std::vector<std::string>{"x", "y", "z"}));
    // A null list converts to an empty vector.
    EXPECT_TRUE(gst_helper::convert_GSList_to_string_vector_consume(nullptr).empty());
}

TEST_F(GstHelperTest, ListAndArrayValues) {
    // l is a list of two strings and an int, a is an array of two strings, and p is a plain
    // string.
    GstStructure* st =
        gst_structure_from_string("s,l={ a, b, (int)3 },a=< c, d >,p=plain", nullptr);
    ASSERT_NE(st, nullptr);
    const GValue* l = gst_structure_get_value(st, "l");
    const GValue* a = gst_structure_get_value(st, "a");
    // The GValue vector keeps all three entries, while the string version drops the int.
    EXPECT_EQ(gst_helper::gst_list_or_array_to_GValue_vector(*l).size(), 3u);
    EXPECT_EQ(gst_helper::gst_string_list_to_vector(*l), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gst_helper::gst_string_list_to_vector(*a), (std::vector<std::string>{"c", "d"}));
    // A value that is neither list nor array gives an empty vector.
    EXPECT_TRUE(
        gst_helper::gst_list_or_array_to_GValue_vector(*gst_structure_get_value(st, "p")).empty());
    gst_structure_free(st);

    GValue i = G_VALUE_INIT;
    g_value_init(&i, G_TYPE_INT);
    g_value_set_int(&i, 12);
    // An int converts to its text, e.g. 12 gives "12".
    EXPECT_EQ(gvalue::fetch_typed<std::string>(i), std::optional<std::string>("12"));
    GValue n = G_VALUE_INIT;
    g_value_init(&n, G_TYPE_STRING);
    // A string GValue with no text set gives nullopt.
    EXPECT_EQ(gvalue::fetch_typed<std::string>(n), std::nullopt);
    g_value_unset(&n);
}
