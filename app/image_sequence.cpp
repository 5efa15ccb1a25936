// ImageSequence: settings, file names, the overwrite question, starting and ending a run, and
// picking the due frames on the streaming thread.

#include "app/image_sequence.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "app/sequence_file_names.h"
#include "app_core/path_text.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

namespace {

// Exact, case-sensitive match; any other value, including "bmp" or an empty string, falls back to
// ".tga".
std::wstring extension_of(const std::wstring& filetype) {
    if (filetype == L"BMP") {
        return L".bmp";
    }
    if (filetype == L"JPEG" || filetype == L"JPG") {
        return L".jpg";
    }
    if (filetype == L"PNG") {
        return L".png";
    }
    return L".tga";
}

// The prefix must name a file inside the target folder, never a path of its own.
void check_prefix(const std::wstring& prefix) {
    if (!helper::is_plain_file_name(prefix)) {
        throw std::invalid_argument("The file name prefix '" + helper::wstring_to_utf8(prefix) +
                                    "' is not a file name: it must not be empty, \".\" or "
                                    "\"..\", nor contain '/' or '\\'.");
    }
}

} // namespace

std::time_t ImageSequence::current_time() {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// Each parameter is registered with a default; integer ones are given as name, lower bound, upper
// bound and default, e.g. the interval seconds run 0..59 starting at 20. The pointers kept here
// are what getData, setData and the file-name code read.
ImageSequence::ImageSequence() {
    const std::wstring data_folder =
        to_wstring(enviroment::get_folder_path(enviroment::special_folder::user_data_dir));
    targetDirectory = parameters.addStringParameter(L"targetDirectory", data_folder);
    filenamePrefix = parameters.addStringParameter(L"filenamePrefix", L"Image");
    indexEnabled = parameters.addBoolParameter(L"indexEnabled", true);
    index = parameters.addIntParameter(L"index", 0, 9999999, 0);
    timestampEnabled = parameters.addBoolParameter(L"timestampEnabled", false);
    timestampFormat = parameters.addStringParameter(L"timestampFormat", L"HH_MM_SS");
    imageFiletype = parameters.addStringParameter(L"imageFiletype", L"BMP");
    jpgQuality = parameters.addIntParameter(L"jpgQuality", 0, 100, 100);
    hotkey = parameters.addStringParameter(L"hotkey", L"Space");
    intervallMinutes = parameters.addIntParameter(L"intervallMinutes", 0, 60, 0);
    intervallSecondsParameter = parameters.addIntParameter(L"intervallSeconds", 0, 59, 20);
    endAfterTimeEnabled = parameters.addBoolParameter(L"endAfterTimeEnabled", false);
    endTimeMinutes = parameters.addIntParameter(L"endTimeMinutes", 0, 60, 0);
    endTimeSeconds = parameters.addIntParameter(L"endTimeSeconds", 0, 59, 20);
    endAfterFramesEnabled = parameters.addBoolParameter(L"endAfterFramesEnabled", false);
    endFrames = parameters.addIntParameter(L"endFrames", 0, 9999999, 0);
}

ImageSequenceSettings ImageSequence::getData() const {
    ImageSequenceSettings s;
    s.targetDirectory = targetDirectory->value;
    s.filenamePrefix = filenamePrefix->value;
    s.indexEnabled = indexEnabled->value;
    s.index = index->value;
    s.timestampEnabled = timestampEnabled->value;
    s.timestampFormat = timestampFormat->value;
    s.imageFiletype = imageFiletype->value;
    s.jpgQuality = jpgQuality->value;
    s.hotkey = hotkey->value;
    s.intervallMinutes = intervallMinutes->value;
    s.intervallSeconds = intervallSecondsParameter->value;
    s.endAfterTimeEnabled = endAfterTimeEnabled->value;
    s.endTimeMinutes = endTimeMinutes->value;
    s.endTimeSeconds = endTimeSeconds->value;
    s.endAfterFramesEnabled = endAfterFramesEnabled->value;
    s.endFrames = endFrames->value;
    return s;
}

// New settings re-arm the overwrite question, so the next start or snap checks the folder again
// even after an earlier yes.
void ImageSequence::setData(const ImageSequenceSettings& s) {
    overwrite_check_pending = true;
    targetDirectory->setValue(s.targetDirectory);
    filenamePrefix->setValue(s.filenamePrefix);
    indexEnabled->setValue(s.indexEnabled);
    index->setValue(s.index);
    timestampEnabled->setValue(s.timestampEnabled);
    timestampFormat->setValue(s.timestampFormat);
    imageFiletype->setValue(s.imageFiletype);
    jpgQuality->setValue(s.jpgQuality);
    hotkey->setValue(s.hotkey);
    intervallMinutes->setValue(s.intervallMinutes);
    intervallSecondsParameter->setValue(s.intervallSeconds);
    endAfterTimeEnabled->setValue(s.endAfterTimeEnabled);
    endTimeMinutes->setValue(s.endTimeMinutes);
    endTimeSeconds->setValue(s.endTimeSeconds);
    endAfterFramesEnabled->setValue(s.endAfterFramesEnabled);
    endFrames->setValue(s.endFrames);
}

std::filesystem::path ImageSequence::sequenceFilename() const {
    return filename_for(frame_count);
}

// Joins prefix, optional "_<index+count>", optional date and time, then the extension, inside the
// target folder. Example: prefix "Image", index 5, count 2, BMP, no timestamp gives "Image_7.bmp".
// Time fields are not zero-padded, so 9:05:03 gives "_9_5_3".
std::filesystem::path ImageSequence::filename_for(std::uint32_t count) const {
    const std::wstring prefix = filenamePrefix->value;
    // Throws invalid_argument before any name is built; callers use that to refuse a bad prefix.
    check_prefix(prefix);
    std::wstring name = prefix;
    if (indexEnabled->value) {
        name += L"_" + std::to_wstring(static_cast<std::uint32_t>(index->value) + count);
    }
    if (timestampEnabled->value) {
        const std::time_t now = wall_time();
        std::tm local{};
        localtime_r(&now, &local);
        // The date appears only when the format contains "DD_MM_YY", as day, month 1 to 12 and the
        // four-digit year.
        if (timestampFormat->value.get().find(L"DD_MM_YY") != std::wstring::npos) {
            name += L"_" + std::to_wstring(local.tm_mday) + L"_" +
                    std::to_wstring(local.tm_mon + 1) + L"_" +
                    std::to_wstring(local.tm_year + 1900);
        }
        // When timestamps are on, the time of day is appended whatever else the format holds.
        name += L"_" + std::to_wstring(local.tm_hour) + L"_" + std::to_wstring(local.tm_min) +
                L"_" + std::to_wstring(local.tm_sec);
    }
    name += extension_of(imageFiletype->value);
    return to_path(targetDirectory->value) / to_path(name);
}

// Once an earlier question was answered yes, no check is made. Otherwise the sequence's names
// (first number, image count, stamping) are described to SequenceFileNames and the target folder
// is scanned; the first existing file the sequence could write over triggers exactly one question,
// and its answer is the result.
bool ImageSequence::overwrite_agreed(std::uint32_t count, std::optional<std::uint32_t> images) {
    if (!overwrite_check_pending) {
        return true;
    }
    const std::filesystem::path first = filename_for(count); // refuses a bad prefix
    const std::filesystem::path folder = first.parent_path();
    SequenceFileNames names;
    names.prefix = helper::wstring_to_utf8(filenamePrefix->value);
    names.extension = first.extension().string();
    names.indexed = indexEnabled->value;
    // The sum is formed in 64 bits, so a high index plus count cannot wrap here.
    names.first = static_cast<std::uint32_t>(index->value) + std::uint64_t{count};
    // Without a value the run has no frame limit.
    names.count = images;
    names.stamped = timestampEnabled->value;
    names.dated = timestampFormat->value.get().find(L"DD_MM_YY") != std::wstring::npos;
    names.from = wall_time();

    // A folder that cannot be read ends the loop at once and counts as nothing to overwrite.
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path& existing = entry->path();
        if (!names.canWrite(existing.filename().string())) {
            continue;
        }
        // Named as the sequence would write it over the existing file.
        const std::string file = existing.stem().string() + names.extension;
        // Without a query callback the answer is no. A yes clears the pending flag until setData
        // re-arms it; a no leaves it set, so the next start or snap asks again.
        const bool overwrite = overwrite_query && overwrite_query(folder.string(), file);
        overwrite_check_pending = !overwrite;
        return overwrite;
    }
    return true;
}

