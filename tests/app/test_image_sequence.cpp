// Image sequences with an injected clock: settings and their JSON, file names, the overwrite
// scan, start, stop, snap and the end conditions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/image_sequence.h"
#include "temp_folder.h"

using app::ImageSequence;
namespace fs = std::filesystem;

namespace {

// Milliseconds reported by test_clock(); frame_at() and the tests set it to move the sequence's
// time.
std::int64_t now_ms = 0;
std::int64_t test_clock() {
    return now_ms;
}

// 5 March 2026, 09:04:03 UTC.
std::time_t test_wall_time() {
    return 1772701443;
}

// Members are built in declaration order, so HOME and TZ are set before the ImageSequence is
// constructed and reads its default target folder.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the C library pick up TZ=UTC set by the member tz, so time stamps in file names
        // use the fixed wall time in UTC.
        tzset();
        // A start time well above zero; with the default 20 s interval a run started now has its
        // first image due at 1'020'000.
        now_ms = 1'000'000;
        sequence.clock = &test_clock;
        sequence.wall_time = &test_wall_time;
        auto settings = sequence.getData();
        settings.targetDirectory = folder.path().wstring();
        sequence.setData(settings);
        // Records the name sequenceFilename() gives at the moment an image is due, i.e. the name
        // that image is saved under.
        sequence.image_due_callback = [this](const zor_imagesource::image_descriptor&) {
            names.push_back(sequence.sequenceFilename().filename().string());
        };
        sequence.started_callback = [this](ImageSequence*) { ++starts; };
        sequence.stopped_callback = [this](ImageSequence*) { ++stops; };
    }

    // One frame at the given time.
    void frame_at(std::int64_t ms) {
        now_ms = ms;
        sequence.update(zor_imagesource::image_descriptor{});
    }

    // Read, edit, write back: setData() applies clamping and, as the overwrite tests show, makes
    // the next start or snap ask about existing files again.
    void change(const std::function<void(app::ImageSequenceSettings&)>& edit) {
        auto settings = sequence.getData();
        edit(settings);
        sequence.setData(settings);
    }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    ScopedEnv tz{"TZ", std::string("UTC")};
    TempFolder folder;
    ImageSequence sequence;
    std::vector<std::string> names;
    int starts = 0;
    int stops = 0;
};

} // namespace

// Uses its own HOME, so the default target folder is that home's .local/share.
TEST(ImageSequenceSettings, SixteenParametersWithTheirDefaultsAndJson) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    ImageSequence sequence;
    std::vector<std::wstring> names;
    for (const auto& p : sequence.parameters.parameterList) {
        names.push_back(p->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::wstring>{
                  L"targetDirectory", L"filenamePrefix", L"indexEnabled", L"index",
                  L"timestampEnabled", L"timestampFormat", L"imageFiletype", L"jpgQuality",
                  L"hotkey", L"intervallMinutes", L"intervallSeconds", L"endAfterTimeEnabled",
                  L"endTimeMinutes", L"endTimeSeconds", L"endAfterFramesEnabled", L"endFrames"}));
    const auto s = sequence.getData();
    EXPECT_EQ(s.targetDirectory, (home.path() / ".local/share").wstring());
    EXPECT_EQ(s.filenamePrefix, L"Image");
    EXPECT_EQ(s.intervallSeconds, 20);
    EXPECT_EQ(s.jpgQuality, 100);

    // The parameters sit under the top-level key "paramaters", as serialize() writes it; each
    // entry holds its type, range where it has one, and value.
    const auto json = nlohmann::json::parse(sequence.parameters.serialize());
    EXPECT_EQ(json["paramaters"]["index"],
              (nlohmann::json{{"type", "INT"}, {"min", 0}, {"max", 9999999}, {"value", 0}}));
    EXPECT_EQ(json["paramaters"]["indexEnabled"],
              (nlohmann::json{{"type", "BOOL"}, {"value", true}}));
    EXPECT_EQ(json["paramaters"]["filenamePrefix"],
              (nlohmann::json{{"type", "STRING"}, {"value", "Image"}}));

    // Numbers are clamped; the text settings take any text.
    auto edited = s;
    // Out-of-range numbers are clamped on setData(): 75 seconds becomes 59 and a quality of -3
    // becomes 0, while the file type text is stored as given.
    edited.intervallSeconds = 75;
    edited.jpgQuality = -3;
    edited.imageFiletype = L"jpg";
    sequence.setData(edited);
    EXPECT_EQ(sequence.getData().intervallSeconds, 59);
    EXPECT_EQ(sequence.getData().jpgQuality, 0);
    EXPECT_EQ(sequence.getData().imageFiletype, L"jpg");

    ImageSequence restored;
    // Deserializing the serialized text restores the clamped value 59, not the 75 that was set.
    restored.parameters.deserialize(sequence.parameters.serialize());
    EXPECT_EQ(restored.getData().intervallSeconds, 59);
}

