// Caps table, caps helpers and the element's negotiation operations.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include "src/gstovixvarnis/caps_helper.h"
#include "tests/src/gstovixvarnis/caps_test_support.h"

#include <algorithm>
#include <regex>
#include <set>
#include <utility>

using namespace element_test;

namespace {

std::uint32_t fcc(const char (&s)[5]) {
    return img::make_fourcc_value(s[0], s[1], s[2], s[3]);
}

struct element_fixture : ::testing::Test {
    void SetUp() override {
        element = gst_element_factory_make("ovixvarnis", nullptr);
        ASSERT_NE(element, nullptr);
        gst_object_ref_sink(element);
        trans = GST_BASE_TRANSFORM(element);
        klass = GST_BASE_TRANSFORM_GET_CLASS(element);
    }
    void TearDown() override { gst_object_unref(element); }

    GstCaps* transform(GstPadDirection direction, const char* caps_text,
                       GstCaps* filter = nullptr) {
        GstCaps* caps = gst_caps_from_string(caps_text);
        GstCaps* out = klass->transform_caps(trans, direction, caps, filter);
        gst_caps_unref(caps);
        return out;
    }

    GstElement* element = nullptr;
    GstBaseTransform* trans = nullptr;
    GstBaseTransformClass* klass = nullptr;
};

// "media/format" of every structure.
std::vector<std::string> formats_of(const GstCaps* caps) {
    std::vector<std::string> out;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const char* f = gst_structure_get_string(s, "format");
        out.push_back(std::string(gst_structure_get_name(s)) + "/" + (f != nullptr ? f : ""));
    }
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST(CapsTable, FourccFromMediaTypeAndFormat) {
    struct row {
        const char* media;
        const char* format;
        std::uint32_t expected;
    };
    const row rows[] = {
        {"video/x-bayer", "rggb", fcc("RGGB")},
        {"video/x-bayer", "RGGB", 0}, // case-sensitive
        {"video/x-bayer", "bggr", fcc("BA81")},
        {"video/x-bayer", "grbg10sp", fcc("GRAp")},
        {"video/x-raw", "GRAY16_LE", fcc("Y16 ")},
        {"video/x-raw", "I420", 0},
        {"video/x-raw", "BGRx", fcc("BGR4")},
        {"video/x-raw", "IYU1", fcc("Y411")},
        {"video/x-raw", "", 0},
        {"image/jpeg", "", fcc("MJPG")},
        {"video/zor", "polarized-ADI-RGB16", fcc("ADC2")},
        {"video/x-bayer", "pwl-rggb16H12", fcc("PWL3")},
        {"video/x-raw", "bggr", 0}, // a Bayer format under the raw media type
    };
    for (const auto& r : rows) {
        EXPECT_EQ(img_lib::gst::gst_caps_string_to_fourcc(r.media, r.format), r.expected)
            << r.media << " " << r.format;
    }
    EXPECT_EQ(img_lib::gst::caps_table().size(), 78u);
    EXPECT_EQ(img_lib::gst::fourcc_to_gst_caps_string(fcc("BGR4")),
              "video/x-raw,format=(string)BGRx");
    EXPECT_EQ(img_lib::gst::fourcc_to_gst_caps_string(img::fourcc::MJPG), "image/jpeg");
    EXPECT_EQ(img_lib::gst::fourcc_to_gst_caps_string(fcc("I420")), "");
}

TEST(CapsTable, EveryRowRoundTrips) {
    for (const auto& row : img_lib::gst::caps_table()) {
        const auto back = img_lib::gst::gst_caps_string_to_fourcc(row.media_type, row.format);
        EXPECT_EQ(back, img::to_uint(row.fcc)) << row.format;
    }
}

TEST(CapsHelpers, FourccListsOfStructuresAndCaps) {
    GstCaps* caps =
        gst_caps_from_string("video/x-raw,format=BGRx; video/x-raw,format={BGRx,GRAY8,FOO}; "
                             "video/x-bayer,format=(string){bggr,bggr}");
    const auto list = gst_helper::convert_GstCaps_to_fcc_list(caps);
    const std::vector<img::fourcc> expected{img::fourcc::BGR4, img::fourcc::Y800,
                                            img::fourcc::BA81};
    EXPECT_EQ(list, expected);
    // Repeats stay within one structure.
    EXPECT_EQ(gst_helper::convert_GstStructure_to_fcc_list(gst_caps_get_structure(caps, 2)).size(),
              2u);
    gst_caps_unref(caps);

    GstStructure* s =
        gst_structure_from_string("video/x-raw,format=BGRx,width=1000,height=3", nullptr);
    const auto type = gst_helper::get_gst_struct_image_type(s);
    EXPECT_EQ(type.type, img::fourcc::BGR4);
    EXPECT_EQ(type.buffer_length, 12000u);
    EXPECT_FALSE(gst_helper::get_gst_struct_framerate(s).has_value());
    gst_helper::set_gst_struct_framerate(s, 7.5);
    EXPECT_DOUBLE_EQ(*gst_helper::get_gst_struct_framerate(s), 7.5);
    gst_structure_remove_field(s, "height");
    EXPECT_EQ(gst_helper::get_gst_struct_image_type(s).type, img::fourcc::none);
    gst_structure_free(s);
}

TEST(CapsHelpers, GenerateCapsGroupsByMediaType) {
    GstCaps* caps = gst_helper::generate_caps_with_dim(
        {img::fourcc::BGR4, img::fourcc::BA81, img::fourcc::Y800, img::fourcc::I420});
    GstCaps* expected = gst_caps_from_string(
        "video/x-bayer,format=(string){bggr},width=[1,2147483647],height=[1,2147483647]; "
        "video/x-raw,format=(string){BGRx,GRAY8},width=[1,2147483647],height=[1,2147483647]");
    EXPECT_TRUE(gst_caps_is_strictly_equal(caps, expected)) << gst_caps_to_string(caps);
    gst_caps_unref(caps);
    gst_caps_unref(expected);
    GstCaps* empty = gst_helper::generate_caps_with_dim({});
    EXPECT_TRUE(gst_caps_is_empty(empty));
    gst_caps_unref(empty);
}

TEST_F(element_fixture, BayerSinkCapsOfferTheColourOutputs) {
    GstCaps* out =
        transform(GST_PAD_SINK, "video/x-bayer,format=bggr,width=1920,height=1080,framerate=30/1");
    const auto f = formats_of(out);
    for (const char* want :
         {"video/x-raw/BGRx", "video/x-raw/BGR", "video/x-raw/YV12", "video/x-bayer/bggr"}) {
        EXPECT_TRUE(contains(f, want)) << want;
    }
    EXPECT_FALSE(contains(f, "video/x-raw/RGBx64")); // no path from 8-bit Bayer
    for (guint i = 0; i < gst_caps_get_size(out); ++i) {
        const GstStructure* s = gst_caps_get_structure(out, i);
        gint w = 0;
        gint n = 0;
        gint d = 0;
        EXPECT_TRUE(gst_structure_get_int(s, "width", &w) && w == 1920);
        EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &n, &d) && n == 30 && d == 1);
    }
    gst_caps_unref(out);

    GstCaps* wrong_case = transform(GST_PAD_SINK, "video/x-bayer,format=BGGR,width=64,height=64");
    EXPECT_TRUE(gst_caps_is_empty(wrong_case));
    gst_caps_unref(wrong_case);
}

