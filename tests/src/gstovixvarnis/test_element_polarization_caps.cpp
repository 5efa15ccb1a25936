// Polarization cameras and displays negotiating through the element's pads: the frame sizes a
// camera is offered halve to sizes the display takes, in caps GStreamer can compare. GStreamer
// aborts the process on some shapes of caps (a list holding ranges of different steps), so each
// row runs in a child process and an abort fails that row alone.

#include "tests/src/gstovixvarnis/caps_test_support.h"
#include "tests/src/gstovixvarnis/element_test_support.h"

#include "child_process.h"

#include <gst/base/gstbasetransform.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <string>
#include <utility>

using namespace element_test;

namespace polarization_caps_test {

// A row takes milliseconds; the limit only ends a row that hangs.
constexpr std::chrono::seconds row_limit{60};

constexpr std::pair<int, int> any_size{-1, -1};

std::string text_of(const GstCaps* caps) {
    gchar* text = gst_caps_to_string(caps);
    std::string out = text;
    g_free(text);
    return out;
}

// Problems found in the answer a camera got (`taken`, what it fixates within): a list holding a
// range, or a size a source may fixate on (each structure's smallest, largest, and the one
// nearest a size between them) that lies outside the camera's caps or whose halves the display
// does not take.
void check_fixations(const GstCaps* taken, const GstCaps* camera_caps, const GstCaps* display_caps,
                     std::ostringstream& problems) {
    const std::string listed = list_holding_a_range(taken);
    if (!listed.empty()) {
        problems << "a list holds a range: " << listed << "\n";
    }
    for (guint i = 0; i < gst_caps_get_size(taken); ++i) {
        const GstStructure* structure = gst_caps_get_structure(taken, i);
        const auto smallest = size_nearest(structure, 0);
        const auto largest = size_nearest(structure, INT_MAX);
        const int middle =
            static_cast<int>((static_cast<std::int64_t>(smallest.first) + largest.first) / 2);
        for (const auto& [w, h] : {smallest, largest, size_nearest(structure, middle)}) {
            GstStructure* fixed = gst_structure_copy(structure);
            gst_structure_set(fixed, "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, nullptr);
            GstCaps* frame = gst_caps_new_full(fixed, nullptr);
            if (!gst_caps_is_fixed(frame) || !gst_caps_is_subset(frame, camera_caps)) {
                problems << "offered " << text_of(frame) << ", which the camera does not have\n";
            }
            gst_caps_unref(frame);
            GstCaps* picture = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, w / 2,
                                                   "height", G_TYPE_INT, h / 2, nullptr);
            if (!gst_caps_can_intersect(picture, display_caps)) {
                problems << "offered " << w << "x" << h << ", whose half the display refuses\n";
            }
            gst_caps_unref(picture);
        }
    }
}

// The link as a launch line makes it: the element's caps checked against each peer as it is
// linked, the display first. Returns whether the camera's link succeeded.
bool camera_links(GstElement* element, GstCaps* camera_caps, GstCaps* display_caps) {
    pads_around_element pads(element);
    gst_pad_unlink(pads.camera, pads.sink);
    pads.offer(camera_caps, display_caps);
    const bool linked =
        gst_pad_link_full(pads.camera, pads.sink, GST_PAD_LINK_CHECK_DEFAULT) == GST_PAD_LINK_OK;
    pads.offer(nullptr, nullptr);
    return linked;
}

const char* const displays[] = {
    "video/x-raw,format=BGRx,width=320,height=240",
    "video/x-raw,format=BGRx,width=[100,400],height=[100,300]",
    "video/x-raw,format=BGRx,width=[288,352,16],height=[208,272,16]", // few sizes
    "video/x-raw,format=BGRx,width=[16,4096,16],height=[16,4096,16]", // many sizes
    "video/x-raw,format=BGRx,width={320,400},height={240,300}",
    "video/x-raw,format=BGRx,width=321,height=241",
};

// Every camera meets every display as the halves of its frame sizes allow: it links, it is
// offered sizes (every row that linked before odd frames were offered still does), and whatever
// it fixates on halves to a size the display takes. A link may find a few sizes too many (without
// a filter, the odd frames of a range of many stepped sizes are held by a range of step 1); the
// camera's negotiation never does.
TEST(PolarizationCameraCaps, EveryCameraMeetsEveryDisplayItsHalvesFit) {
    struct row {
        const char* camera;
        // One letter per display: 'y' links and negotiates, 'l' links but negotiates nothing,
        // '-' does not link.
        const char* meets;
    };
    const row rows[] = {
        {"video/x-bayer,format=polarized-bggr8-v0,width=640,height=480", "yyyyy-"},
        {"video/x-bayer,format=polarized-bggr8-v0,width=641,height=481", "yyyyy-"},
        {"video/x-bayer,format=polarized-bggr8-v0,width=643,height=483", "-y-l-y"},
        {"video/x-bayer,format=polarized-bggr8-v0,width=[600,700],height=[400,500]", "yyyyyy"},
        {"video/x-bayer,format=polarized-bggr8-v0,width=[600,700,4],height=[400,500,4]", "yyyyy-"},
        {"video/x-bayer,format=polarized-bggr8-v0,width={640,800},height={480,600}", "yyyyy-"},
        {"video/x-bayer,format=polarized-bggr8-v0,width={641,801},height=481", "yyyyy-"},
        {"video/x-raw,format=polarized-GRAY8-v0,width=[32,8192],height=[32,8192]", "yyyyyy"},
    };
    for (const auto& r : rows) {
        for (std::size_t d = 0; d < std::size(displays); ++d) {
            const char expected = r.meets[d];
            const std::string report = report_of_child(
                [&] {
                    std::ostringstream problems;
                    GstElement* element = gst_element_factory_make("ovixvarnis", nullptr);
                    gst_object_ref_sink(element);
                    GstCaps* camera_caps = gst_caps_from_string(r.camera);
                    GstCaps* display_caps = gst_caps_from_string(displays[d]);

                    if (camera_links(element, camera_caps, display_caps) != (expected != '-')) {
                        problems << (expected != '-' ? "does not link\n" : "links\n");
                    }
                    {
                        pads_around_element pads(element);
                        pads.offer(camera_caps, display_caps);
                        GstCaps* taken = gst_pad_peer_query_caps(pads.camera, camera_caps);
                        if (gst_caps_is_empty(taken) == (expected == 'y')) {
                            problems << "is offered " << text_of(taken) << "\n";
                        }
                        check_fixations(taken, camera_caps, display_caps, problems);
                        gst_caps_unref(taken);
                        pads.offer(nullptr, nullptr);
                    }
                    gst_caps_unref(display_caps);
                    gst_caps_unref(camera_caps);
                    gst_object_unref(element);
                    return problems.str();
                },
                row_limit);
            EXPECT_EQ(report, "") << r.camera << " to " << displays[d];
        }
    }
}

// Named cases through the element's pads and on launch lines, as a user writes them: what the
// camera settles on, what the display gets, and the caps the camera's pad is allowed (whose
// checks once aborted the process).
TEST(PolarizationCameraCaps, CamerasSettleOnFramesThatHalveToTheDisplaysSize) {
    struct row {
        const char* camera;
        const char* display;
        int preferred;               // the size the camera fixates towards; 0: the first offered
        std::pair<int, int> frame;   // the camera settles on; {0, 0}: no link; any_size: any
        std::pair<int, int> picture; // the display gets; any_size: not one size
    };
    const row rows[] = {
        // An odd camera makes pictures of the cells of its even core.
        {"video/x-bayer,format=polarized-bggr8-v0,width=641,height=481",
         "video/x-raw,format=BGRx",
         0,
         {641, 481},
         {320, 240}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=641,height=480",
         "video/x-raw,format=BGRx",
         0,
         {641, 480},
         {320, 240}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=3,height=3",
         "video/x-raw,format=BGRx",
         0,
         {3, 3},
         {1, 1}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=640,height=480",
         "video/x-raw,format=BGRx",
         0,
         {640, 480},
         {320, 240}},
        {"video/x-raw,format=polarized-GRAY8-v0,width=641,height=481",
         "video/x-raw,format=BGRx,width=320,height=240",
         0,
         {641, 481},
         {320, 240}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=641,height=481",
         "video/x-raw,format=BGRx,width=[16,4096,16],height=[16,4096,16]",
         0,
         {641, 481},
         {320, 240}},
        // A camera of size ranges still settles on twice the size the display asks for.
        {"video/x-raw,format=polarized-GRAY8-v0,width=[600,700],height=[400,500]",
         "video/x-raw,format=BGRx,width=320,height=240",
         0,
         {640, 480},
         {320, 240}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=[600,700],height=[400,500]",
         "video/x-raw,format=BGRx,width=320,height=240",
         0,
         {640, 480},
         {320, 240}},
        {"video/x-bayer,format=polarized-bggr8-v0,width=[600,700],height=[400,500]",
         "video/x-raw,format=BGRx,width=[16,4096,16],height=[16,4096,16]", 0, any_size, any_size},
        // Lists of sizes meet lists.
        {"video/x-bayer,format=polarized-bggr8-v0,width={640,800},height=480",
         "video/x-raw,format=BGRx,width={320,400},height=240",
         0,
         {640, 480},
         any_size},
        {"video/x-bayer,format=polarized-bggr8-v0,width={641,801},height=481",
         "video/x-raw,format=BGRx,width={320,400},height=240",
         0,
         {641, 481},
         any_size},
        // A camera preferring its own size gets one whose halves are multiples of 16.
        {"video/x-bayer,format=polarized-bggr8-v0,width=[32,8192],height=[32,8192]",
         "video/x-raw,format=BGRx,width=[16,4096,16],height=[16,4096,16]", 1000, any_size,
         any_size},
        {"video/x-bayer,format=polarized-bggr8-v0,width=641,height=481",
         "video/x-raw,format=BGRx,width=321,height=240",
         0,
         {0, 0},
         {0, 0}},
    };
    for (const auto& r : rows) {
        const std::string report = report_of_child(
            [&] {
                std::ostringstream problems;
                const bool links = r.frame.first != 0;
                GstCaps* camera_caps = gst_caps_from_string(r.camera);
                GstCaps* display_caps = gst_caps_from_string(r.display);
                // What the camera settles on within what it is offered, checked against the row.
                const auto check_settled = [&](const GstCaps* taken, const char* how) {
                    const auto settled =
                        r.preferred == 0 || gst_caps_is_empty(taken)
                            ? settled_size(taken)
                            : size_nearest(gst_caps_get_structure(taken, 0), r.preferred);
                    if (r.frame == any_size) {
                        GstCaps* picture = gst_caps_new_simple(
                            "video/x-raw", "width", G_TYPE_INT, settled.first / 2, "height",
                            G_TYPE_INT, settled.second / 2, nullptr);
                        if (!gst_caps_can_intersect(picture, display_caps)) {
                            problems << how << ": settles on " << settled.first << "x"
                                     << settled.second << ", whose half the display refuses\n";
                        }
                        gst_caps_unref(picture);
                    } else if (settled != r.frame) {
                        problems << how << ": settles on " << settled.first << "x" << settled.second
                                 << " of " << text_of(taken) << "\n";
                    }
                    const std::string listed = list_holding_a_range(taken);
                    if (!listed.empty()) {
                        problems << how << ": a list holds a range: " << listed << "\n";
                    }
                };

                GstElement* element = gst_element_factory_make("ovixvarnis", nullptr);
                gst_object_ref_sink(element);
                {
                    pads_around_element pads(element);
                    pads.offer(camera_caps, display_caps);
                    // The camera's negotiation: what its peer takes of what it offers.
                    GstCaps* taken = gst_pad_peer_query_caps(pads.camera, camera_caps);
                    check_settled(taken, "through the pads");
                    gst_caps_unref(taken);
                    // Downstream's: the element gives the display the halved size alone.
                    GstCaps* given = gst_pad_query_caps(pads.src, display_caps);
                    if (gst_caps_is_empty(given) == links) {
                        problems << "the display is given " << text_of(given) << "\n";
                    }
                    for (guint i = 0; i < gst_caps_get_size(given) && r.picture != any_size; ++i) {
                        gint w = 0;
                        gint h = 0;
                        const GstStructure* s = gst_caps_get_structure(given, i);
                        if (!gst_structure_get_int(s, "width", &w) ||
                            !gst_structure_get_int(s, "height", &h) ||
                            std::make_pair(w, h) != r.picture) {
                            problems << "the display is given " << text_of(given) << "\n";
                        }
                    }
                    gst_caps_unref(given);
                    pads.offer(nullptr, nullptr);
                }
                gst_object_unref(element);

                // The same on a launch line, which checks each link as it makes it: the camera
                // linked last, so that its link is checked against what the display takes. Then
                // the caps the camera's pad is allowed.
                const std::string line = std::string("ovixvarnis name=element ! ") + r.display +
                                         " ! fakesink capsfilter name=camera caps=\"" + r.camera +
                                         "\" ! element.";
                GError* err = nullptr;
                GstElement* pipeline = gst_parse_launch(line.c_str(), &err);
                const bool launched = err == nullptr;
                if (launched != links) {
                    problems << "the launch line " << (err != nullptr ? err->message : "links")
                             << "\n";
                }
                g_clear_error(&err);
                if (pipeline != nullptr && launched && links) {
                    GstElement* camera = gst_bin_get_by_name(GST_BIN(pipeline), "camera");
                    GstPad* pad = gst_element_get_static_pad(camera, "src");
                    GstCaps* allowed = gst_pad_get_allowed_caps(pad);
                    check_settled(allowed, "on the launch line");
                    gst_caps_unref(allowed);
                    gst_object_unref(pad);
                    gst_object_unref(camera);
                }
                if (pipeline != nullptr) {
                    gst_object_unref(pipeline);
                }
                gst_caps_unref(display_caps);
                gst_caps_unref(camera_caps);
                return problems.str();
            },
            row_limit);
        EXPECT_EQ(report, "") << r.camera << " to " << r.display;
    }
}

// Display caps of many values or structures.
std::string display_of_structures(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += (i > 1 ? "; " : "") +
                std::string("video/x-raw,format=BGRx,width={[100,200],[300,400]},"
                            "height={[100,200],[300,400]},framerate=") +
                std::to_string(i) + "/1";
    }
    return text;
}

