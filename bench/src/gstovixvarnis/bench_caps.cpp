// Caps answers of "ovixvarnis" towards a polarization camera for displays whose sizes are large
// caps: a list of 3000 widths, a list of 200 ranges of different steps, and 200 structures of
// one such range each. Each is asked as a link asks (the element's sink caps, no filter) and as
// the camera negotiates (its peer's caps with its own caps as the filter); the figure is the
// processor time of the asking thread per answer. The element comes from the plug-in GStreamer
// loads, so GST_PLUGIN_PATH chooses which build is measured.

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <string>

#include "caps_answering_pad.h"

namespace caps_bench {

const char* const camera_caps_text =
    "video/x-bayer,format=polarized-bggr8-v0,width=[2,16384],height=[2,4096]";

std::string display_of_listed_widths() {
    std::string text = "video/x-raw,format=BGRx,height=480,width={";
    for (int i = 0; i < 3000; ++i) {
        text += (i > 0 ? "," : "") + std::to_string(16 + 2 * i);
    }
    return text + "}";
}

std::string display_of_stepped_ranges() {
    std::string text = "video/x-raw,format=BGRx,height=480,width={";
    for (int step = 2; step < 202; ++step) {
        text += (step > 2 ? ",[" : "[") + std::to_string(step) + "," +
                std::to_string(4096 / step * step) + "," + std::to_string(step) + "]";
    }
    return text + "}";
}

std::string display_of_stepped_structures() {
    std::string text;
    for (int step = 2; step < 202; ++step) {
        text += (step > 2 ? "; " : "") + std::string("video/x-raw,format=BGRx,height=480,width=[") +
                std::to_string(step) + "," + std::to_string(4096 / step * step) + "," +
                std::to_string(step) + "]";
    }
    return text;
}

// The element between a camera pad and a display pad.
class element_between_pads {
public:
    explicit element_between_pads(const std::string& display_text)
        : element_(
              GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("ovixvarnis", nullptr)))),
          camera_caps_(gst_caps_from_string(camera_caps_text)),
          display_caps_(gst_caps_from_string(display_text.c_str())),
          camera_(gst_pad_new("camera", GST_PAD_SRC)),
          display_(gst_pad_new("display", GST_PAD_SINK)),
          sink_(gst_element_get_static_pad(element_, "sink")),
          src_(gst_element_get_static_pad(element_, "src")) {
        gst_pad_set_element_private(camera_, camera_caps_);
        gst_pad_set_element_private(display_, display_caps_);
        gst_pad_set_query_function(camera_, answer_caps_query);
        gst_pad_set_query_function(display_, answer_caps_query);
        gst_pad_link_full(camera_, sink_, GST_PAD_LINK_CHECK_NOTHING);
        gst_pad_link_full(src_, display_, GST_PAD_LINK_CHECK_NOTHING);
    }
    ~element_between_pads() {
        gst_pad_unlink(src_, display_);
        gst_pad_unlink(camera_, sink_);
        for (GstPad* pad : {src_, sink_, display_, camera_}) {
            gst_object_unref(pad);
        }
        gst_caps_unref(display_caps_);
        gst_caps_unref(camera_caps_);
        gst_object_unref(element_);
    }
    element_between_pads(const element_between_pads&) = delete;
    element_between_pads& operator=(const element_between_pads&) = delete;

    // What a link compares: the element's sink caps against the camera's.
    bool link_check() const {
        GstCaps* sink_caps = gst_pad_query_caps(sink_, nullptr);
        const bool meets = gst_caps_can_intersect(sink_caps, camera_caps_);
        gst_caps_unref(sink_caps);
        return meets;
    }

    // What the camera fixates within: its peer's caps with its own as the filter.
    bool negotiation() const {
        GstCaps* taken = gst_pad_peer_query_caps(camera_, camera_caps_);
        const bool empty = gst_caps_is_empty(taken);
        gst_caps_unref(taken);
        return !empty;
    }

private:
    GstElement* element_;
    GstCaps* camera_caps_;
    GstCaps* display_caps_;
    GstPad* camera_;
    GstPad* display_;
    GstPad* sink_;
    GstPad* src_;
};

template <bool filtered>
void run(benchmark::State& state, const std::string& display_text) {
    element_between_pads pads(display_text);
    for (auto _ : state) {
        const bool answer = filtered ? pads.negotiation() : pads.link_check();
        if (!answer) {
            state.SkipWithError("the camera and the display do not meet");
            break;
        }
    }
}

void BM_CapsLinkListOf3000Widths(benchmark::State& state) {
    run<false>(state, display_of_listed_widths());
}
void BM_CapsNegotiateListOf3000Widths(benchmark::State& state) {
    run<true>(state, display_of_listed_widths());
}
void BM_CapsLink200SteppedRanges(benchmark::State& state) {
    run<false>(state, display_of_stepped_ranges());
}
void BM_CapsNegotiate200SteppedRanges(benchmark::State& state) {
    run<true>(state, display_of_stepped_ranges());
}

void BM_CapsLink200SteppedStructures(benchmark::State& state) {
    run<false>(state, display_of_stepped_structures());
}
void BM_CapsNegotiate200SteppedStructures(benchmark::State& state) {
    run<true>(state, display_of_stepped_structures());
}

BENCHMARK(BM_CapsLinkListOf3000Widths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsNegotiateListOf3000Widths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsLink200SteppedRanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsNegotiate200SteppedRanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsLink200SteppedStructures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsNegotiate200SteppedStructures)->Unit(benchmark::kMillisecond);

} // namespace caps_bench
