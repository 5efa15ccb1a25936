#pragma once

// A peer pad for caps negotiation tests and benchmarks: it answers caps queries with the caps
// held in its element-private data (borrowed), intersected with the query's filter, as a
// capsfilter does.

#include <gst/gst.h>

inline gboolean answer_caps_query(GstPad* pad, GstObject* parent, GstQuery* query) {
    if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS) {
        return gst_pad_query_default(pad, parent, query);
    }
    auto* caps = static_cast<GstCaps*>(gst_pad_get_element_private(pad));
    GstCaps* filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps* result = filter != nullptr
                          ? gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST)
                          : gst_caps_ref(caps);
    gst_query_set_caps_result(query, result);
    gst_caps_unref(result);
    return TRUE;
}
