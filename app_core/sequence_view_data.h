#pragma once

// The records the image-sequence docks show: the sequence settings and the timer's state.

#include <cstdint>
#include <string>

namespace app {

// The image-sequence settings as the sequence-settings dock shows and returns them: the fields
// of app::ImageSequenceSettings, in the same order and of the same types.
struct SequenceViewData {
    std::wstring targetDirectory;
    std::wstring filenamePrefix;
    bool indexEnabled = false;
    int index = 0;
    bool timestampEnabled = false;
    std::wstring timestampFormat;
    std::wstring imageFiletype;
    int jpgQuality = 0;
    std::wstring hotkey;
    int intervallMinutes = 0;
    int intervallSeconds = 0;
    bool endAfterTimeEnabled = false;
    int endTimeMinutes = 0;
    int endTimeSeconds = 0;
    bool endAfterFramesEnabled = false;
    int endFrames = 0;
};

// What the sequence-timer dock shows. An empty record has empty texts and both numbers 0.
struct SequenceTimerData {
    std::wstring nextFile;        // file name of the next sequence image
    std::wstring endOfSequence;   // when the running sequence ends
    std::uint32_t interval = 0;   // seconds between images
    std::uint32_t timeToNext = 0; // seconds until the next image; 0 when none runs
};

} // namespace app