TEST_F(element_fixture, PolarizedSizesAreHalvedTowardsTheSource) {
    GstCaps* out =
        transform(GST_PAD_SINK, "video/x-raw,format=polarized-GRAY8-v0,width=640,height=480");
    ASSERT_GT(gst_caps_get_size(out), 0u);
    for (guint i = 0; i < gst_caps_get_size(out); ++i) {
        const GstStructure* s = gst_caps_get_structure(out, i);
        gint w = 0;
        gint h = 0;
        ASSERT_TRUE(gst_structure_get_int(s, "width", &w) &&
                    gst_structure_get_int(s, "height", &h));
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        // Every output has a caps form (fourccs without one are left out).
        EXPECT_NE(gst_helper::get_gst_struct_fcc(s), 0u) << gst_structure_get_name(s);
    }
    gst_caps_unref(out);

    GstCaps* ranged =
        transform(GST_PAD_SINK, "video/x-raw,format=polarized-GRAY8-v0,width=[2,640],height=480");
    ASSERT_GT(gst_caps_get_size(ranged), 0u);
    for (guint i = 0; i < gst_caps_get_size(ranged); ++i) {
        const GValue* w = gst_structure_get_value(gst_caps_get_structure(ranged, i), "width");
        EXPECT_TRUE(GST_VALUE_HOLDS_INT_RANGE(w));
    }
    gst_caps_unref(ranged);
}

