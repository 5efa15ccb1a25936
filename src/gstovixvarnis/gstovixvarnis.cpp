// The GStreamer element "ovixvarnis": caps negotiation, output pools, the per-buffer transform and
// the element's GObject properties and signals.

#include "src/gstovixvarnis/gstovixvarnis.h"

#include "img/img_helper.h"
#include "img_pipe/parallel_varni.h"
#include "img_pipe/transform_pipe.h"
#include "lib/gst-helper/src/gst-helper/gst_helper.h"
#include "src/gstovixvarnis/caps_helper.h"
#include "src/gstovixvarnis/frame_handoff.h"
#include "src/gstovixvarnis/gstovixvarnis_priv.h"
#include "src/gstovixvarnis/output_padding.h"
#include "src/gstovixvarnis/polarization_sizes.h"
#include "src/gstovixvarnis/recent_first_pool.h"

#include <gst/video/video.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

// Log category of the element; GST_CAT_DEFAULT routes this file's GST_DEBUG_OBJECT and similar
// macros to it. It is created in class init.
GST_DEBUG_CATEGORY(gst_ovixvarnis_debug_category);
#define GST_CAT_DEFAULT gst_ovixvarnis_debug_category

namespace {

// Ids start at 1 because GObject reserves 0. "prop-init" and "ovix-properties" are installed under
// the same id, so set_property and get_property treat both in one branch.
enum {
    PROP_0,
    PROP_SHOW_OVERLAY = 1,
    PROP_MAX_CONCURRENCY = 2,
    PROP_OVIX_PROPERTIES = 3, // "prop-init" (write only) and "ovix-properties"
    PROP_FORCE_BAYER_INPUT = 4,
};

constexpr gboolean DEFAULT_PROP_FORCE_BAYER_INPUT = FALSE;

// Output frames start on a cache line: the colour kernels write lines that start on a 32-byte
// boundary with stores that bypass the cache, and whole cache lines are written fastest that way.
constexpr gsize frame_alignment = 64;
// Buffers the element's own pool allocates up front.
constexpr guint frame_pool_min_buffers = 3;

// Set in class init before any instance exists; dispose, finalize and change_state chain up
// through it.
GstBaseTransformClass* parent_class = nullptr;

// A plain cast without type check: only callbacks this file registers on its own instances use it.
// state_of dereferences state, which exists from instance init until finalize.
GstOvixVarnis* as_varnis(gpointer p) {
    return reinterpret_cast<GstOvixVarnis*>(p);
}

ovixvarnis::varnis_state& state_of(gpointer p) {
    return *as_varnis(p)->state;
}

// Default of "show-overlay": OVIX_SHOW_OVERLAY read as a decimal number, non-zero is on.
gboolean show_overlay_default() {
    // strtol reads a leading decimal number: "1" or "-3" turn the overlay on; "0", "abc" or an
    // unset variable leave it off.
    const char* text = std::getenv("OVIX_SHOW_OVERLAY");
    return text != nullptr && static_cast<std::int32_t>(std::strtol(text, nullptr, 10)) != 0;
}

// Default of "max-concurrency": OVIX_VARNIS_MAX_CONCURRENCY clamped into the property's range.
gint max_concurrency_default() {
    return parallel_varni::parse_concurrency(std::getenv("OVIX_VARNIS_MAX_CONCURRENCY"));
}

// The fourcc must be known and width and height non-zero; buffer length is checked separately
// where a size is needed.
bool is_valid(const img::img_type& t) {
    return t.type != img::fourcc::none && t.dim.cx != 0 && t.dim.cy != 0;
}

void dump_caps_to_gst_debug(GstBaseTransform* trans, const char* name, GstCaps* caps) {
    // Returns before any formatting when DEBUG messages would be dropped, so caps queries build no
    // strings for nothing.
    if (gst_debug_category_get_threshold(GST_CAT_DEFAULT) < GST_LEVEL_DEBUG) {
        return;
    }
    const guint count = gst_caps_get_size(caps);
    GST_DEBUG_OBJECT(trans, "Caps for '%s' (cnt=%d):", name, static_cast<int>(count));
    for (guint i = 0; i < count; ++i) {
        gchar* text = gst_structure_to_string(gst_caps_get_structure(caps, i));
        GST_DEBUG_OBJECT(trans, "  [%d] %s", static_cast<int>(i), text);
        g_free(text);
    }
}

// ---- properties --------------------------------------------------------------------------------

void gst_ovixvarnis_set_property(GObject* object, guint property_id, const GValue* value,
                                 GParamSpec* pspec) {
    // Runs on whichever thread sets the property; the fields are atomics read with load(), so the
    // streaming thread sees new values without a lock here.
    auto& state = state_of(object);
    switch (property_id) {
    case PROP_SHOW_OVERLAY:
        state.show_overlay = g_value_get_boolean(value) != FALSE;
        break;
    case PROP_MAX_CONCURRENCY:
        state.max_concurrency = g_value_get_int(value);
        break;
    case PROP_OVIX_PROPERTIES:
        state.set_properties(gst_value_get_structure(value));
        break;
    case PROP_FORCE_BAYER_INPUT:
        state.force_bayer_input = g_value_get_boolean(value) != FALSE;
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, property_id, pspec);
        break;
    }
}

