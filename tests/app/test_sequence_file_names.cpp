// The names a run or a snap of an image sequence can give its images, against the names found
// in a target folder.

#include <gtest/gtest.h>

#include <ctime>

#include "app/sequence_file_names.h"
#include "temp_folder.h"

namespace {

// 5 March 2026, 09:04:03 UTC.
constexpr std::time_t start = 1772701443;

app::SequenceFileNames run(bool indexed, bool stamped, bool dated) {
    app::SequenceFileNames names;
    names.prefix = "Image";
    names.extension = ".png";
    names.indexed = indexed;
    names.first = 3;
    names.stamped = stamped;
    names.dated = dated;
    // Dated stamps are compared with this moment. Image_5_3_2026_9_4_3.png, the start itself, is
    // accepted, while one second earlier (…_9_4_2) is refused.
    names.from = start;
    return names;
}

} // namespace

TEST(SequenceFileNames, TheNamesARunCanWrite) {
    // With TZ set to UTC and tzset called, the start moment reads as 9:04:03 on 5 March on any
    // machine; the dated cases depend on that reading.
    ScopedEnv tz{"TZ", std::string("UTC")};
    tzset();
    app::SequenceFileNames limited = run(true, false, false);
    // First index 3 with count 2 makes the last index 3 + 2 − 1 = 4, so Image_5.png falls past the
    // limit.
    limited.count = 2; // images 3 and 4

    // name only labels a failure; written is what canWrite must answer for file under names.
    const struct {
        const char* name;
        app::SequenceFileNames names;
        const char* file;
        bool written;
    } cases[] = {
        {"the run's first index", run(true, false, false), "Image_3.png", true},
        {"a later index", run(true, false, false), "Image_250.png", true},
        {"an index before the run's first", run(true, false, false), "Image_2.png", false},
        {"extension in capitals", run(true, false, false), "Image_3.PNG", true},
        {"another type", run(true, false, false), "Image_3.bmp", false},
        {"leading zeros are never written", run(true, false, false), "Image_03.png", false},
        {"a longer prefix", run(true, false, false), "Image2_3.png", false},
        {"something after the index", run(true, false, false), "Image_3_old.png", false},
        {"no index", run(true, false, false), "Image.png", false},
        {"the last image of a frame limit", limited, "Image_4.png", true},
        {"past the frame limit", limited, "Image_5.png", false},
        {"without index: the one name", run(false, false, false), "Image.png", true},
        {"without index: an indexed name", run(false, false, false), "Image_3.png", false},
        // The time of day recurs every day.
        {"time stamp of another hour", run(true, true, false), "Image_7_23_59_59.png", true},
        {"time stamp without index", run(false, true, false), "Image_0_0_0.png", true},
        {"impossible time", run(false, true, false), "Image_24_0_0.png", false},
        {"time stamp cut short", run(true, true, false), "Image_7_23_59.png", false},
        // A dated stamp before the start is never written again.
        {"dated stamp at the start", run(false, true, true), "Image_5_3_2026_9_4_3.png", true},
        {"dated stamp a day later", run(false, true, true), "Image_6_3_2026_0_0_0.png", true},
        {"dated stamp a second earlier", run(false, true, true), "Image_5_3_2026_9_4_2.png", false},
        {"dated stamp of last year", run(true, true, true), "Image_3_5_3_2025_9_4_3.png", false},
        {"impossible date", run(false, true, true), "Image_32_3_2026_9_4_3.png", false},
    };
    for (const auto& c : cases) {
        // Each case is checked on its own; a failure shows the case's name and the file name.
        EXPECT_EQ(c.names.canWrite(c.file), c.written) << c.name << ": " << c.file;
    }
}