// Towards the camera the other way round: source caps of a polarization output (or of "BGRx",
// which polarization cameras reach too) list the polarization camera formats at the frame sizes
// that give the size asked for (twice it, or one more) and every other camera format at the size
// given.
TEST_F(element_fixture, PolarizedSizesAreDoubledTowardsTheCamera) {
    struct row {
        const char* caps;
        bool every_partner_polarized;
    };
    const row rows[] = {
        {"video/zor,format=polarized-ADI-GRAY8,width=320,height=240", true},
        {"video/zor,format=polarized-ADI-RGB16,width=320,height=240", true},
        {"video/x-raw,format=BGRx,width=320,height=240", false},
    };
    GstStructure* camera_size =
        gst_structure_from_string("x,width=[640,641],height=[480,481]", nullptr);
    GstStructure* same_size = gst_structure_from_string("x,width=320,height=240", nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.caps);
        GstCaps* sink = transform(GST_PAD_SRC, r.caps);
        ASSERT_GT(gst_caps_get_size(sink), 0u);
        int polarized = 0;
        for (guint i = 0; i < gst_caps_get_size(sink); ++i) {
            const GstStructure* s = gst_caps_get_structure(sink, i);
            const bool camera = img::is_polarization_cam_format(
                static_cast<img::fourcc>(gst_helper::get_gst_struct_fcc(s)));
            polarized += camera ? 1 : 0;
            for (const char* field : {"width", "height"}) {
                const GValue* got = gst_structure_get_value(s, field);
                ASSERT_NE(got, nullptr) << field;
                EXPECT_EQ(gst_value_compare(got, gst_structure_get_value(
                                                     camera ? camera_size : same_size, field)),
                          GST_VALUE_EQUAL)
                    << gst_structure_to_string(s);
            }
        }
        EXPECT_GT(polarized, 0);
        if (r.every_partner_polarized) {
            EXPECT_EQ(polarized, static_cast<int>(gst_caps_get_size(sink)));
        }
        gst_caps_unref(sink);
    }

    gst_structure_free(same_size);
    gst_structure_free(camera_size);

    // The camera's caps and the output's caps fit each other in both directions.
    GstCaps* camera =
        transform(GST_PAD_SRC, "video/zor,format=polarized-ADI-GRAY8,width=320,height=240");
    GstCaps* expected =
        gst_caps_from_string("video/x-raw,format=polarized-GRAY8-v0,width=640,height=480");
    EXPECT_TRUE(gst_caps_can_intersect(camera, expected)) << gst_caps_to_string(camera);
    gst_caps_unref(expected);
    gst_caps_unref(camera);
}

// The structures of the given format in caps, in order.
std::vector<const GstStructure*> structures_of_format(const GstCaps* caps, const char* format) {
    std::vector<const GstStructure*> out;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const char* f = gst_structure_get_string(s, "format");
        if (f != nullptr && std::string(f) == format) {
            out.push_back(s);
        }
    }
    return out;
}