// One counter for all instances; the atomic increment gives each call a distinct number, the first
// being 1.
std::uint64_t ImageSequence::next_run() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void ImageSequence::startImageSequence() {
    // A bad prefix throws before the folder check; is_directory reports false on an error too, so
    // an unreadable folder also throws here.
    const std::filesystem::path folder = filename_for(0).parent_path(); // refuses a bad prefix
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("The sequence's target folder '" + folder.string() +
                                 "' does not exist.");
    }
    // The run numbers its images from 0 again: those are the names to look for, whatever
    // earlier runs or snaps counted to. A frame limit of 0 still takes one image.
    std::optional<std::uint32_t> images;
    if (endAfterFramesEnabled->value) {
        // A limit of 25 looks for 25 names, a limit of 0 for one.
        images = std::max(1u, static_cast<std::uint32_t>(endFrames->value));
    }
    // A declined overwrite returns quietly: nothing runs and no callback fires.
    if (!overwrite_agreed(0, images)) {
        return;
    }

    // Counts and times are reset before running is set, so update never continues a new run with
    // the previous counts.
    frame_count = 0;
    // With the last image time set to the start, the first image is due one interval after
    // starting, not at once.
    last_image_time = start_time = clock();
    single_snap = false;
    run = next_run();
    running = true;
    if (started_callback) {
        started_callback(this);
    }
}

// Shared by an explicit stop, a finished snap and a reached limit; stopped_callback fires for
// each.
void ImageSequence::stop_run() {
    running = false;
    if (stopped_callback) {
        stopped_callback(this);
    }
}

