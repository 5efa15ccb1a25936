#pragma once

// ImageSequence, a device's timed image sequence with its settings record, and the settings
// themselves.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "helper/parameter_container.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/utils.h"

namespace app {

// The sixteen sequence settings as one record, each field named and typed like its parameter.
struct ImageSequenceSettings {
    std::wstring targetDirectory; // the user data folder unless set
    std::wstring filenamePrefix = L"Image";
    bool indexEnabled = true;
    int index = 0;
    bool timestampEnabled = false;
    std::wstring timestampFormat = L"HH_MM_SS";
    std::wstring imageFiletype = L"BMP";
    int jpgQuality = 100;
    std::wstring hotkey = L"Space";
    int intervallMinutes = 0;
    int intervallSeconds = 20;
    bool endAfterTimeEnabled = false;
    int endTimeMinutes = 0;
    int endTimeSeconds = 20;
    bool endAfterFramesEnabled = false;
    int endFrames = 0;
};

// A device's timed image sequence.
//
// Once started, the first frame after each interval is handed out for saving through
// image_due_callback; the owner names it with sequenceFilename. A run ends on request, after a
// number of images, after a time, or, for a sequence snap, after one image. The settings are a
// parameter store whose JSON form is the device's "_sequence.json" file.
//
// update runs on the device's streaming thread, everything else on the GUI thread; the run
// flags and the values update writes are atomic, as the timer dock reads them during a run.
class ImageSequence {
public:
    ImageSequence();
    ImageSequence(const ImageSequence&) = delete;
    ImageSequence& operator=(const ImageSequence&) = delete;

    ImageSequenceSettings getData() const;
    // Stores every field (numbers clamped to their ranges) and asks for an overwrite check at
    // the next start.
    void setData(const ImageSequenceSettings& settings);

    // targetDirectory / prefix [_index] [_day_month_year] [_hour_minute_second] extension, the
    // index being index + the images counted so far. Throws std::invalid_argument when the
    // prefix is not a plain file name (empty, "." or "..", or holding a path separator), so
    // images are only ever written inside the target folder.
    std::filesystem::path sequenceFilename() const;

    // Starts a run, which counts its images from 0 again. When the target folder holds a file
    // the run could overwrite, overwrite_query is asked first (until the user agreed once for
    // these settings) and a No cancels the start. Throws std::invalid_argument for a prefix
    // that is not a file name and std::runtime_error for a target folder that does not exist.
    void startImageSequence();
    void stopImageSequence();
    // Hands the next frame out as one image, counting on from the last one, and stops; nothing
    // while a run is active. Asks overwrite_query as a start does when that image's file exists,
    // and a No leaves the sequence idle.
    void snap();
    // Called for every frame of the device.
    void update(const zor_imagesource::image_descriptor& frame);

    // When the run ends, as a sentence for the sequence-timer dock.
    std::wstring endOfSequencetext() const;
    // What the sequence-timer dock shows: while a run is active, the name of its next image and
    // when it ends; otherwise the first image and the end of a run started now.
    std::filesystem::path upcomingFilename() const;
    std::wstring upcomingEndText() const;

    bool imageSequenceISRunning() const { return running; }
    std::uint32_t sequenceFrameCount() const { return frame_count; }
    std::int64_t sequenceStartTime() const { return start_time; }
    static std::int64_t MinutesToMillisecs(unsigned minutes) { return minutes * 60000LL; }
    static std::int64_t SecondsToMillisecs(unsigned seconds) { return seconds * 1000LL; }
    static std::int64_t timePeriodToMillisecs(int minutes, int seconds) {
        return minutes * 60000LL + seconds * 1000LL;
    }
    std::int64_t sequenceSnapMillisecs() const;
    // Milliseconds until the next image is due; 0 when not running or already due.
    std::int64_t sequenceTimeToNextImage() const;
    int intervallSeconds() const;
    // Images left before the frame limit; 0 once it is reached.
    std::uint32_t remainingFrames() const;
    // The whole run time in seconds.
    std::uint32_t remainingSeconds() const;

    helper::ParameterContainer parameters; // the sixteen settings, in declaration order

    bool overwrite_check_pending = true;
    std::atomic<bool> running{false};
    std::atomic<bool> single_snap{false};
    std::atomic<std::int64_t> last_image_time{0};
    std::int64_t start_time = 0; // written by a start before `running` is set
    std::atomic<std::uint32_t> frame_count{0};
    // The current run (a start or a snap): a number of its own in the process, so that the
    // images of one run can be told apart from those of others. 0 before the first.
    std::atomic<std::uint64_t> run{0};

    std::shared_ptr<helper::stringParameter> targetDirectory;
    std::shared_ptr<helper::stringParameter> filenamePrefix;
    std::shared_ptr<helper::boolParameter> indexEnabled;
    std::shared_ptr<helper::IntParameter> index;
    std::shared_ptr<helper::boolParameter> timestampEnabled;
    std::shared_ptr<helper::stringParameter> timestampFormat;
    std::shared_ptr<helper::stringParameter> imageFiletype;
    std::shared_ptr<helper::IntParameter> jpgQuality;
    std::shared_ptr<helper::stringParameter> hotkey;
    std::shared_ptr<helper::IntParameter> intervallMinutes;
    std::shared_ptr<helper::IntParameter> intervallSecondsParameter;
    std::shared_ptr<helper::boolParameter> endAfterTimeEnabled;
    std::shared_ptr<helper::IntParameter> endTimeMinutes;
    std::shared_ptr<helper::IntParameter> endTimeSeconds;
    std::shared_ptr<helper::boolParameter> endAfterFramesEnabled;
    std::shared_ptr<helper::IntParameter> endFrames;

    std::function<bool(std::string directory, std::string file)> overwrite_query;
    std::function<void(ImageSequence*)> stopped_callback;
    std::function<void(ImageSequence*)> started_callback;
    std::function<void(const zor_imagesource::image_descriptor&)> image_due_callback;

    // Clocks: milliseconds for intervals, seconds since the epoch for the names' time stamps.
    // Tests replace them.
    std::int64_t (*clock)() = &zorgx::millisecs;
    std::time_t (*wall_time)() = &current_time;

private:
    static std::time_t current_time();
    // A new run number for the process.
    static std::uint64_t next_run();
    std::filesystem::path filename_for(std::uint32_t count) const;
    std::int64_t run_time() const;
    void stop_run();
    static std::wstring end_text(bool by_time, bool by_frames, std::uint32_t frames,
                                 std::uint32_t seconds);
    // Asks overwrite_query when the target folder holds a file that an image numbered from
    // `count` on (at most `images` of them) could overwrite; false when the user declined.
    bool overwrite_agreed(std::uint32_t count, std::optional<std::uint32_t> images);
};

} // namespace app