// The size rule of polarization cameras holds for every way caps give a size: fixed numbers,
// ranges (with their step) and lists. Towards the picture sizes are halved (rounded down, none
// below 1 in a range or list). Towards the camera a picture size k comes from the frames 2k and
// 2k + 1 (none beyond 2147483647; a camera size past it leaves the camera format out), in shapes
// GStreamer compares correctly: a field holds a size, a range or a list of single sizes, never a
// list that holds a range, and sizes that need several values get a structure for each value
// (widths by heights). Without a filter what cannot be said exactly is covered by a range of
// step 1 (a link check may find a few sizes too many); with the camera's caps as the filter the
// answer holds only sizes whose halves the picture caps take, within the filter.
TEST_F(element_fixture, PolarizedSizesScaleAsFixedNumbersRangesAndLists) {
    struct row {
        GstPadDirection direction;
        const char* filter;   // width and height of each structure of the camera's caps given as
                              // the filter, separated by "; ", or null
        const char* given;    // width and height of the given caps
        const char* expected; // width and height of each structure of the partner, separated by
                              // "; ", or null: none
    };
    const row rows[] = {
        {GST_PAD_SINK, nullptr, "width=640,height=480", "width=320,height=240"},
        {GST_PAD_SINK, nullptr, "width=641,height=481", "width=320,height=240"},
        {GST_PAD_SINK, nullptr, "width=[600,700],height=[400,500]",
         "width=[300,350],height=[200,250]"},
        {GST_PAD_SINK, nullptr, "width=[600,700,4],height=[400,500,2]",
         "width=[300,350,2],height=[200,250]"},
        {GST_PAD_SINK, nullptr, "width=[603,702,3],height=480", "width=[301,351],height=240"},
        {GST_PAD_SINK, nullptr, "width=[1,2147483647],height=[1,2147483647]",
         "width=[1,1073741823],height=[1,1073741823]"},
        {GST_PAD_SINK, nullptr, "width=[2,3],height=480", "width=1,height=240"},
        {GST_PAD_SINK, nullptr, "width={640,641,1280},height={480,2,1}",
         "width={320,640},height=(int){240,1}"},
        // Away from the camera the picture keeps the shape the camera gave.
        {GST_PAD_SINK, nullptr, "width={[600,700],1280},height=480",
         "width={[300,350],640},height=240"},

        {GST_PAD_SRC, nullptr, "width=320,height=240", "width=[640,641],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=1,height=1", "width=[2,3],height=[2,3]"},
        {GST_PAD_SRC, nullptr, "width=[300,350],height=[200,250]",
         "width=[600,701],height=[400,501]"},
        // A stepped range of up to 16 sizes: its frames listed, the odd ones being no range ...
        {GST_PAD_SRC, nullptr, "width=[300,310,2],height=240",
         "width={600,601,604,605,608,609,612,613,616,617,620,621},height=[480,481]"},
        // ... more are held by the range of step 1 over all its frames without a filter.
        {GST_PAD_SRC, nullptr, "width=[300,350,2],height=240", "width=[600,701],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=[16,4096,16],height=[16,4096,16]",
         "width=[32,8193],height=[32,8193]"},
        {GST_PAD_SRC, nullptr, "width=[1,2147483647],height=240",
         "width=[2,2147483647],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=1073741823,height=240",
         "width=[2147483646,2147483647],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=[1073741823,2147483647],height=240",
         "width=[2147483646,2147483647],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=[1073741800,2147483600,10],height=240",
         "width={2147483600,2147483601,2147483620,2147483621,2147483640,2147483641},"
         "height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=[1073741820,2147483640,10],height=240",
         "width=[2147483640,2147483641],height=[480,481]"},
        // Lists come out as lists of single sizes, each size once; frames that follow each other
        // join into a range.
        {GST_PAD_SRC, nullptr, "width={320,640},height=240",
         "width={640,641,1280,1281},height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width={320,321},height=240", "width=[640,643],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width={320,1073741824},height=240",
         "width=[640,641],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width={[300,302,2],320,320},height=240",
         "width={600,601,604,605,640,641},height=[480,481]"},
        // A list holding ranges: a structure per range, widths by heights.
        {GST_PAD_SRC, nullptr, "width={[100,200],[300,400]},height=240",
         "width=[200,401],height=[480,481]; width=[600,801],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width={[100,200],[300,400]},height={[100,200],[300,400]}",
         "width=[200,401],height=[200,401]; width=[200,401],height=[600,801]; "
         "width=[600,801],height=[200,401]; width=[600,801],height=[600,801]"},
        {GST_PAD_SRC, nullptr, "width={[16,4096,16],500},height=240",
         "width=[32,8193],height=[480,481]"},
        // More than three ranges: one range of step 1 covers them.
        {GST_PAD_SRC, nullptr,
         "width={[100,200],[300,400],[500,600],[700,800],[900,1000]},height=240",
         "width=[200,2001],height=[480,481]"},
        {GST_PAD_SRC, nullptr, "width=1073741824,height=240", nullptr},
        {GST_PAD_SRC, nullptr, "width=[1073741824,2147483647],height=240", nullptr},

        // Within the camera's caps: the picture sizes are first narrowed to the halves of the
        // camera's, so the odd frames of a stepped range can be listed ...
        {GST_PAD_SRC, "width=[600,700],height=[400,500]", "width=[16,4096,16],height=[16,4096,16]",
         "width={608,609,640,641,672,673},height={416,417,448,449,480,481}"},
        {GST_PAD_SRC, "width=[600,700,4],height=[400,500,4]",
         "width=[16,4096,16],height=[16,4096,16]", "width={608,640,672},height={416,448,480}"},
        // ... and where they are too many, the even frames alone are offered.
        {GST_PAD_SRC, "width=[32,8192],height=[32,8192]", "width=[16,4096,16],height=[16,4096,16]",
         "width=[32,8192,32],height=[32,8192,32]"},
        {GST_PAD_SRC, "width=[2,8192],height=480",
         "width={10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160},height=240",
         "width={20,21,40,41,60,61,80,81,100,101,120,121,140,141,160,161,180,181,200,201,"
         "220,221,240,241,260,261,280,281,300,301,320,321},height=480"},
        {GST_PAD_SRC, "width=[2,8192],height=480",
         "width={10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160,170},height=240",
         "width={20,40,60,80,100,120,140,160,180,200,220,240,260,280,300,320,340},height=480"},
        {GST_PAD_SRC, "width={640,800},height=480", "width={320,400},height=240",
         "width={640,800},height=480"},
        {GST_PAD_SRC, "width={641,801},height=481", "width={320,400},height=240",
         "width={641,801},height=481"},
        {GST_PAD_SRC, "width=641,height=481", "width=[16,4096,16],height=[16,4096,16]",
         "width=641,height=481"},
        {GST_PAD_SRC, "width=643,height=481", "width=[16,4096,16],height=[16,4096,16]", nullptr},
        // A frame size listed once, however many structures of the filter give it.
        {GST_PAD_SRC, "width=[600,635],height=480; width=[600,635],height=482",
         "width=[2,4096,2],height=[200,300]",
         "width={600,601,604,605,608,609,612,613,616,617,620,621,624,625,628,629,632,633},"
         "height=480; "
         "width={600,601,604,605,608,609,612,613,616,617,620,621,624,625,628,629,632,633},"
         "height=482"},
        // Of more than three ranges, the three of the most sizes.
        {GST_PAD_SRC, "width=[2,4000],height=480",
         "width={[100,200],[300,450],[500,600],[700,800],[900,1000]},height=240",
         "width=[200,401],height=480; width=[600,901],height=480; width=[1000,1201],height=480"},
    };
    for (const auto& r : rows) {
        const bool to_picture = r.direction == GST_PAD_SINK;
        const std::string given = std::string(to_picture ? "video/x-raw,format=polarized-GRAY8-v0,"
                                                         : "video/x-raw,format=BGRx,") +
                                  r.given;
        SCOPED_TRACE(given + (r.filter != nullptr ? std::string(" within ") + r.filter : ""));
        const char* partner_format = to_picture ? "BGRx" : "polarized-GRAY8-v0";
        const std::string camera = "video/x-raw,format=polarized-GRAY8-v0,";
        GstCaps* filter =
            r.filter != nullptr
                ? gst_caps_from_string(
                      (camera + std::regex_replace(r.filter, std::regex("; "), "; " + camera))
                          .c_str())
                : nullptr;
        GstCaps* out = transform(r.direction, given.c_str(), filter);
        const auto partners = structures_of_format(out, partner_format);
        for (const GstStructure* partner : partners) {
            if (!to_picture) {
                EXPECT_EQ(list_holding_a_range(partner), "");
            }
        }
        GstCaps* expected = gst_caps_from_string(
            r.expected != nullptr
                ? ("x," + std::regex_replace(r.expected, std::regex("; "), "; x,")).c_str()
                : "EMPTY");
        ASSERT_NE(expected, nullptr) << r.expected;
        ASSERT_EQ(partners.size(), gst_caps_get_size(expected)) << gst_caps_to_string(out);
        for (guint i = 0; i < gst_caps_get_size(expected); ++i) {
            for (const char* field : {"width", "height"}) {
                const GValue* want =
                    gst_structure_get_value(gst_caps_get_structure(expected, i), field);
                const GValue* got = gst_structure_get_value(partners[i], field);
                ASSERT_NE(got, nullptr) << field;
                gchar* got_text = gst_value_serialize(got);
                gchar* want_text = gst_value_serialize(want);
                EXPECT_EQ(gst_value_compare(got, want), GST_VALUE_EQUAL)
                    << "structure " << i << ": " << field << " is " << got_text << ", not "
                    << want_text;
                g_free(got_text);
                g_free(want_text);
            }
        }
        gst_caps_unref(expected);
        gst_caps_unref(out);
        if (filter != nullptr) {
            gst_caps_unref(filter);
        }
    }
}