void ImageSequence::stopImageSequence() {
    // A snap still waiting for its frame ends as well, so the next start is a real run.
    single_snap = false;
    stop_run();
}

// A snap is ignored during a run and does not reset frame_count, so snaps number on from the last
// count: with index 0, after a three-image run the next snap is named with 3.
void ImageSequence::snap() {
    if (running) {
        return;
    }
    check_prefix(filenamePrefix->value);
    if (!overwrite_agreed(frame_count, 1u)) {
        return;
    }
    single_snap = true;
    run = next_run();
    running = true;
}

// Called for each delivered frame; a snap takes the next frame, a run takes one once the interval
// has passed since the last image.
void ImageSequence::update(const zor_imagesource::image_descriptor& frame) {
    if (!running) {
        return;
    }
    const std::int64_t now = clock();
    const bool snapping = single_snap;
    // Unsigned comparison: if the clock reads earlier than the last image, the difference becomes
    // huge and the frame is taken; an interval of 0 takes every frame.
    if (!snapping && static_cast<std::uint64_t>(now - last_image_time) <
                         static_cast<std::uint64_t>(sequenceSnapMillisecs())) {
        return;
    }

    // The callback runs before frame_count grows, so sequenceFilename called from it names the
    // run's first image with count 0.
    if (image_due_callback) {
        image_due_callback(frame);
    }
    last_image_time = now;
    ++frame_count;

    // A snap ends after its one image and skips the limit checks.
    if (snapping) {
        single_snap = false;
        stop_run();
        return;
    }
    // One stop, also when both limits are reached by the same image.
    const bool frames_done =
        endAfterFramesEnabled->value && frame_count >= static_cast<std::uint32_t>(endFrames->value);
    const bool time_done = endAfterTimeEnabled->value && now - start_time >= run_time();
    if (frames_done || time_done) {
        stop_run();
    }
}

// While running, whole elapsed seconds are subtracted from the configured run time, clamped at 0:
// with 1 minute 30 seconds set and 40 seconds gone, the text says "0 minutes and 50 seconds."
std::wstring ImageSequence::endOfSequencetext() const {
    const std::uint32_t frames = remainingFrames();
    std::uint32_t seconds = remainingSeconds();
    if (running) {
        const std::int64_t elapsed = (clock() - start_time) / 1000;
        seconds = elapsed >= seconds ? 0 : seconds - static_cast<std::uint32_t>(elapsed);
    }
    return end_text(endAfterTimeEnabled->value, endAfterFramesEnabled->value, frames, seconds);
}

// Stopped, it previews the first name of a fresh run; running, the name the next image will get.
std::filesystem::path ImageSequence::upcomingFilename() const {
    return running ? sequenceFilename() : filename_for(0);
}

std::wstring ImageSequence::upcomingEndText() const {
    if (running) {
        return endOfSequencetext();
    }
    return end_text(endAfterTimeEnabled->value, endAfterFramesEnabled->value,
                    static_cast<std::uint32_t>(endFrames->value), remainingSeconds());
}

// Seconds are split into minutes and the rest: 150 gives "2 minutes and 30 seconds."
std::wstring ImageSequence::end_text(bool by_time, bool by_frames, std::uint32_t frames,
                                     std::uint32_t seconds) {
    const std::wstring time = std::to_wstring(seconds / 60) + L" minutes and " +
                              std::to_wstring(seconds % 60) + L" seconds.";
    if (by_time && by_frames) {
        return L"After " + std::to_wstring(frames) + L" more frames or after " + time;
    }
    if (by_time) {
        return L"After " + time;
    }
    if (by_frames) {
        return L"After " + std::to_wstring(frames) + L" more frames.";
    }
    return L"On user request";
}

std::int64_t ImageSequence::sequenceSnapMillisecs() const {
    return timePeriodToMillisecs(intervallMinutes->value, intervallSecondsParameter->value);
}

std::int64_t ImageSequence::run_time() const {
    return timePeriodToMillisecs(endTimeMinutes->value, endTimeSeconds->value);
}

// Milliseconds until the next image is due; 0 when stopped or overdue.
std::int64_t ImageSequence::sequenceTimeToNextImage() const {
    if (!running) {
        return 0;
    }
    const std::int64_t left = sequenceSnapMillisecs() + last_image_time - clock();
    return left > 0 ? left : 0;
}

// The interval in whole seconds, e.g. 1 minute and 20 seconds gives 80.
int ImageSequence::intervallSeconds() const {
    return intervallMinutes->value * 60 + intervallSecondsParameter->value;
}

// Clamped at 0 once the count reaches the limit, also when the limit is lowered below the images
// already taken.
std::uint32_t ImageSequence::remainingFrames() const {
    const auto limit = static_cast<std::uint32_t>(endFrames->value);
    const std::uint32_t count = frame_count;
    return count >= limit ? 0 : limit - count;
}

// The configured run length, not reduced by elapsed time; endOfSequencetext subtracts that.
std::uint32_t ImageSequence::remainingSeconds() const {
    return static_cast<std::uint32_t>(endTimeMinutes->value * 60 + endTimeSeconds->value);
}

} // namespace app