void gst_ovixvarnis_get_property(GObject* object, guint property_id, GValue* value,
                                 GParamSpec* pspec) {
    auto& state = state_of(object);
    switch (property_id) {
    case PROP_SHOW_OVERLAY:
        g_value_set_boolean(value, state.show_overlay.load());
        break;
    case PROP_MAX_CONCURRENCY:
        g_value_set_int(value, state.max_concurrency.load());
        break;
    case PROP_OVIX_PROPERTIES: {
        // get_properties gives a new structure or null; gst_value_set_structure stores its own
        // copy, so the one made here is freed.
        GstStructure* structure = state.get_properties();
        gst_value_set_structure(value, structure);
        if (structure != nullptr) {
            gst_structure_free(structure);
        }
        break;
    }
    case PROP_FORCE_BAYER_INPUT:
        g_value_set_boolean(value, state.force_bayer_input.load());
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, property_id, pspec);
        break;
    }
}

// ---- life cycle --------------------------------------------------------------------------------

void gst_ovixvarnis_sink_pad_linked(GstPad*, GstPad*, gpointer user_data) {
    state_of(user_data).on_input_pad_linked();
}

void gst_ovixvarnis_sink_pad_unlinked(GstPad*, GstPad*, gpointer user_data) {
    state_of(user_data).on_input_pad_unlinked();
}

void gst_ovixvarnis_init(GTypeInstance* instance, gpointer) {
    auto* self = as_varnis(instance);
    // Owned by the instance and deleted in finalize. In-place and passthrough off make the base
    // class always give transform a separate output buffer.
    self->state = new ovixvarnis::varnis_state(GST_ELEMENT(self));
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), FALSE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), FALSE);

    if (GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(self), "sink")) {
        // self is the handler data so that dispose can drop both handlers with one disconnect by
        // data.
        g_signal_connect(sink, "linked", G_CALLBACK(gst_ovixvarnis_sink_pad_linked), self);
        g_signal_connect(sink, "unlinked", G_CALLBACK(gst_ovixvarnis_sink_pad_unlinked), self);
        gst_object_unref(sink);
    }
}

void gst_ovixvarnis_dispose(GObject* object) {
    auto* self = as_varnis(object);
    // Handlers are removed before the state releases its source, so a link change during teardown
    // no longer reaches the state; the state stays allocated until finalize.
    if (GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(self), "sink")) {
        g_signal_handlers_disconnect_by_data(sink, self);
        gst_object_unref(sink);
    }
    if (self->state != nullptr) {
        self->state->release_source();
    }
    G_OBJECT_CLASS(parent_class)->dispose(object);
}

void gst_ovixvarnis_finalize(GObject* object) {
    auto* self = as_varnis(object);
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(parent_class)->finalize(object);
}

// READY to PAUSED checks the source before chaining up, so on failure the base class never changes
// state and an element error is posted; the check runs only with something linked upstream. PAUSED
// to READY chains up first and notifies the state only when that did not fail.
GstStateChangeReturn gst_ovixvarnis_change_state(GstElement* element, GstStateChange transition) {
    auto& state = state_of(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        if (gst_helper::has_connected_element_upstream(element) &&
            !state.ensure_connected_to_source()) {
            const std::string reason = state.connect_failure();
            GST_ELEMENT_ERROR(element, CORE, STATE_CHANGE,
                              ("ovixvarnis needs a camera source upstream (such as ovixsrc) that "
                               "offers the camera stack's "
                               "property provider and the 'device-open'/'device-close' signals."),
                              ("%s", reason.c_str()));
            return GST_STATE_CHANGE_FAILURE;
        }
        return GST_ELEMENT_CLASS(parent_class)->change_state(element, transition);
    }
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        const auto ret = GST_ELEMENT_CLASS(parent_class)->change_state(element, transition);
        if (ret != GST_STATE_CHANGE_FAILURE) {
            state.notify_paused_to_ready();
        }
        return ret;
    }
    return GST_ELEMENT_CLASS(parent_class)->change_state(element, transition);
}

// ---- caps --------------------------------------------------------------------------------------