std::string display_of_widths(int count) {
    std::string text = "video/x-raw,format=BGRx,height=240,width={";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? "," : "") + std::to_string(16 + 2 * i);
    }
    return text + "}";
}

std::string display_of_stepped_ranges(int count) {
    std::string text = "video/x-raw,format=BGRx,height=240,width={";
    for (int step = 2; step < 2 + count; ++step) {
        text += (step > 2 ? "," : "") + std::string("[") + std::to_string(step) + "," +
                std::to_string(4096 / step * step) + "," + std::to_string(step) + "]";
    }
    return text + "}";
}

// However large the display's caps, the answer towards a polarization camera holds for each
// camera format at most 16 structures more than the display has, no list holding a range, and,
// within the camera's caps, only frames whose halves the display takes.
TEST(PolarizationCameraCaps, AnswersStayFewStructuresWhateverTheDisplaysCaps) {
    const std::string displays_of_many_values[] = {
        display_of_structures(20),
        display_of_stepped_ranges(200),
        display_of_widths(3000),
        "video/x-raw,format=BGRx,width={[100,200],[300,450],[500,600],[700,800],[900,1000]},"
        "height={[100,200],[300,450],[500,600],[700,800],[900,1000]}",
    };
    const char* const cameras[] = {
        nullptr, // a link's check
        "video/x-raw,format=polarized-GRAY8-v0,width=[2,16384],height=[2,16384]",
        "video/x-raw,format=polarized-GRAY8-v0,width=[401,1201],height=[199,799]",
    };
    for (const auto& display : displays_of_many_values) {
        for (const char* camera : cameras) {
            const std::string report = report_of_child(
                [&] {
                    std::ostringstream problems;
                    GstElement* element = gst_element_factory_make("ovixvarnis", nullptr);
                    gst_object_ref_sink(element);
                    GstCaps* display_caps = gst_caps_from_string(display.c_str());
                    GstCaps* camera_caps =
                        camera != nullptr ? gst_caps_from_string(camera) : nullptr;
                    GstCaps* answer = GST_BASE_TRANSFORM_GET_CLASS(element)->transform_caps(
                        GST_BASE_TRANSFORM(element), GST_PAD_SRC, display_caps, camera_caps);
                    GstCaps* polarized = gst_caps_new_empty();
                    for (guint i = 0; i < gst_caps_get_size(answer); ++i) {
                        const GstStructure* s = gst_caps_get_structure(answer, i);
                        const char* format = gst_structure_get_string(s, "format");
                        if (format != nullptr && std::string(format) == "polarized-GRAY8-v0") {
                            gst_caps_append_structure(polarized, gst_structure_copy(s));
                        }
                    }
                    if (gst_caps_is_empty(polarized)) {
                        problems << "no polarization camera is offered anything\n";
                    }
                    if (gst_caps_get_size(polarized) > gst_caps_get_size(display_caps) + 16) {
                        problems << gst_caps_get_size(polarized) << " structures for "
                                 << gst_caps_get_size(display_caps) << "\n";
                    }
                    if (camera_caps != nullptr) {
                        check_fixations(polarized, camera_caps, display_caps, problems);
                    } else {
                        const std::string listed = list_holding_a_range(polarized);
                        if (!listed.empty()) {
                            problems << "a list holds a range: " << listed << "\n";
                        }
                    }
                    gst_caps_unref(polarized);
                    gst_caps_unref(answer);
                    if (camera_caps != nullptr) {
                        gst_caps_unref(camera_caps);
                    }
                    gst_caps_unref(display_caps);
                    gst_object_unref(element);
                    return problems.str();
                },
                row_limit);
            EXPECT_EQ(report, "") << display.substr(0, 200) << " within "
                                  << (camera != nullptr ? camera : "nothing");
        }
    }
}

} // namespace polarization_caps_test