TEST_F(SequenceTest, FileNamesWithIndexTimeStampAndType) {
    struct Case {
        bool index;
        bool stamp;
        std::wstring format;
        std::wstring type;
        std::string expected;
    };
    // Index 7 gives "_7"; the wall time formats without zero padding, e.g. DD_MM_YY_HH_MM_SS gives
    // 5_3_2026_9_4_3; "JPEG" maps to .jpg, and the lowercase "jpg", not matching any type, ends up
    // as .tga.
    const Case cases[] = {
        {true, false, L"HH_MM_SS", L"BMP", "Image_7.bmp"},
        {true, true, L"DD_MM_YY_HH_MM_SS", L"JPG", "Image_7_5_3_2026_9_4_3.jpg"},
        {false, true, L"HH_MM_SS", L"JPEG", "Image_9_4_3.jpg"},
        {false, false, L"HH_MM_SS", L"PNG", "Image.png"},
        {false, false, L"HH_MM_SS", L"jpg", "Image.tga"},
        {false, false, L"HH_MM_SS", L"TGA", "Image.tga"},
    };
    for (const Case& c : cases) {
        change([&](auto& s) {
            s.indexEnabled = c.index;
            s.index = 7;
            s.timestampEnabled = c.stamp;
            s.timestampFormat = c.format;
            s.imageFiletype = c.type;
        });
        const fs::path path = sequence.sequenceFilename();
        EXPECT_EQ(path.filename().string(), c.expected);
        // The file always lies directly in the target folder set in SetUp().
        EXPECT_EQ(path.parent_path(), folder.path());
    }
    // The index counts on with the images of a run.
    change([](auto& s) {
        s.indexEnabled = true;
        s.timestampEnabled = false;
        s.imageFiletype = L"BMP";
    });
    // The name uses the index plus the frames already taken in the run: 7 + 2 gives Image_9.
    sequence.frame_count = 2;
    EXPECT_EQ(sequence.sequenceFilename().filename().string(), "Image_9.bmp");
}

TEST_F(SequenceTest, APrefixThatIsNotAFileNameIsRefused) {
    // Empty, "." and "..", and any prefix with a '/' or '\\' are refused with invalid_argument by
    // naming, start and snap alike, and no run is left running.
    for (const wchar_t* prefix : {L"", L".", L"..", L"../up", L"/tmp/abs", L"sub/dir", L"a\\b"}) {
        change([&](auto& s) { s.filenamePrefix = prefix; });
        EXPECT_THROW(sequence.sequenceFilename(), std::invalid_argument);
        EXPECT_THROW(sequence.startImageSequence(), std::invalid_argument);
        EXPECT_THROW(sequence.snap(), std::invalid_argument);
        EXPECT_FALSE(sequence.imageSequenceISRunning());
    }
    // Leading dots alone are fine: "..name" is a plain file name.
    change([](auto& s) { s.filenamePrefix = L"..name"; });
    EXPECT_NO_THROW(sequence.startImageSequence());
}