GstCaps* gst_ovixvarnis_transform_caps(GstBaseTransform* trans, GstPadDirection direction,
                                       GstCaps* caps, GstCaps* filter) {
    auto& state = state_of(trans);
    // direction is the pad the given caps belong to: from the source pad they describe outputs and
    // the result lists inputs producing them, the only side that "force-bayer-input" narrows.
    const bool from_src = direction == GST_PAD_SRC;
    const bool bayer_only = from_src && state.force_bayer_input.load();

    GstCaps* result = gst_caps_new_empty();
    gst_helper::polarization_camera_caps camera_sizes(filter);
    const guint count = gst_caps_get_size(caps);
    for (guint i = 0; i < count; ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        // A structure with no known fourcc is logged and adds nothing.
        const auto fccs = gst_helper::convert_GstStructure_to_fcc_list(structure);
        if (fccs.empty()) {
            gchar* text = gst_structure_to_string(structure);
            GST_INFO_OBJECT(trans,
                            "Caps entry #%d does not contain compatible fourccs GstStructure=%s.",
                            static_cast<int>(i), text);
            g_free(text);
            continue;
        }
        for (auto fcc : fccs) {
            std::vector<img::fourcc> partners;
            if (from_src) {
                for (auto g : img_pipe::get_transform_pipe_src_fccs(fcc)) {
                    if (!bayer_only || img::is_bayer_fcc(g)) {
                        partners.push_back(g);
                    }
                }
            } else {
                partners = img_pipe::get_transform_pipe_dst_fccs(fcc);
            }

            for (auto g : partners) {
                const auto descr = img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(g));
                if (descr.media_type.empty()) {
                    continue;
                }
                // Each partner starts from a copy of the queried structure, so width, height,
                // framerate and other fields carry over; only the name and format are rewritten.
                GstStructure* copy = gst_structure_copy(structure);
                gst_structure_set_name(copy, std::string(descr.media_type).c_str());
                if (!descr.format.empty()) {
                    gst_structure_set(copy, "format", G_TYPE_STRING,
                                      std::string(descr.format).c_str(), nullptr);
                }
                // The partner is an output exactly when the given caps are input caps, hence
                // !from_src.
                gst_helper::set_partner_colorimetry(copy, fcc, g, !from_src);
                // Sink caps of a polarization camera give half-size source caps; source caps
                // give the camera formats among their partners at the frame sizes that halve to
                // theirs, twice a size or one more, within the filter and in shapes GStreamer
                // can compare (possibly several structures).
                if (from_src && img::is_polarization_cam_format(g)) {
                    camera_sizes.append(result, copy, g);
                    continue;
                }
                if (!from_src && img::is_polarization_cam_format(fcc) &&
                    !gst_helper::halve_polarization_size(copy)) {
                    gst_structure_free(copy);
                    continue; // no size left
                }
                gst_caps_append_structure(result, copy);
            }
        }
    }

    dump_caps_to_gst_debug(trans, "query", caps);
    dump_caps_to_gst_debug(trans, from_src ? "src" : "sink", result);

    // GST_CAPS_INTERSECT_FIRST keeps the filter's order, so the caller's preferences stay first.
    if (filter != nullptr) {
        GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        return filtered;
    }
    return result;
}

// One unit is a whole frame from the first structure; a missing structure, fourcc or size, or a
// zero buffer length each fail negotiation with an element error.
gboolean gst_ovixvarnis_get_unit_size(GstBaseTransform* trans, GstCaps* caps, gsize* size) {
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION, ("Incomplete caps, no structure present."),
                          (nullptr));
        return FALSE;
    }
    const auto type = gst_helper::get_gst_struct_image_type(gst_caps_get_structure(caps, 0));
    if (!is_valid(type)) {
        GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION,
                          ("Incomplete caps, some required field missing."), (nullptr));
        return FALSE;
    }
    if (type.buffer_length == 0) {
        GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION,
                          ("Incomplete caps, unable to compute image size from format and dim."),
                          (nullptr));
        return FALSE;
    }
    *size = type.buffer_length;
    return TRUE;
}

// The other side's size ignores the given size and direction: it is one frame of the other caps,
// whichever way the base class asks.
gboolean gst_ovixvarnis_transform_size(GstBaseTransform* trans, GstPadDirection, GstCaps*, gsize,
                                       GstCaps* othercaps, gsize* othersize) {
    return gst_ovixvarnis_get_unit_size(trans, othercaps, othersize);
}

