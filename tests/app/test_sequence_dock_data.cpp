// The records of the sequence docks: settings both ways, what the timer dock shows of a running
// sequence, and the overwrite question.

#include <gtest/gtest.h>

#include <functional>

#include "app/sequence_dock_data.h"
#include "temp_folder.h"

namespace {

// A fake clock that the tests set directly, so the timer arithmetic needs no real waiting.
std::int64_t dock_now_ms = 0;
std::int64_t dock_test_clock() {
    return dock_now_ms;
}

// Puts the sequence on the test clock at 1,000,000 ms, writing into the folder, with the
// settings as `edit` makes them; returns the settings stored.
app::ImageSequenceSettings prepare(app::ImageSequence& sequence, const TempFolder& folder,
                                   const std::function<void(app::ImageSequenceSettings&)>& edit) {
    // The clock must be in place before setData, so that the sequence reads the fake time from the
    // start.
    sequence.clock = &dock_test_clock;
    dock_now_ms = 1'000'000;
    auto settings = sequence.getData();
    settings.targetDirectory = folder.path().wstring();
    edit(settings);
    sequence.setData(settings);
    return settings;
}

} // namespace

TEST(SequenceDockData, SettingsSurviveTheWayThroughTheDockFieldByField) {
    // The fields are positional and in declaration order, so each value is distinct to show a
    // swapped field.
    app::ImageSequenceSettings settings{L"/tmp/x", L"Shot", false, 7, true, L"DD_MM_YY",
                                        L"PNG",    55,      L"F5", 2, 30,   true,
                                        1,         5,       true,  12};
    const app::SequenceViewData data = app::toSequenceViewData(settings);
    EXPECT_EQ(data.targetDirectory, L"/tmp/x");
    EXPECT_EQ(data.hotkey, L"F5");
    EXPECT_EQ(data.intervallSeconds, 30);
    EXPECT_EQ(data.endFrames, 12);
    const app::ImageSequenceSettings back = app::toImageSequenceSettings(data);
    // The prefix is compared through a second conversion to view data, not read from the settings
    // directly.
    EXPECT_EQ(app::toSequenceViewData(back).filenamePrefix, L"Shot");
    EXPECT_EQ(back.index, 7);
    EXPECT_EQ(back.timestampFormat, L"DD_MM_YY");
    EXPECT_EQ(back.imageFiletype, L"PNG");
    EXPECT_EQ(back.jpgQuality, 55);
    EXPECT_EQ(back.intervallMinutes, 2);
    EXPECT_TRUE(back.endAfterTimeEnabled);
    EXPECT_EQ(back.endTimeMinutes, 1);
    EXPECT_EQ(back.endTimeSeconds, 5);
    EXPECT_TRUE(back.endAfterFramesEnabled);
    EXPECT_FALSE(back.indexEnabled);
    EXPECT_TRUE(back.timestampEnabled);
}

TEST(SequenceDockData, TheTimerShowsTheNextFileTheIntervalAndRoundedSecondsToTheNextImage) {
    TempFolder folder;
    app::ImageSequence sequence;
    auto settings = prepare(sequence, folder, [](app::ImageSequenceSettings& s) {
        s.filenamePrefix = L"Run";
        s.index = 4;
        s.intervallMinutes = 1;
        s.intervallSeconds = 30;
    });

    auto idle = app::toSequenceTimerData(sequence);
    // Next file is prefix, underscore, index and the default ".bmp" extension.
    EXPECT_EQ(idle.nextFile, L"Run_4.bmp");
    // The interval is shown in seconds: 1 minute plus 30 seconds gives 90.
    EXPECT_EQ(idle.interval, 90u);
    // Nothing is pending while the sequence is idle, so the time to the next image is 0.
    EXPECT_EQ(idle.timeToNext, 0u);

    sequence.startImageSequence();
    struct Case {
        std::int64_t left_ms;
        std::uint32_t shown;
    };
    for (const Case c : {Case{1499, 1}, Case{1500, 2}, Case{90000, 90}, Case{0, 0}}) {
        // This puts the clock left_ms before the next due image; 1499 ms shows 1 and 1500 shows 2,
        // so halves round up.
        dock_now_ms = sequence.last_image_time + sequence.sequenceSnapMillisecs() - c.left_ms;
        EXPECT_EQ(app::toSequenceTimerData(sequence).timeToNext, c.shown) << c.left_ms;
    }
    sequence.stopImageSequence();

    // A prefix that is no file name shows no next file rather than failing.
    settings.filenamePrefix = L"a/b";
    // The slash makes the prefix unusable as a file name, so the next file is shown as an empty
    // string.
    sequence.setData(settings);
    EXPECT_EQ(app::toSequenceTimerData(sequence).nextFile, L"");
}

TEST(SequenceDockData, TheTimerShowsTheRunThatStartWouldBeginAndAfterTheEndTheNextOne) {
    TempFolder folder;
    app::ImageSequence sequence;
    prepare(sequence, folder, [](app::ImageSequenceSettings& s) {
        // With no interval, every update during a run saves one frame, so frames alone drive the
        // end count.
        s.intervallSeconds = 0;
        s.endAfterFramesEnabled = true;
        s.endFrames = 5;
    });
    // A default descriptor is enough to advance the sequence by one frame.
    const auto frame = [&] { sequence.update(zor_imagesource::image_descriptor{}); };

    // Two images saved to the sequence by hand count on; a run starts at Image_0 again.
    sequence.snap();
    frame();
    sequence.snap();
    frame();
    ASSERT_EQ(sequence.sequenceFrameCount(), 2u);
    auto shown = app::toSequenceTimerData(sequence);
    EXPECT_EQ(shown.nextFile, L"Image_0.bmp");
    EXPECT_EQ(shown.endOfSequence, L"After 5 more frames.");

    sequence.started_callback = [](app::ImageSequence*) {};
    // Start would otherwise ask about the files already saved by hand; answering true lets the run
    // begin.
    sequence.overwrite_query = [](std::string, std::string) { return true; };
    sequence.startImageSequence();
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    shown = app::toSequenceTimerData(sequence);
    EXPECT_EQ(shown.nextFile, L"Image_3.bmp");
    // After 3 of the 5 frames, numbering has reached 3 and 2 frames are left.
    EXPECT_EQ(shown.endOfSequence, L"After 2 more frames.");

    frame();
    frame();
    // The fifth frame ends the run by itself, with no call to stopImageSequence.
    ASSERT_FALSE(sequence.imageSequenceISRunning());
    shown = app::toSequenceTimerData(sequence);
    // Once the run has ended, the dock shows what a new start would begin: Image_0 and the full 5
    // frames.
    EXPECT_EQ(shown.nextFile, L"Image_0.bmp");
    EXPECT_EQ(shown.endOfSequence, L"After 5 more frames.");
    EXPECT_EQ(shown.timeToNext, 0u);
}

TEST(SequenceDockData, TheOverwriteQuestionNamesTheFolderAndOneFile) {
    // A backslash is appended to the folder, and one file is named as an example.
    EXPECT_EQ(app::sequenceOverwriteQuestion("/data/imgs", "Image_0.bmp"),
              L"There are files in the directory /data/imgs\\, e.g. Image_0.bmp, that may be "
              L"overwritten while saving the image sequence. Continue?");
}
