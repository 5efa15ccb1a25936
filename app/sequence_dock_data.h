#pragma once

// Turning a device's image sequence into the records the sequence docks show, and back.

#include <string>

#include "app/image_sequence.h"
#include "app_core/sequence_view_data.h"

namespace app {

// The records the sequence docks exchange with the main view controller, made from and turned
// back into a device's image sequence.

// Field by field, in both directions; the values are not checked here (the sequence clamps
// them when they are stored).
SequenceViewData toSequenceViewData(const ImageSequenceSettings& settings);
ImageSequenceSettings toImageSequenceSettings(const SequenceViewData& data);

// What the sequence-timer dock shows of the sequence: the next file's name (empty while the
// settings give no valid file name) and the end text, of the active run or else of a run the
// Start button would begin; the interval in seconds and the seconds to the next image rounded
// to the nearest second (0 while none is due or overdue).
SequenceTimerData toSequenceTimerData(const ImageSequence& sequence);

// The question asked before a sequence may overwrite files: the folder and one of its files.
std::wstring sequenceOverwriteQuestion(const std::string& directory, const std::string& file);

} // namespace app
