#pragma once

// ISequenceTimerView, the dock that shows what the running image sequence does next.

#include "app_core/event.h"
#include "app_core/sequence_view_data.h"

namespace app {

// The sequence timer dock: what the running sequence does next, and Start, Stop and Settings.
class ISequenceTimerView : public IViewBase {
public:
    // The record the dock was made with.
    SequenceTimerData data;
    Event<> onClose;
    Event<> onStart;
    Event<> onStop;
    Event<> onSettings;

    virtual void updateData(SequenceTimerData record) = 0;
    // Start, Stop and Settings, in that order.
    virtual void setButtonsEnabled(bool start, bool stop, bool settings) = 0;
};

} // namespace app