gboolean gst_ovixvarnis_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps) {
    const GstStructure* in =
        gst_caps_get_size(incaps) > 0 ? gst_caps_get_structure(incaps, 0) : nullptr;
    const GstStructure* out =
        gst_caps_get_size(outcaps) > 0 ? gst_caps_get_structure(outcaps, 0) : nullptr;
    if (in == nullptr || out == nullptr) {
        GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION, ("Incomplete caps, no structure present."),
                          (nullptr));
        return FALSE;
    }
    // An input without a usable framerate is taken as 30 frames per second.
    const double fps = gst_helper::get_gst_struct_framerate(in).value_or(30.0);
    const auto src = gst_helper::get_gst_struct_image_type(in);
    const auto dst = gst_helper::get_gst_struct_image_type(out);
    if (gst_debug_category_get_threshold(GST_CAT_DEFAULT) >= GST_LEVEL_INFO) {
        gchar* in_text = gst_caps_to_string(incaps);
        gchar* out_text = gst_caps_to_string(outcaps);
        GST_INFO_OBJECT(trans, "converting '%s' to '%s'", in_text, out_text);
        g_free(in_text);
        g_free(out_text);
    }
    // The types are stored unchecked; transform refuses frames while either is invalid.
    state_of(trans).start_stream(src, dst, fps);
    return TRUE;
}

// A pool of output buffers for `size` bytes of `caps`, with memory of the allocator and
// parameters given. Null when the pool cannot be made or refuses the configuration.
GstBufferPool* new_frame_pool(GstBaseTransform* trans, GstCaps* caps, guint size,
                              GstAllocator* allocator, const GstAllocationParams& params) {
    // The new pool is not floating: the one reference it comes with is the caller's.
    GstBufferPool* pool = ovixvarnis::recent_first_pool_new();
    if (pool == nullptr) {
        GST_DEBUG_OBJECT(trans, "Failed to allocate new pool.");
        return nullptr;
    }
    GstStructure* config = gst_buffer_pool_get_config(pool);
    if (config == nullptr) {
        GST_DEBUG_OBJECT(trans, "Failed to retrieve config struct from pool.");
        gst_object_unref(pool);
        return nullptr;
    }
    // Minimum 3 buffers and maximum 0, which GStreamer reads as no upper limit.
    gst_buffer_pool_config_set_params(config, caps, size, frame_pool_min_buffers, 0);
    gst_buffer_pool_config_set_allocator(config, allocator, &params);
    // gst_buffer_pool_set_config takes the config even when refusing it, so only the pool is
    // released on failure.
    if (!gst_buffer_pool_set_config(pool, config)) {
        GST_DEBUG_OBJECT(trans, "The new pool refused its configuration.");
        gst_object_unref(pool);
        return nullptr;
    }
    return pool;
}

// Output buffers always come from a pool, as in GStreamer's video filters: a buffer is
// allocated (and its pages first touched) once, not per frame. Downstream's pool is kept when it
// offers one that holds a whole frame; otherwise the element makes its own, with downstream's
// allocator and parameters when it names them. Either way the frames start on a cache line.
gboolean gst_ovixvarnis_decide_allocation(GstBaseTransform* trans, GstQuery* query) {
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    if (caps == nullptr) {
        GST_DEBUG_OBJECT(trans, "Query does not contain GstCaps for this allocator request.");
        return FALSE;
    }
    const auto type = gst_caps_get_size(caps) > 0
                          ? gst_helper::get_gst_struct_image_type(gst_caps_get_structure(caps, 0))
                          : img::img_type{};
    // Pool sizes are guint, so a longer frame cannot be pooled and the query fails.
    if (type.type == img::fourcc::none || type.buffer_length == 0 ||
        type.buffer_length > std::numeric_limits<guint>::max()) {
        GST_DEBUG_OBJECT(trans, "Query does not contain a valid img_type.");
        return FALSE;
    }
    const auto size = static_cast<guint>(type.buffer_length);

    GstAllocator* allocator = nullptr;
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    const bool downstream_params = gst_query_get_n_allocation_params(query) > 0;
    if (downstream_params) {
        // The allocator comes back with its own reference, released on both the failure path and
        // the end.
        gst_query_parse_nth_allocation_param(query, 0, &allocator, &params);
    }
    // align is a mask, alignment minus one; OR-ing 63 raises it to at least 64 bytes and keeps any
    // larger request: downstream's 15 becomes 63, its 127 stays 127.
    params.align |= frame_alignment - 1;

    bool keep_downstream_pool = false;
    if (gst_query_get_n_allocation_pools(query) > 0) {
        GstBufferPool* offered = nullptr;
        guint offered_size = 0;
        // The offered pool is only inspected: when kept, the query's entry stays as downstream
        // wrote it, and the reference parsed here is dropped either way.
        gst_query_parse_nth_allocation_pool(query, 0, &offered, &offered_size, nullptr, nullptr);
        keep_downstream_pool = offered != nullptr && offered_size >= size;
        if (offered != nullptr) {
            gst_object_unref(offered);
        }
    }
    if (!keep_downstream_pool) {
        GstBufferPool* pool = new_frame_pool(trans, caps, size, allocator, params);
        if (pool == nullptr) {
            if (allocator != nullptr) {
                gst_object_unref(allocator);
            }
            return FALSE;
        }
        // Replacing the first entry makes the base class use this pool instead of downstream's.
        if (gst_query_get_n_allocation_pools(query) > 0) {
            gst_query_set_nth_allocation_pool(query, 0, pool, size, frame_pool_min_buffers, 0);
        } else {
            gst_query_add_allocation_pool(query, pool, size, frame_pool_min_buffers, 0);
        }
        // The query holds its own reference now.
        gst_object_unref(pool);
    }
    // What the base class allocates with when it has no pool; the pool itself has its own copy.
    if (downstream_params) {
        gst_query_set_nth_allocation_param(query, 0, allocator, &params);
    } else {
        gst_query_add_allocation_param(query, allocator, &params);
    }
    if (allocator != nullptr) {
        gst_object_unref(allocator);
    }
    return TRUE;
}

