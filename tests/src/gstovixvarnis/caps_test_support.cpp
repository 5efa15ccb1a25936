// Peer pads answering caps queries, settled sizes, and value shapes for the caps negotiation
// tests.

#include "tests/src/gstovixvarnis/caps_test_support.h"


namespace element_test {

// Creates free camera (source) and display (sink) peer pads and takes the element's own sink and
// src pads; the destructor releases all four references.
pads_around_element::pads_around_element(GstElement* element)
    : camera(gst_pad_new("camera", GST_PAD_SRC)), display(gst_pad_new("display", GST_PAD_SINK)),
      sink(gst_element_get_static_pad(element, "sink")),
      src(gst_element_get_static_pad(element, "src")) {
    gst_pad_set_query_function(camera, answer_caps_query);
    gst_pad_set_query_function(display, answer_caps_query);
    // The links skip caps checks so negotiation is left to the queries; linked is true only if
    // both links succeed, and the second is not tried when the first fails.
    linked = gst_pad_link_full(camera, sink, GST_PAD_LINK_CHECK_NOTHING) == GST_PAD_LINK_OK &&
             gst_pad_link_full(src, display, GST_PAD_LINK_CHECK_NOTHING) == GST_PAD_LINK_OK;
}

pads_around_element::~pads_around_element() {
    // Unlinking comes before the unrefs so that no pad is released while still linked.
    gst_pad_unlink(src, display);
    gst_pad_unlink(camera, sink);
    for (GstPad* pad : {src, sink, display, camera}) {
        gst_object_unref(pad);
    }
}

// The caps pointers are stored as given, with no reference taken here, so the caller keeps them
// alive while the element queries the peers.
void pads_around_element::offer(GstCaps* camera_caps, GstCaps* display_caps) {
    gst_pad_set_element_private(camera, camera_caps);
    gst_pad_set_element_private(display, display_caps);
}

std::pair<int, int> settled_size(const GstCaps* caps) {
    // Empty caps have no structure to fixate, so they give {0, 0}.
    if (gst_caps_is_empty(caps)) {
        return {0, 0};
    }
    // gst_caps_fixate takes ownership, so a copy is fixated; a width or height field that is
    // missing leaves 0.
    GstCaps* fixed = gst_caps_fixate(gst_caps_copy(caps));
    gint w = 0;
    gint h = 0;
    gst_structure_get_int(gst_caps_get_structure(fixed, 0), "width", &w);
    gst_structure_get_int(gst_caps_get_structure(fixed, 0), "height", &h);
    gst_caps_unref(fixed);
    return {w, h};
}

std::pair<int, int> size_nearest(const GstStructure* structure, int target) {
    GstStructure* copy = gst_structure_copy(structure);
    // Each field is fixated separately; for example, a width range of 320 to 1280 with a target of
    // 2000 settles on 1280.
    gst_structure_fixate_field_nearest_int(copy, "width", target);
    gst_structure_fixate_field_nearest_int(copy, "height", target);
    gint w = 0;
    gint h = 0;
    gst_structure_get_int(copy, "width", &w);
    gst_structure_get_int(copy, "height", &h);
    gst_structure_free(copy);
    return {w, h};
}

// Returns the whole structure as text when some list field holds an int range or a nested list,
// otherwise an empty string.
std::string list_holding_a_range(const GstStructure* structure) {
    for (gint f = 0; f < gst_structure_n_fields(structure); ++f) {
        const GValue* value =
            gst_structure_get_value(structure, gst_structure_nth_field_name(structure, f));
        if (!GST_VALUE_HOLDS_LIST(value)) {
            continue;
        }
        for (guint j = 0; j < gst_value_list_get_size(value); ++j) {
            const GValue* item = gst_value_list_get_value(value, j);
            if (GST_VALUE_HOLDS_INT_RANGE(item) || GST_VALUE_HOLDS_LIST(item)) {
                gchar* text = gst_structure_to_string(structure);
                std::string out = text;
                g_free(text);
                return out;
            }
        }
    }
    return {};
}

std::string list_holding_a_range(const GstCaps* caps) {
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        std::string found = list_holding_a_range(gst_caps_get_structure(caps, i));
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

} // namespace element_test