// A polarization camera of sizes in ranges links to a display that takes half a size in them.
// Asked through the element's pads as GStreamer's sources and sinks negotiate: the camera asks
// its peer with its own caps as the filter, and downstream asks the element what it can give.
TEST_F(element_fixture, PolarizationCameraOfSizeRangesLinksToHalfTheSize) {
    GstCaps* camera_caps = gst_caps_from_string(
        "video/x-raw,format=polarized-GRAY8-v0,width=[600,700],height=[400,500]");
    GstPad* camera = gst_pad_new("camera", GST_PAD_SRC);
    gst_pad_set_element_private(camera, camera_caps);
    gst_pad_set_query_function(camera, answer_caps_query);
    GstPad* display = gst_pad_new("display", GST_PAD_SINK);
    gst_pad_set_query_function(display, answer_caps_query);
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    GstPad* src = gst_element_get_static_pad(element, "src");
    // Linked without a caps check: the display's caps are set row by row.
    ASSERT_EQ(gst_pad_link_full(camera, sink, GST_PAD_LINK_CHECK_NOTHING), GST_PAD_LINK_OK);
    ASSERT_EQ(gst_pad_link_full(src, display, GST_PAD_LINK_CHECK_NOTHING), GST_PAD_LINK_OK);

    struct row {
        const char* display;
        bool links;
    };
    const row rows[] = {
        {"video/x-raw,format=BGRx,width=320,height=240", true},
        {"video/x-raw,format=BGRx,width=300,height=250", true},
        {"video/x-raw,format=BGRx,width=[100,310],height=[100,210]", true},
        {"video/x-raw,format=BGRx,width=351,height=240", false},
        {"video/x-raw,format=BGRx,width=320,height=199", false},
        {"video/x-raw,format=BGRx,width=640,height=480", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.display);
        GstCaps* display_caps = gst_caps_from_string(r.display);
        gst_pad_set_element_private(display, display_caps);
        // The camera's negotiation: what its peer takes of what it offers.
        GstCaps* taken = gst_pad_peer_query_caps(camera, camera_caps);
        EXPECT_EQ(!gst_caps_is_empty(taken), r.links) << gst_caps_to_string(taken);
        gst_caps_unref(taken);
        // Downstream's: what the element gives, without and with the display's caps as filter.
        GstCaps* offered = gst_pad_query_caps(src, nullptr);
        EXPECT_EQ(gst_caps_can_intersect(offered, display_caps), r.links)
            << gst_caps_to_string(offered);
        gst_caps_unref(offered);
        GstCaps* filtered = gst_pad_query_caps(src, display_caps);
        EXPECT_EQ(!gst_caps_is_empty(filtered), r.links) << gst_caps_to_string(filtered);
        gst_caps_unref(filtered);
        gst_pad_set_element_private(display, nullptr);
        gst_caps_unref(display_caps);
    }

    gst_pad_unlink(src, display);
    gst_pad_unlink(camera, sink);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(display);
    gst_object_unref(camera);
    gst_caps_unref(camera_caps);
}

