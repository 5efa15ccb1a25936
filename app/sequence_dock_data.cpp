// The records of the sequence docks made from the image sequence and back, and the overwrite
// question's text.

#include "app/sequence_dock_data.h"

#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "helper/text.h"

namespace app {

namespace {

// Both records have the same fields in the same order.
template <class To, class From>
To copy_fields(const From& s) {
    return {s.targetDirectory,  s.filenamePrefix,   s.indexEnabled,          s.index,
            s.timestampEnabled, s.timestampFormat,  s.imageFiletype,         s.jpgQuality,
            s.hotkey,           s.intervallMinutes, s.intervallSeconds,      s.endAfterTimeEnabled,
            s.endTimeMinutes,   s.endTimeSeconds,   s.endAfterFramesEnabled, s.endFrames};
}

} // namespace

SequenceViewData toSequenceViewData(const ImageSequenceSettings& settings) {
    return copy_fields<SequenceViewData>(settings);
}

ImageSequenceSettings toImageSequenceSettings(const SequenceViewData& data) {
    return copy_fields<ImageSequenceSettings>(data);
}

SequenceTimerData toSequenceTimerData(const ImageSequence& sequence) {
    SequenceTimerData data;
    try {
        const std::filesystem::path next = sequence.upcomingFilename();
        data.nextFile = helper::utf8_to_wstring(next.filename().string());
    } catch (const std::invalid_argument&) {
        // A prefix that is no file name: no file would be written, so none is shown.
    }
    data.endOfSequence = sequence.upcomingEndText();
    const int interval = sequence.intervallSeconds();
    data.interval = interval > 0 ? static_cast<std::uint32_t>(interval) : 0;
    const std::int64_t to_next = sequence.sequenceTimeToNextImage();
    data.timeToNext = to_next > 0 ? static_cast<std::uint32_t>((to_next + 500) / 1000) : 0;
    return data;
}

std::wstring sequenceOverwriteQuestion(const std::string& directory, const std::string& file) {
    return helper::utf8_to_wstring(
        fmt::format("There are files in the directory {}\\, e.g. {}, that may be overwritten "
                    "while saving the image sequence. Continue?",
                    directory, file));
}

} // namespace app