// ---- frames ------------------------------------------------------------------------------------

// One buffer mapping, unmapped on scope exit.
struct buffer_map {
    // Holds the buffer only to unmap it; the destructor unmaps only after a successful map, so map
    // may be called again after a failed one, as transform does when it falls back to read only.
    GstBuffer* buffer = nullptr;
    GstMapInfo info{};
    bool mapped = false;

    bool map(GstBuffer* b, GstMapFlags flags) {
        buffer = b;
        mapped = gst_buffer_map(b, &info, flags) != FALSE;
        return mapped;
    }
    ~buffer_map() {
        if (mapped) {
            gst_buffer_unmap(buffer, &info);
        }
    }
};

// The image in a mapped buffer: with video meta, every plane at the meta's offset and stride;
// without, where the negotiated layout puts the planes (GStreamer's own layout for planar YUV,
// img::calc_linear_layout). False when the buffer is too small for the layout.
bool describe_mapped_image(const img::img_type& type, const GstVideoMeta* meta,
                           const GstMapInfo& map, img::img_descriptor& image) {
    // Without video meta, or with a zero first stride, planes are taken as packed linear memory,
    // which needs the mapping to hold the whole negotiated length.
    if (meta == nullptr || meta->stride[0] == 0) {
        if (map.size < type.buffer_length) {
            return false;
        }
        image = img::make_img_desc_from_linear_memory(type, map.data);
        return true;
    }
    image = img::img_descriptor{};
    static_cast<img::img_type&>(image) = type;
    const int planes = img::get_plane_count(type.type);
    // Fewer planes in the meta than the fourcc needs cannot describe the image.
    if (static_cast<int>(meta->n_planes) < planes) {
        return false;
    }
    for (int i = 0; i < planes; ++i) {
        const std::int64_t stride = meta->stride[i];
        const auto [line_bytes, lines] = ovixvarnis::get_plane_extent(type, i);
        const std::int64_t offset = static_cast<std::int64_t>(meta->offset[i]);
        // Bytes the plane reaches: the last line needs only its own bytes, not a full stride.
        // Offset 0, 480 lines of 640 bytes at stride 704 gives 479 × 704 + 640 = 337856.
        const std::int64_t needed = offset + (lines > 0 ? (lines - 1) * stride + line_bytes : 0);
        // A stride below the line width would make lines overlap, one above the int32 range cannot
        // be stored as a pitch, and a plane past the mapping would be accessed outside the buffer.
        if (stride < line_bytes || stride > std::numeric_limits<std::int32_t>::max() ||
            needed > static_cast<std::int64_t>(map.size)) {
            return false;
        }
        image.planes[static_cast<std::size_t>(i)] = {map.data + offset,
                                                     static_cast<std::int32_t>(stride)};
    }
    return true;
}

// GStreamer's video format of a fourcc's caps; unknown for formats outside "video/x-raw" (Bayer
// and the polarization formats) and for raw formats GStreamer does not know.
GstVideoFormat video_format_of(img::fourcc fcc) {
    // "BGRx" gives GST_VIDEO_FORMAT_BGRx; the "video/x-bayer" rows give unknown.
    const auto descr = img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(fcc));
    if (descr.media_type != "video/x-raw" || descr.format.empty()) {
        return GST_VIDEO_FORMAT_UNKNOWN;
    }
    return gst_video_format_from_string(std::string(descr.format).c_str());
}

// States on the output buffer where the element wrote each plane. Without video meta, peers take
// GStreamer's default layout, whose lines are padded to a multiple of 4 bytes; the element
// writes GRAY8, GRAY16_LE, BGR and Bayer lines packed (the program and the camera stack read
// them so), and the meta lets every peer that honours it read the same lines.
void add_output_video_meta(GstBuffer* outbuf, const img::img_descriptor& image,
                           const GstMapInfo& map) {
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    const int planes = img::get_plane_count(image.type);
    // At most GST_VIDEO_MAX_PLANES entries are filled; offsets count from the mapped start, as the
    // meta expects.
    for (int i = 0; i < planes && i < GST_VIDEO_MAX_PLANES; ++i) {
        const auto& plane = image.planes[static_cast<std::size_t>(i)];
        offsets[i] = static_cast<gsize>(plane.data - map.data);
        strides[i] = plane.pitch;
    }
    gst_buffer_add_video_meta_full(outbuf, GST_VIDEO_FRAME_FLAG_NONE, video_format_of(image.type),
                                   static_cast<guint>(image.dim.cx),
                                   static_cast<guint>(image.dim.cy), static_cast<guint>(planes),
                                   offsets, strides);
}