TEST_F(element_fixture, ForceBayerInputRestrictsTheSinkCaps) {
    GstCaps* all = transform(GST_PAD_SRC, "video/x-raw,format=BGRx,width=64,height=48");
    EXPECT_TRUE(contains(formats_of(all), "video/x-raw/GRAY8"));
    EXPECT_TRUE(contains(formats_of(all), "video/x-bayer/bggr"));
    gst_caps_unref(all);

    g_object_set(element, "force-bayer-input", TRUE, nullptr);
    GstCaps* bayer = transform(GST_PAD_SRC, "video/x-raw,format=BGRx,width=64,height=48");
    ASSERT_GT(gst_caps_get_size(bayer), 0u);
    for (const auto& f : formats_of(bayer)) {
        EXPECT_EQ(f.rfind("video/x-bayer/", 0), 0u) << f;
    }
    gst_caps_unref(bayer);
}

TEST_F(element_fixture, FilterIsIntersectedFirst) {
    GstCaps* filter = gst_caps_from_string("video/x-raw,format=BGR; video/x-raw,format=BGRx");
    GstCaps* out = transform(GST_PAD_SINK, "video/x-bayer,format=bggr,width=64,height=48", filter);
    const auto f = formats_of(out);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "video/x-raw/BGR");
    EXPECT_EQ(f[1], "video/x-raw/BGRx");
    gst_caps_unref(out);
    gst_caps_unref(filter);
}

