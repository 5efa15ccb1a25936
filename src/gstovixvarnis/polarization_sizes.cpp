// Frame sizes of polarization cameras in caps: halved towards the picture, and towards the camera
// the frames that halve to the picture's sizes, in shapes GStreamer can compare.

#include "src/gstovixvarnis/polarization_sizes.h"

#include "src/gstovixvarnis/caps_helper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace gst_helper {

namespace {

constexpr std::array<const char*, 2> size_fields = {"width", "height"};

void set_int_or_range(GValue* out, std::int64_t lo, std::int64_t hi, std::int64_t step) {
    if (lo == hi) {
        g_value_init(out, G_TYPE_INT);
        g_value_set_int(out, static_cast<gint>(lo));
    } else {
        g_value_init(out, GST_TYPE_INT_RANGE);
        gst_value_set_int_range_step(out, static_cast<gint>(lo), static_cast<gint>(hi),
                                     static_cast<gint>(step));
    }
}

// ---- Towards the picture ----

// Sets `out` to the halves of the sizes `in` holds; false, with `out` unset, when none is left.
// Values of other types are copied as they are.
bool halve_value(const GValue* in, GValue* out);

// A range holds the multiples of its step from its minimum to its maximum (both multiples).
bool halve_range(const GValue* in, GValue* out) {
    const std::int64_t min = gst_value_get_int_range_min(in);
    const std::int64_t max = gst_value_get_int_range_max(in);
    const std::int64_t step = gst_value_get_int_range_step(in);
    // Halving an even step halves the multiples; of an odd step they are no longer multiples of
    // one step, and the range of step 1 holds them.
    const std::int64_t new_step = step % 2 == 0 ? step / 2 : 1;
    const std::int64_t lo = std::max(min / 2, new_step);
    const std::int64_t hi = max / 2;
    if (lo > hi) {
        return false;
    }
    set_int_or_range(out, lo, hi, new_step);
    return true;
}

// Appends a halved size to a list, taking it, unless it is listed already or below 1 (no picture).
void append_new_size(GValue* list, GValue* size) {
    bool listed = G_VALUE_HOLDS_INT(size) && g_value_get_int(size) < 1;
    for (guint j = 0; j < gst_value_list_get_size(list) && !listed; ++j) {
        listed = gst_value_compare(gst_value_list_get_value(list, j), size) == GST_VALUE_EQUAL;
    }
    if (listed) {
        g_value_unset(size);
    } else {
        gst_value_list_append_and_take_value(list, size);
    }
}

// Each entry halved; entries that give no size, or a size listed already, are left out. A list
// of one entry becomes that entry.
bool halve_list(const GValue* in, GValue* out) {
    GValue list = G_VALUE_INIT;
    g_value_init(&list, GST_TYPE_LIST);
    for (guint i = 0; i < gst_value_list_get_size(in); ++i) {
        GValue entry = G_VALUE_INIT;
        if (halve_value(gst_value_list_get_value(in, i), &entry)) {
            append_new_size(&list, &entry);
        }
    }
    const guint size = gst_value_list_get_size(&list);
    if (size == 1) {
        g_value_init(out, G_VALUE_TYPE(gst_value_list_get_value(&list, 0)));
        g_value_copy(gst_value_list_get_value(&list, 0), out);
    } else if (size > 1) {
        g_value_init(out, GST_TYPE_LIST);
        g_value_copy(&list, out);
    }
    g_value_unset(&list);
    return size > 0;
}

bool halve_value(const GValue* in, GValue* out) {
    if (G_VALUE_HOLDS_INT(in)) {
        g_value_init(out, G_TYPE_INT);
        g_value_set_int(out, g_value_get_int(in) / 2);
        return true;
    }
    if (GST_VALUE_HOLDS_INT_RANGE(in)) {
        return halve_range(in, out);
    }
    if (GST_VALUE_HOLDS_LIST(in)) {
        return halve_list(in, out);
    }
    g_value_init(out, G_VALUE_TYPE(in));
    g_value_copy(in, out);
    return true;
}

// ---- Towards the camera ----

// The sizes lo, lo + step, ... hi; one size has lo == hi and step 1. As in a GStreamer range,
// lo and hi of a step above 1 are multiples of it.
struct size_run {
    std::int64_t lo;
    std::int64_t hi;
    std::int64_t step;

