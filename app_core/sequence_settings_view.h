#pragma once

// ISequenceSettingsView, the image-sequence settings dock as the main view controller drives it.

#include <string>

#include "app_core/event.h"
#include "app_core/sequence_view_data.h"

namespace app {

// The sequence settings dock as the main view controller drives it. The dock keeps its own copy
// of the record; every accepted edit updates it and reports a copy of the whole record.
class ISequenceSettingsView : public IViewBase {
public:
    // The dock's current record.
    SequenceViewData data;
    // The unique name of the device whose settings the dock shows.
    std::wstring deviceName;
    // After every accepted edit; each handler gets its own copy of the record.
    Event<SequenceViewData> onDataChanged;
    Event<> onClose;

    // Enables or disables every row; the page headers stay usable.
    virtual void setEnabled(bool enabled) = 0;
    // Replaces the record and shows it without firing events.
    virtual void updateData(SequenceViewData record) = 0;
};

} // namespace app