TEST_F(element_fixture, UnitSizeAndIncompleteCaps) {
    struct row {
        const char* caps;
        gboolean ok;
        gsize size;
    };
    const row rows[] = {
        {"video/x-raw,format=BGRx,width=1920,height=1080", TRUE, 1920u * 1080u * 4u},
        {"video/x-bayer,format=bggr,width=641,height=3", TRUE, 641u * 3u},
        {"video/x-raw,format=YV12,width=64,height=48", TRUE, 64u * 48u * 3u / 2u},
        {"video/x-raw,format=BGRx,height=1080", FALSE, 0},
        {"video/x-raw,format=I420,width=64,height=48", FALSE, 0},
        {"video/x-raw,format=BGRx,width=2147483647,height=2147483647", FALSE,
         0}, // too large to describe
    };
    for (const auto& r : rows) {
        GstCaps* caps = gst_caps_from_string(r.caps);
        gsize size = 0;
        EXPECT_EQ(klass->get_unit_size(trans, caps, &size), r.ok) << r.caps;
        if (r.ok) {
            EXPECT_EQ(size, r.size) << r.caps;
        }
        gst_caps_unref(caps);
    }
}

TEST_F(element_fixture, SetCapsStartsTheStream) {
    GstCaps* in = gst_caps_from_string("video/x-bayer,format=bggr,width=64,height=48");
    GstCaps* out = gst_caps_from_string("video/x-raw,format=BGRx,width=64,height=48");
    ASSERT_TRUE(klass->set_caps(trans, in, out));
    auto* state = ovixvarnis::get_varnis_state(element);
    ASSERT_NE(state, nullptr);
    const auto [src, dst] = state->stream_types();
    EXPECT_EQ(src.type, img::fourcc::BA81);
    EXPECT_EQ(dst.type, img::fourcc::BGR4);
    EXPECT_EQ(dst.buffer_length, 64u * 48u * 4u);
    EXPECT_EQ(state->state(), ovixvarnis::VarnisImpl::run_state::streaming);
    state->stop_stream();
    EXPECT_EQ(state->stream_types().first.type, img::fourcc::none);
    gst_caps_unref(in);
    gst_caps_unref(out);
}