    std::int64_t count() const { return (hi - lo) / step + 1; }
    bool holds(std::int64_t size) const {
        return size >= lo && size <= hi && (size - lo) % step == 0;
    }
    bool holds(const size_run& other) const {
        return holds(other.lo) && other.hi <= hi &&
               (other.lo == other.hi || other.step % step == 0);
    }
};

// The largest picture size whose camera frames (2147483646 and 2147483647) still fit.
constexpr std::int64_t largest_picture_size = G_MAXINT / 2;

// How many odd frames a field lists one by one (see camera_runs).
constexpr std::int64_t max_listed_odd_sizes = 16;

// A run of at most this many sizes (the frames of up to 16 picture sizes) is listed size by size
// when a field needs more than one value, which saves a structure.
constexpr std::int64_t max_listed_run = 2 * max_listed_odd_sizes;

// Ranges a field may hold beside its list of single sizes.
constexpr std::size_t max_ranges_per_field = 3;

// Structures one answer may hold per camera format for picture structures whose sizes need several
// values; past it the widths and heights of such a structure are folded into one structure.
constexpr std::size_t max_structures_per_format = 16;

// Adds the sizes a value holds: a size, a range or a list of them. False when it holds anything
// else.
bool add_runs(const GValue* value, std::vector<size_run>& runs) {
    if (G_VALUE_HOLDS_INT(value)) {
        const std::int64_t size = g_value_get_int(value);
        runs.push_back({size, size, 1});
        return true;
    }
    if (GST_VALUE_HOLDS_INT_RANGE(value)) {
        runs.push_back({gst_value_get_int_range_min(value), gst_value_get_int_range_max(value),
                        gst_value_get_int_range_step(value)});
        return true;
    }
    if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
            if (!add_runs(gst_value_list_get_value(value, i), runs)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// The frame sizes that halve to the picture sizes: 2k and 2k + 1 for each k, without those that do
// not fit. The odd frames of single sizes and of stepped ranges are no range GStreamer can express
// (a range's bounds are multiples of its step), so they are listed one by one, up to 16. Past that
// `exact` leaves them out (the even frames are enough to choose from, and GStreamer compares long
// lists against a range in time that grows with the square of their length); else a stepped range
// gives the range of step 1 over all its frames, and single sizes are listed all the same.
std::vector<size_run> camera_runs(const std::vector<size_run>& picture, bool exact) {
    std::vector<size_run> camera;
    std::vector<size_run> odd;
    for (const auto& run : picture) {
        if (run.lo > largest_picture_size) {
            continue;
        }
        const std::int64_t first = run.lo;
        const std::int64_t step = run.step;
        const std::int64_t last =
            first + (std::min(run.hi, largest_picture_size) - first) / step * step;
        const std::int64_t count = (last - first) / step + 1;
        if (count == 1) {
            camera.push_back({2 * first, 2 * first, 1});
            odd.push_back({2 * first + 1, 2 * first + 1, 1});
        } else if (step == 1 || (count > max_listed_odd_sizes && !exact)) {
            camera.push_back({2 * first, 2 * last + 1, 1});
        } else {
            camera.push_back({2 * first, 2 * last, 2 * step});
            if (count <= max_listed_odd_sizes) {
                for (std::int64_t k = first; k <= last; k += step) {
                    odd.push_back({2 * k + 1, 2 * k + 1, 1});
                }
            }
        }
    }
    // The same picture size may come from several structures of a filter.
    const auto by_size = [](const size_run& a, const size_run& b) { return a.lo < b.lo; };
    const auto same_size = [](const size_run& a, const size_run& b) { return a.lo == b.lo; };
    std::sort(odd.begin(), odd.end(), by_size);
    odd.erase(std::unique(odd.begin(), odd.end(), same_size), odd.end());
    if (!exact || static_cast<std::int64_t>(odd.size()) <= max_listed_odd_sizes) {
        camera.insert(camera.end(), odd.begin(), odd.end());
    }
    return camera;
}

// Runs of one step sorted, and joined where they overlap or follow each other.
std::vector<size_run> joined(std::vector<size_run> runs) {
    for (auto& run : runs) {
        if (run.lo == run.hi) {
            run.step = 1;
        }
    }
    std::sort(runs.begin(), runs.end(), [](const size_run& a, const size_run& b) {
        return a.step != b.step ? a.step < b.step : a.lo < b.lo;
    });
    std::vector<size_run> out;
    for (const auto& run : runs) {
        if (!out.empty() && out.back().step == run.step && run.lo <= out.back().hi + run.step &&
            (run.lo - out.back().lo) % run.step == 0) {
            out.back().hi = std::max(out.back().hi, run.hi);
        } else {
            out.push_back(run);
        }
    }
    return out;
}

// The values of one size field: its ranges, each a value of its own, and its single sizes, one
// list (or one size).
struct field_sizes {
    std::vector<size_run> ranges;
    std::vector<std::int64_t> listed;

    std::size_t values() const { return ranges.size() + (listed.empty() ? 0 : 1); }
    bool empty() const { return values() == 0; }
};

// The range of step 1 from the smallest to the largest size: a few sizes more than exact.
field_sizes covering(const field_sizes& sizes) {
    std::int64_t lo = std::numeric_limits<std::int64_t>::max();
    std::int64_t hi = std::numeric_limits<std::int64_t>::min();
    for (const auto& run : sizes.ranges) {
        lo = std::min(lo, run.lo);
        hi = std::max(hi, run.hi);
    }
    if (!sizes.listed.empty()) {
        lo = std::min(lo, sizes.listed.front());
        hi = std::max(hi, sizes.listed.back());
    }
    return {{{lo, hi, 1}}, {}};
}

// Sizes in as few values as GStreamer can hold them in: one run is one value; else runs of few
// sizes are listed, ranges held by another range are dropped, and of more than three ranges
// `exact` keeps the three of the most sizes, else one range of step 1 covers all.
field_sizes shaped(std::vector<size_run> runs, bool exact) {
    runs = joined(std::move(runs));
    field_sizes out;
    if (runs.size() == 1) {
        if (runs.front().lo == runs.front().hi) {
            out.listed.push_back(runs.front().lo);
        } else {
            out.ranges = runs;
        }
        return out;
    }
    for (const auto& run : runs) {
        if (run.count() <= max_listed_run) {
            for (std::int64_t size = run.lo; size <= run.hi; size += run.step) {
                out.listed.push_back(size);
            }
        } else {
            out.ranges.push_back(run);
        }
    }
    std::sort(out.listed.begin(), out.listed.end());
    out.listed.erase(std::unique(out.listed.begin(), out.listed.end()), out.listed.end());
    // Ranges held by a larger one add nothing (checked pairwise, so only for a few ranges).
    if (out.ranges.size() <= 64) {
        std::vector<size_run> kept;
        for (std::size_t i = 0; i < out.ranges.size(); ++i) {
            bool held = false;
            for (std::size_t j = 0; j < out.ranges.size() && !held; ++j) {
                held = j != i && out.ranges[j].holds(out.ranges[i]) &&
                       (!out.ranges[i].holds(out.ranges[j]) || j < i);
            }
            if (!held) {
                kept.push_back(out.ranges[i]);
            }
        }
        out.ranges = std::move(kept);
    }
    if (out.ranges.size() > max_ranges_per_field) {
        if (!exact) {
            return covering(out);
        }
        std::stable_sort(
            out.ranges.begin(), out.ranges.end(),
            [](const size_run& a, const size_run& b) { return a.count() > b.count(); });
        out.ranges.resize(max_ranges_per_field);
    }
    std::sort(out.ranges.begin(), out.ranges.end(),
              [](const size_run& a, const size_run& b) { return a.lo < b.lo; });
    std::erase_if(out.listed, [&](std::int64_t size) {
        return std::any_of(out.ranges.begin(), out.ranges.end(),
                           [size](const size_run& run) { return run.holds(size); });
    });
    return out;
}

// The value of the field's sizes that holds the most of them, alone.
field_sizes largest_value(const field_sizes& sizes) {
    field_sizes out;
    std::int64_t most = static_cast<std::int64_t>(sizes.listed.size());
    out.listed = sizes.listed;
    for (const auto& run : sizes.ranges) {
        if (run.count() > most) {
            most = run.count();
            out.listed.clear();
            out.ranges = {run};
        }
    }
    return out;
}

// The field's values in order of their smallest size, so that a source fixating the first
// structure of the answer takes the smallest frames (twice the picture's size where it can).
std::vector<GValue> to_values(const field_sizes& sizes) {
    struct entry {
        std::int64_t first;
        const size_run* range;
    };
    std::vector<entry> order;
    for (const auto& run : sizes.ranges) {
        order.push_back({run.lo, &run});
    }
    if (!sizes.listed.empty()) {
        order.push_back({sizes.listed.front(), nullptr});
    }
    std::sort(order.begin(), order.end(),
              [](const entry& a, const entry& b) { return a.first < b.first; });
    std::vector<GValue> values;
    for (const auto& e : order) {
        GValue value = G_VALUE_INIT;
        if (e.range != nullptr) {
            set_int_or_range(&value, e.range->lo, e.range->hi, e.range->step);
        } else if (sizes.listed.size() == 1) {
            set_int_or_range(&value, sizes.listed.front(), sizes.listed.front(), 1);
        } else {
            g_value_init(&value, GST_TYPE_LIST);
            for (const auto size : sizes.listed) {
                GValue item = G_VALUE_INIT;
                g_value_init(&item, G_TYPE_INT);
                g_value_set_int(&item, static_cast<gint>(size));
                gst_value_list_append_and_take_value(&value, &item);
            }
        }
        values.push_back(value);
    }
    return values;
}

// True when a structure of the filter can meet structures of the camera format: same media type,
// and the format among its formats or no format field.
bool filter_structure_meets(const GstStructure* structure, img::fourcc camera_format) {
    const auto descr = img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(camera_format));
    if (std::string_view(gst_structure_get_name(structure)) != descr.media_type) {
        return false;
    }
    if (!gst_structure_has_field(structure, "format")) {
        return true;
    }
    const auto formats = convert_GstStructure_to_fcc_list(structure);
    return std::find(formats.begin(), formats.end(), camera_format) != formats.end();
}

} // namespace

bool halve_polarization_size(GstStructure* partner) {
    for (const char* field : size_fields) {
        const GValue* given = gst_structure_get_value(partner, field);
        if (given == nullptr) {
            continue;
        }
        GValue halved = G_VALUE_INIT;
        if (!halve_value(given, &halved)) {
            return false;
        }
        gst_structure_take_value(partner, field, &halved);
    }
    return true;
}

void polarization_camera_caps::append(GstCaps* result, GstStructure* partner,
                                      img::fourcc camera_format) {
    // The picture sizes per field; a field of another type than sizes stays as it is.
    std::array<std::vector<size_run>, 2> picture;
    std::array<bool, 2> scaled{};
    for (std::size_t f = 0; f < size_fields.size(); ++f) {
        const GValue* given = gst_structure_get_value(partner, size_fields[f]);
        scaled[f] = given != nullptr && add_runs(given, picture[f]);
        if (!scaled[f]) {
            picture[f].clear();
        }
    }

    // Within a filter only the halves of its frame sizes matter: narrowing the picture sizes to
    // them first keeps stepped ranges few enough for their odd frames to be listed.
    const bool filtered = filter_ != nullptr;
    if (filtered && !gst_caps_is_any(filter_)) {
        std::array<std::vector<size_run>, 2> narrowed;
        bool met = false;
        for (guint i = 0; i < gst_caps_get_size(filter_); ++i) {
            const GstStructure* camera = gst_caps_get_structure(filter_, i);
            if (!filter_structure_meets(camera, camera_format)) {
                continue;
            }
            std::array<std::vector<size_run>, 2> within;
            bool meets = true;
            for (std::size_t f = 0; f < size_fields.size() && meets; ++f) {
                if (!scaled[f]) {
                    continue;
                }
                const GValue* frames = gst_structure_get_value(camera, size_fields[f]);
                if (frames == nullptr) {
                    within[f] = picture[f];
                    continue;
                }
                GValue halves = G_VALUE_INIT;
                GValue common = G_VALUE_INIT;
                meets = halve_value(frames, &halves) &&
                        gst_value_intersect(
                            &common, gst_structure_get_value(partner, size_fields[f]), &halves);
                if (G_IS_VALUE(&halves)) {
                    g_value_unset(&halves);
                }
                if (meets) {
                    meets = add_runs(&common, within[f]);
                    g_value_unset(&common);
                }
            }
            if (meets) {
                met = true;
                for (std::size_t f = 0; f < size_fields.size(); ++f) {
                    narrowed[f].insert(narrowed[f].end(), within[f].begin(), within[f].end());
                }
            }
        }
        if (!met) {
            gst_structure_free(partner);
            return; // no structure of the filter takes this format at these sizes
        }
        picture = std::move(narrowed);
    }

    std::array<field_sizes, 2> camera;
    for (std::size_t f = 0; f < size_fields.size(); ++f) {
        if (!scaled[f]) {
            continue;
        }
        camera[f] = shaped(camera_runs(picture[f], filtered), filtered);
        if (camera[f].empty()) {
            gst_structure_free(partner);
            return; // no camera frame halves to these sizes
        }
    }

    // The combinations of widths and heights, folded into one structure when the answer would
    // grow too large.
    auto& combined = structures_[camera_format];
    const std::size_t combinations =
        std::max<std::size_t>(camera[0].values(), 1) * std::max<std::size_t>(camera[1].values(), 1);
    if (combinations > 1 && combined + combinations > max_structures_per_format) {
        for (auto& sizes : camera) {
            if (sizes.values() > 1) {
                sizes = filtered ? largest_value(sizes) : covering(sizes);
            }
        }
    } else if (combinations > 1) {
        combined += combinations;
    }

    std::array<std::vector<GValue>, 2> values;
    for (std::size_t f = 0; f < size_fields.size(); ++f) {
        if (scaled[f]) {
            values[f] = to_values(camera[f]);
        }
    }
    const std::size_t widths = std::max<std::size_t>(values[0].size(), 1);
    const std::size_t heights = std::max<std::size_t>(values[1].size(), 1);
    for (std::size_t w = 0; w < widths; ++w) {
        for (std::size_t h = 0; h < heights; ++h) {
            GstStructure* structure =
                w + 1 == widths && h + 1 == heights ? partner : gst_structure_copy(partner);
            if (!values[0].empty()) {
                gst_structure_set_value(structure, size_fields[0], &values[0][w]);
            }
            if (!values[1].empty()) {
                gst_structure_set_value(structure, size_fields[1], &values[1][h]);
            }
            gst_caps_append_structure(result, structure);
        }
    }
    for (auto& field : values) {
        for (auto& value : field) {
            g_value_unset(&value);
        }
    }
}

} // namespace gst_helper