// FLOW_DROPPED makes the base class discard the output buffer and keep streaming; the warning goes
// to the bus.
GstFlowReturn drop_frame(GstBaseTransform* trans, const char* text) {
    GST_ELEMENT_WARNING(trans, STREAM, FAILED, ("%s", text), (nullptr));
    return GST_BASE_TRANSFORM_FLOW_DROPPED;
}

GstFlowReturn gst_ovixvarnis_transform(GstBaseTransform* trans, GstBuffer* inbuf,
                                       GstBuffer* outbuf) {
    auto& state = state_of(trans);
    const auto [src_type, dst_type] = state.stream_types();
    // An invalid type is an error flow rather than a drop, so the stream stops instead of skipping
    // frames.
    if (!is_valid(src_type)) {
        GST_ELEMENT_WARNING(trans, STREAM, FAILED, ("No source format set for stream"), (nullptr));
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (!is_valid(dst_type)) {
        GST_ELEMENT_WARNING(trans, STREAM, FAILED, ("No destination format set for stream"),
                            (nullptr));
        return GST_FLOW_NOT_NEGOTIATED;
    }

    if (!state.can_transform()) {
        return drop_frame(trans, "No transform state, skipping.");
    }

    // A shared input (after a tee, say) is only read: stages copy before working in place.
    buffer_map in;
    // Input is read only when other references share it, it is locked read-only or it holds any
    // read-only memory; otherwise a read-write map is tried, and its failure also falls back to
    // read only.
    bool read_only = !gst_buffer_is_writable(inbuf) ||
                     GST_MINI_OBJECT_FLAG_IS_SET(inbuf, GST_MINI_OBJECT_FLAG_LOCK_READONLY);
    for (guint i = 0, n = gst_buffer_n_memory(inbuf); i < n && !read_only; ++i) {
        read_only = GST_MEMORY_IS_READONLY(gst_buffer_peek_memory(inbuf, i)); // e.g. a mapped file
    }
    if (read_only || !in.map(inbuf, GST_MAP_READWRITE)) {
        read_only = true;
        if (!in.map(inbuf, GST_MAP_READ)) {
            return drop_frame(trans, "Could not map buffer, skipping.");
        }
    }
    buffer_map out;
    if (!out.map(outbuf, GST_MAP_READWRITE)) {
        return drop_frame(trans, "Could not map buffer, skipping.");
    }

    // Lines and planes as the producer laid them out (its video meta), else as negotiated.
    img::img_descriptor src;
    const GstVideoMeta* in_meta = gst_buffer_get_video_meta(inbuf);
    if (!describe_mapped_image(src_type, in_meta, in.info, src)) {
        return drop_frame(trans, in_meta != nullptr
                                     ? "Input buffer smaller than its video layout, skipping."
                                     : "Input buffer smaller than the negotiated frame, skipping.");
    }
    if (read_only) {
        // Tells the stages not to write into the input.
        src.flags |= img::desc_flags::read_only;
    }
    img::img_descriptor dst;
    const GstVideoMeta* out_meta = gst_buffer_get_video_meta(outbuf);
    if (!describe_mapped_image(dst_type, out_meta, out.info, dst)) {
        return drop_frame(trans,
                          out_meta != nullptr
                              ? "Output buffer smaller than its video layout, skipping."
                              : "Output buffer smaller than the negotiated frame, skipping.");
    }
    // A buffer from downstream's pool may carry meta already, which describe_mapped_image
    // followed; otherwise the layout just put into dst is stated on the buffer.
    if (out_meta == nullptr) {
        add_output_video_meta(outbuf, dst, out.info);
    }

    // Both frames come from, and go back to, other threads through GStreamer's hand-offs.
    ovixvarnis::frame_acquired(in.info.data);
    ovixvarnis::frame_acquired(out.info.data);
    ovixvarnis::fill_output_padding(dst, out.info.data, out.info.size);
    state.transform_and_auto(src, dst);
    ovixvarnis::frame_released(in.info.data);
    ovixvarnis::frame_released(out.info.data);
    return GST_FLOW_OK;
}

gboolean foreach_metadata(GstBuffer* inbuf, GstMeta** meta, gpointer user_data) {
    auto* outbuf = static_cast<GstBuffer*>(user_data);
    const GstMetaInfo* info = (*meta)->info;
    // Metas tagged as memory describe the input's bytes, its video meta among them, and would
    // misdescribe an output of another format, so they are skipped.
    if (gst_meta_api_type_has_tag(info->api, g_quark_from_static_string(GST_META_TAG_MEMORY_STR))) {
        return TRUE;
    }
    if (info->transform_func != nullptr) {
        // Copies the whole buffer region, offset 0 and size -1; the result is ignored, so a meta
        // that fails to copy is simply absent on the output.
        GstMetaTransformCopy copy_data = {FALSE, 0, static_cast<gsize>(-1)};
        (void)info->transform_func(outbuf, *meta, inbuf, _gst_meta_transform_copy, &copy_data);
    }
    return TRUE;
}

gboolean gst_ovixvarnis_copy_metadata(GstBaseTransform* trans, GstBuffer* inbuf,
                                      GstBuffer* outbuf) {
    if (!gst_buffer_is_writable(outbuf)) {
        GST_WARNING_OBJECT(trans, "buffer %p not writable", static_cast<void*>(outbuf));
        return FALSE;
    }
    // Only flags and timestamps: memory is not copied, and metas are handled one by one below.
    gst_buffer_copy_into(outbuf, inbuf,
                         GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0,
                         static_cast<gsize>(-1));
    gst_buffer_foreach_meta(inbuf, foreach_metadata, outbuf);
    return TRUE;
}

// ---- class -------------------------------------------------------------------------------------

void gst_ovixvarnis_class_intern_init(gpointer klass, gpointer) {
    parent_class = static_cast<GstBaseTransformClass*>(g_type_class_peek_parent(klass));
    auto* gobject_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);
    auto* trans_class = GST_BASE_TRANSFORM_CLASS(klass);

    gobject_class->set_property = gst_ovixvarnis_set_property;
    gobject_class->get_property = gst_ovixvarnis_get_property;
    gobject_class->dispose = gst_ovixvarnis_dispose;
    gobject_class->finalize = gst_ovixvarnis_finalize;

    gst_element_class_set_static_metadata(
        element_class, "Closed source algorithms collection of Quorvane", "Filter/Converter/Video",
        "Converts video/x-bayer to video/x-raw", "Quorvane Optics <support@quorvane.example>");

    const auto rw = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        gobject_class, PROP_SHOW_OVERLAY,
        g_param_spec_boolean("show-overlay", "Show overlay", "Enable/Disable info overlay.",
                             show_overlay_default(), GParamFlags(rw | G_PARAM_CONSTRUCT)));
    g_object_class_install_property(
        gobject_class, PROP_MAX_CONCURRENCY,
        g_param_spec_int("max-concurrency", "Max concurrency used",
                         "Sets the max concurrency used in the transformation function. 0 ^= count "
                         "of hardware threads.",
                         0, parallel_varni::max_concurrency, max_concurrency_default(),
                         GParamFlags(rw | G_PARAM_CONSTRUCT)));
    g_object_class_install_property(
        gobject_class, PROP_OVIX_PROPERTIES,
        g_param_spec_boxed("prop-init", "Property init structure",
                           "Sets the initial values for ovixprop properties. (e.g.: 'ovixvarnis "
                           "prop-init=init,ExposureAuto=false,GainAuto=false')Names and types are "
                           "the ones found in the ovixprop "
                           "interface.",
                           GST_TYPE_STRUCTURE,
                           GParamFlags(G_PARAM_WRITABLE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_OVIX_PROPERTIES,
        g_param_spec_boxed("ovix-properties", "Properties via GstStructure",
                           "In GST_STATE_NULL, sets the initial values for ovix-property 1.0 "
                           "properties.In GST_STATE_READY, sets "
                           "the current properties of the device, or reads the current state of "
                           "all propertiesNames and types are "
                           "the ones found in the ovix-property 1.0 interface.(Usage e.g.: "
                           "'gst-launch-1.0 ... ! ovixvarnis "
                           "ovix-properties=ovix,Saturation=0.0 ! ...')",
                           GST_TYPE_STRUCTURE, rw));
    g_object_class_install_property(
        gobject_class, PROP_FORCE_BAYER_INPUT,
        g_param_spec_boolean("force-bayer-input", "Force the sink pad caps to bayer formats",
                             "Force the sink pad caps to only list bayer formats when queried.",
                             DEFAULT_PROP_FORCE_BAYER_INPUT, GParamFlags(rw | G_PARAM_CONSTRUCT)));

    // Templates come from the transform pipe's lists for fourcc::none; gst_pad_template_new keeps
    // its own reference, so the caps are released right after.
    GstCaps* src_caps = gst_helper::generate_caps_with_dim(
        img_pipe::get_transform_pipe_dst_fccs(img::fourcc::none));
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, src_caps));
    gst_caps_unref(src_caps);
    GstCaps* sink_caps = gst_helper::generate_caps_with_dim(
        img_pipe::get_transform_pipe_src_fccs(img::fourcc::none));
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sink_caps));
    gst_caps_unref(sink_caps);

    element_class->change_state = gst_ovixvarnis_change_state;
    trans_class->transform_caps = gst_ovixvarnis_transform_caps;
    trans_class->get_unit_size = gst_ovixvarnis_get_unit_size;
    trans_class->transform_size = gst_ovixvarnis_transform_size;
    trans_class->set_caps = gst_ovixvarnis_set_caps;
    trans_class->decide_allocation = gst_ovixvarnis_decide_allocation;
    trans_class->transform = gst_ovixvarnis_transform;
    trans_class->copy_metadata = gst_ovixvarnis_copy_metadata;
    // Transform runs even when both pads agree on identical caps.
    trans_class->passthrough_on_same_caps = FALSE;

    if (gst_ovixvarnis_debug_category == nullptr) {
        GST_DEBUG_CATEGORY_INIT(gst_ovixvarnis_debug_category, "ovixvarnis", 0,
                                "ovixvarnis element");
    }
}