TEST_F(element_fixture, AllocationProposesAPoolOfThreeBuffers) {
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,width=64,height=48");
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    ASSERT_TRUE(klass->decide_allocation(trans, query));
    ASSERT_EQ(gst_query_get_n_allocation_pools(query), 1u);
    GstBufferPool* pool = nullptr;
    guint size = 0;
    guint min = 0;
    guint max = 1;
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
    EXPECT_EQ(size, 64u * 48u * 4u);
    EXPECT_EQ(min, 3u);
    EXPECT_EQ(max, 0u);
    ASSERT_NE(pool, nullptr);
    GstStructure* config = gst_buffer_pool_get_config(pool);
    GstCaps* pool_caps = nullptr;
    guint pool_size = 0;
    ASSERT_TRUE(gst_buffer_pool_config_get_params(config, &pool_caps, &pool_size, &min, &max));
    EXPECT_TRUE(gst_caps_is_equal(pool_caps, caps));
    EXPECT_EQ(pool_size, 64u * 48u * 4u);
    gst_structure_free(config);
    gst_object_unref(pool);
    gst_query_unref(query);

    // Allocation parameters already present: the pool is made all the same, with downstream's
    // parameters and frames on a cache line (without a pool the base class would allocate a
    // buffer per frame).
    GstQuery* with_params = gst_query_new_allocation(caps, TRUE);
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.align = 15;
    params.padding = 32;
    gst_query_add_allocation_param(with_params, nullptr, &params);
    EXPECT_TRUE(klass->decide_allocation(trans, with_params));
    ASSERT_EQ(gst_query_get_n_allocation_pools(with_params), 1u);
    gst_query_parse_nth_allocation_pool(with_params, 0, &pool, &size, &min, &max);
    EXPECT_EQ(size, 64u * 48u * 4u);
    EXPECT_EQ(min, 3u);
    ASSERT_NE(pool, nullptr);
    config = gst_buffer_pool_get_config(pool);
    GstAllocationParams pool_params;
    ASSERT_TRUE(gst_buffer_pool_config_get_allocator(config, nullptr, &pool_params));
    EXPECT_EQ(pool_params.align, 63u);
    EXPECT_EQ(pool_params.padding, 32u);
    gst_structure_free(config);
    gst_object_unref(pool);
    gst_query_unref(with_params);

    // A pool downstream offers is kept when it holds a whole frame, else replaced by the
    // element's own.
    for (const guint offered_size : {64u * 48u * 4u, 64u * 48u * 4u - 1}) {
        SCOPED_TRACE(offered_size);
        GstQuery* with_pool = gst_query_new_allocation(caps, TRUE);
        GstBufferPool* offered = gst_buffer_pool_new();
        gst_query_add_allocation_pool(with_pool, offered, offered_size, 2, 5);
        EXPECT_TRUE(klass->decide_allocation(trans, with_pool));
        ASSERT_EQ(gst_query_get_n_allocation_pools(with_pool), 1u);
        gst_query_parse_nth_allocation_pool(with_pool, 0, &pool, &size, &min, &max);
        const bool kept = offered_size == 64u * 48u * 4u;
        EXPECT_EQ(pool == offered, kept);
        EXPECT_EQ(size, kept ? offered_size : 64u * 48u * 4u);
        gst_object_unref(pool);
        gst_object_unref(offered);
        gst_query_unref(with_pool);
    }

    // No caps, or caps without a known format: refused.
    GstQuery* no_caps = gst_query_new_allocation(nullptr, TRUE);
    EXPECT_FALSE(klass->decide_allocation(trans, no_caps));
    gst_query_unref(no_caps);
    GstCaps* unknown = gst_caps_from_string("video/x-raw,format=I420,width=64,height=48");
    GstQuery* bad = gst_query_new_allocation(unknown, TRUE);
    EXPECT_FALSE(klass->decide_allocation(trans, bad));
    EXPECT_EQ(gst_query_get_n_allocation_pools(bad), 0u);
    gst_query_unref(bad);
    gst_caps_unref(unknown);
    gst_caps_unref(caps);
}

// The element converts YUV in full range, and its caps say so: a YUV output made from another
// format states full range, a YUV format passing through keeps what the camera said, and no
// other format carries a colorimetry (so none restricts the other pad).
TEST_F(element_fixture, YuvOutputsStateFullRange) {
    struct Case {
        GstPadDirection pad;
        const char* caps;
        const char* yuv_colorimetry; // of every YUV partner; null: none
    };
    const Case cases[] = {
        {GST_PAD_SINK, "video/x-bayer,format=bggr,width=64,height=48", "1:4:0:0"},
        {GST_PAD_SINK, "video/x-bayer,format=bggr,width=64,height=48,colorimetry=bt709", "1:4:0:0"},
        {GST_PAD_SINK, "video/x-raw,format=YUY2,width=64,height=48,colorimetry=1:4:0:0", "1:4:0:0"},
        {GST_PAD_SINK, "video/x-raw,format=YUY2,width=64,height=48", nullptr},
        {GST_PAD_SRC, "video/x-raw,format=BGRx,width=64,height=48,colorimetry=sRGB", nullptr},
        {GST_PAD_SRC, "video/x-raw,format=YV12,width=64,height=48,colorimetry=1:4:0:0", nullptr},
    };
    for (const Case& c : cases) {
        GstCaps* out = transform(c.pad, c.caps);
        int yuv = 0;
        for (guint i = 0; i < gst_caps_get_size(out); ++i) {
            const GstStructure* s = gst_caps_get_structure(out, i);
            const char* colorimetry = gst_structure_get_string(s, "colorimetry");
            const auto fourcc = static_cast<img::fourcc>(gst_helper::get_gst_struct_fcc(s));
            if (img::is_yuv_fcc(fourcc)) {
                ++yuv;
                EXPECT_STREQ(colorimetry, c.yuv_colorimetry) << c.caps;
            } else {
                EXPECT_EQ(colorimetry, nullptr) << c.caps << " -> " << gst_structure_get_name(s)
                                                << " " << gst_structure_get_string(s, "format");
            }
        }
        EXPECT_GT(yuv + (c.pad == GST_PAD_SRC ? 1 : 0), 0) << c.caps;
        gst_caps_unref(out);
    }
}