TEST_F(SequenceTest, RunAtTheDefaultInterval) {
    sequence.startImageSequence();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(sequence.imageSequenceISRunning());
    EXPECT_EQ(sequence.sequenceTimeToNextImage(), 20'000);
    // One millisecond before the first image is due at 1'020'000, so nothing is taken yet.
    frame_at(1'019'999);
    EXPECT_TRUE(names.empty());
    frame_at(1'020'000);
    // 1'030'000 is only 10 s after the first image, so no image; 1'040'500 is past the next 20 s
    // and gives the second one.
    frame_at(1'030'000);
    frame_at(1'040'500);
    EXPECT_EQ(names, (std::vector<std::string>{"Image_0.bmp", "Image_1.bmp"}));
    EXPECT_EQ(sequence.sequenceFrameCount(), 2u);
    // The next image is overdue here, and the time to it is clamped to 0 rather than going
    // negative.
    now_ms = 1'070'000; // late: nothing negative
    EXPECT_EQ(sequence.sequenceTimeToNextImage(), 0);

    sequence.stopImageSequence();
    EXPECT_EQ(stops, 1);
    // After the stop, frames no longer produce images; with no end condition set, the end text
    // reads "On user request".
    frame_at(1'100'000);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(sequence.endOfSequencetext(), L"On user request");
}

TEST_F(SequenceTest, EndAfterFramesAndAfterTime) {
    change([](auto& s) {
        // An interval of 0 makes every frame due, so the frame limit alone decides: 3 of the 5
        // frames give images and the run stops once.
        s.intervallSeconds = 0;
        s.endAfterFramesEnabled = true;
        s.endFrames = 3;
    });
    EXPECT_EQ(sequence.endOfSequencetext(), L"After 3 more frames.");
    sequence.startImageSequence();
    for (int i = 0; i < 5; ++i) {
        frame_at(1'000'000 + i);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(sequence.endOfSequencetext(), L"After 0 more frames.");
    EXPECT_EQ(sequence.remainingFrames(), 0u);

    // A time limit: the first image at or after the end is saved and ends the run.
    names.clear();
    // Starting at 2'000'000 with a 25 s limit, the run ends at 2'025'000; the frame at 2'030'000
    // is the first at or after that, so it is saved as the third image and then stops the run.
    change([](auto& s) {
        s.intervallSeconds = 10;
        s.endAfterFramesEnabled = false;
        s.endAfterTimeEnabled = true;
        s.endTimeMinutes = 0;
        s.endTimeSeconds = 25;
    });
    now_ms = 2'000'000;
    sequence.startImageSequence();
    EXPECT_EQ(sequence.endOfSequencetext(), L"After 0 minutes and 25 seconds.");
    // The countdown text follows the clock; frame_at() below sets the clock back to 2'010'000
    // before the frames arrive.
    now_ms = 2'040'000; // long past the end: the countdown stops at 0
    EXPECT_EQ(sequence.endOfSequencetext(), L"After 0 minutes and 0 seconds.");
    frame_at(2'010'000);
    frame_at(2'020'000);
    frame_at(2'030'000);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_FALSE(sequence.imageSequenceISRunning());
    EXPECT_EQ(stops, 2);

    // Both limits reached by the same image stop the run once.
    change([](auto& s) {
        // endAfterTimeEnabled stays on from the last case, so with a limit of 0 s and 1 frame the
        // single frame reaches both limits at once.
        s.intervallSeconds = 0;
        s.endAfterFramesEnabled = true;
        s.endFrames = 1;
        s.endTimeSeconds = 0;
    });
    sequence.startImageSequence();
    frame_at(3'000'000);
    EXPECT_EQ(stops, 3);
    EXPECT_EQ(sequence.endOfSequencetext(),
              L"After 0 more frames or after 0 minutes and 0 seconds.");
}

TEST_F(SequenceTest, SnapSavesOneImageAndCountsOn) {
    // A snap counts as running until the next frame saves its image; it fires no started callback
    // but does fire stopped, once per snap.
    sequence.snap();
    EXPECT_TRUE(sequence.imageSequenceISRunning());
    frame_at(1'000'001);
    frame_at(1'000'002);
    sequence.snap();
    // The index counts on across snaps, so the second snap's image is Image_1 while the frame at
    // 1'000'002 between them gave none.
    frame_at(1'000'003);
    EXPECT_EQ(names, (std::vector<std::string>{"Image_0.bmp", "Image_1.bmp"}));
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(stops, 2);

    // A snap during a run does nothing; a stop ends a snap still waiting for its frame.
    sequence.startImageSequence();
    sequence.snap();
    // The snap during the run is ignored, so no single snap is pending.
    EXPECT_FALSE(sequence.single_snap);
    sequence.stopImageSequence();
    sequence.snap();
    sequence.stopImageSequence();
    sequence.startImageSequence();
    frame_at(1'000'004);
    // The frame at 1'000'004 is far less than the 20 s interval after the start, so the cancelled
    // snap leaves nothing to take.
    EXPECT_EQ(names.size(), 2u) << "the run after a cancelled snap waits for its interval";
}

TEST_F(SequenceTest, OverwriteScanAsksOnceTheUserAgreed) {
    // The file on disk is "Image_0.BMP" while the query names "Image_0.bmp", so the scan matches
    // names regardless of case.
    std::ofstream(folder.path() / "Image_0.BMP") << "x";
    std::vector<std::pair<std::string, std::string>> asked;
    bool answer = false;
    sequence.overwrite_query = [&](std::string directory, std::string file) {
        asked.emplace_back(directory, file);
        return answer;
    };
    // With the answer false the run does not start and the started callback is not fired.
    sequence.startImageSequence();
    EXPECT_FALSE(sequence.imageSequenceISRunning());
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair{folder.path().string(), std::string("Image_0.bmp")}));

    answer = true;
    sequence.startImageSequence();
    EXPECT_TRUE(sequence.imageSequenceISRunning());
    sequence.stopImageSequence();
    // Once the user agreed, restarting with the same settings asks no more.
    sequence.startImageSequence();
    EXPECT_EQ(asked.size(), 2u) << "no question once agreed";
    sequence.stopImageSequence();

    // Even an unchanged setData() resets the agreement, so the next start asks again.
    change([](auto&) {}); // new settings ask again
    sequence.startImageSequence();
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(SequenceTest, AStartAsksBeforeItsImagesReplaceThoseOfEarlierSnaps) {
    std::vector<std::string> asked;
    sequence.overwrite_query = [&](std::string, std::string file) {
        asked.push_back(file);
        return false;
    };
    // Two images saved by hand count on to Image_2; a run numbers from Image_0 again.
    for (std::int64_t t : {1'000'001, 1'000'002}) {
        sequence.snap();
        frame_at(t);
    }
    ASSERT_EQ(names, (std::vector<std::string>{"Image_0.bmp", "Image_1.bmp"}));
    for (const auto& name : names) {
        std::ofstream(folder.path() / name) << "kept";
    }
    // A run without end condition could reach every index, so the scan finds the existing files;
    // it asks only once, since the first refusal ends the start.
    sequence.startImageSequence();
    EXPECT_FALSE(sequence.imageSequenceISRunning());
    EXPECT_EQ(asked.size(), 1u) << "the run would replace Image_0.bmp and Image_1.bmp";

    // Any image of the run counts, not only its first.
    fs::remove(folder.path() / "Image_0.bmp");
    asked.clear();
    sequence.startImageSequence();
    EXPECT_EQ(asked, std::vector<std::string>{"Image_1.bmp"});
    EXPECT_FALSE(sequence.imageSequenceISRunning());

    // A run of one image leaves Image_1.bmp alone.
    change([](auto& s) {
        // With a limit of one frame the run only names Image_0, which was removed above, so no
        // existing file is in its way.
        s.endAfterFramesEnabled = true;
        s.endFrames = 1;
    });
    asked.clear();
    sequence.startImageSequence();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(sequence.imageSequenceISRunning());
}

TEST_F(SequenceTest, ASnapAsksBeforeItReplacesAFile) {
    // A new session counts from Image_0 again, over the images of the last one.
    std::ofstream(folder.path() / "Image_0.bmp") << "kept";
    std::vector<std::string> asked;
    bool answer = false;
    sequence.overwrite_query = [&](std::string directory, std::string file) {
        EXPECT_EQ(directory, folder.path().string());
        asked.push_back(file);
        return answer;
    };
    sequence.snap();
    EXPECT_EQ(asked, std::vector<std::string>{"Image_0.bmp"});
    EXPECT_FALSE(sequence.imageSequenceISRunning());
    // After a refused snap no image is pending, so the next frame saves nothing.
    frame_at(1'000'001);
    EXPECT_TRUE(names.empty());

    answer = true;
    sequence.snap();
    frame_at(1'000'002);
    EXPECT_EQ(names, std::vector<std::string>{"Image_0.bmp"});
    // The agreement given for Image_0 covers later snaps with the same settings, so Image_1 is
    // taken without a further question.
    sequence.snap(); // agreed once for these settings
    frame_at(1'000'003);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(SequenceTest, AMissingTargetFolderIsRefused) {
    change([&](auto& s) { s.targetDirectory = (folder.path() / "gone").wstring(); });
    // A target folder that does not exist is refused with runtime_error before the run starts.
    EXPECT_THROW(sequence.startImageSequence(), std::runtime_error);
    EXPECT_FALSE(sequence.imageSequenceISRunning());
}

TEST_F(SequenceTest, AFailingImageIsHandedOutAgainWithTheNextFrame) {
    change([](auto& s) { s.intervallSeconds = 0; });
    sequence.startImageSequence();
    int attempts = 0;
    // Replaces the recording callback; its first call throws as if the save failed.
    sequence.image_due_callback = [&](const zor_imagesource::image_descriptor&) {
        if (++attempts == 1) {
            throw std::runtime_error("disk");
        }
    };
    // The exception leaves update() and the frame is not counted, so the next frame, due at once
    // with interval 0, hands the same image out again.
    EXPECT_THROW(frame_at(1'000'001), std::runtime_error);
    EXPECT_EQ(sequence.sequenceFrameCount(), 0u);
    frame_at(1'000'002);
    EXPECT_EQ(sequence.sequenceFrameCount(), 1u);
}