// Null for a null instance or one without state, else the provider the state owns.
ovixprop1_gobj::ovix_property_provider* get_provider(OvixPropertyProvider* instance) {
    auto* self = as_varnis(instance);
    return self != nullptr && self->state != nullptr ? &self->state->provider() : nullptr;
}

void ovixvarnis_init_OvixPropProvider(gpointer g_iface, gpointer) {
    ovixprop1_gobj::fill_provider_interface<get_provider>(
        static_cast<OvixPropertyProviderInterface*>(g_iface));
}

gboolean plugin_init(GstPlugin* plugin) {
    return ovixvarnis::register_ovixvarnis_element(plugin);
}

#define OVIXVARNIS_ORIGIN "https://quorvane.example/caliqo"

// GstPluginDesc in field order: GStreamer major and minor version, name, description, init
// function, plugin version, licence, source, package, origin, an unset release field and reserved
// padding.
const GstPluginDesc plugin_desc = {
    1,
    14,
    "ovixvarnis",
    "Quorvane varnis plugin",
    plugin_init,
    "1.0.1",
    "Proprietary",
    "ovixvarnis",
    "ovixvarnis",
    OVIXVARNIS_ORIGIN,
    nullptr,
    {nullptr},
};

} // namespace

GType gst_ovixvarnis_get_type(void) {
    static gsize type_id = 0;
    // g_once_init_enter lets one thread register the type; the interface is added before
    // g_once_init_leave, so every caller that gets the type also gets the provider interface.
    if (g_once_init_enter(&type_id)) {
        // The class size is the base class's own: the element adds no class members, only
        // overridden functions.
        const GTypeInfo info = {
            sizeof(GstBaseTransformClass),
            nullptr,
            nullptr,
            gst_ovixvarnis_class_intern_init,
            nullptr,
            nullptr,
            sizeof(GstOvixVarnis),
            0,
            gst_ovixvarnis_init,
            nullptr,
        };
        const GType type =
            g_type_register_static(GST_TYPE_BASE_TRANSFORM, "GstOvixVarnis", &info, GTypeFlags(0));
        const GInterfaceInfo provider_info = {ovixvarnis_init_OvixPropProvider, nullptr, nullptr};
        g_type_add_interface_static(type, ovix_property_provider_get_type(), &provider_info);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

namespace ovixvarnis {

varnis_state* get_varnis_state(GstElement* element) {
    // Unlike as_varnis this checks the type, giving null for any other element.
    if (element == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(element, gst_ovixvarnis_get_type())) {
        return nullptr;
    }
    return as_varnis(element)->state;
}

gboolean register_ovixvarnis_element(GstPlugin* plugin) {
    // GST_RANK_NONE keeps autoplugging from choosing the element; pipelines must name it.
    return gst_element_register(plugin, "ovixvarnis", GST_RANK_NONE, gst_ovixvarnis_get_type());
}

} // namespace ovixvarnis

extern "C" {

// For programs that link the plugin in; gst_plugin_ovixvarnis_register uses the same descriptor.
const GstPluginDesc* gst_plugin_ovixvarnis_get_desc(void) {
    return &plugin_desc;
}

gboolean gst_plugin_ovixvarnis_register(void) {
    // Registers from the descriptor's fields without loading a plugin file.
    return gst_plugin_register_static(
        plugin_desc.major_version, plugin_desc.minor_version, plugin_desc.name,
        plugin_desc.description, plugin_desc.plugin_init, plugin_desc.version, plugin_desc.license,
        plugin_desc.source, plugin_desc.package, plugin_desc.origin);
}
}
