#pragma once

// The sequence timer dock: the next file, the end, the interval, the time to the next image,
// and the Start, Stop and Settings buttons.

#include <string>

#include <QDockWidget>

#include "app_core/sequence_timer_view.h"

namespace app::QtView {

class PushParameter;
class QtAccordion;
class StringParameter;

// The sequence timer dock: the next file, the end of the sequence, the interval and the time to
// the next image, and the Start, Stop and Settings buttons.
class QtSequenceTimerView : public QDockWidget, public ISequenceTimerView {
public:
    QtSequenceTimerView(SequenceTimerData record, QWidget* parent);

    // The record the dock was made with (QWidget has a member of that name too).
    using ISequenceTimerView::data;
    ~QtSequenceTimerView() override;

    void updateData(SequenceTimerData record) override;
    void setButtonsEnabled(bool start, bool stop, bool settings) override;

    QtAccordion* accordion() const { return accordion_; }
    StringParameter* nextFileRow() const { return nextFile_; }
    StringParameter* endOfSequenceRow() const { return endOfSequence_; }
    StringParameter* intervalRow() const { return interval_; }
    StringParameter* timeToNextRow() const { return timeToNext_; }
    PushParameter* startButton() const { return start_; }
    PushParameter* stopButton() const { return stop_; }
    PushParameter* settingsButton() const { return settings_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::wstring seconds(std::uint32_t count) const;

    QtAccordion* accordion_;
    StringParameter* nextFile_;
    StringParameter* endOfSequence_;
    StringParameter* interval_;
    StringParameter* timeToNext_;
    PushParameter* start_;
    PushParameter* stop_;
    PushParameter* settings_;
    std::wstring unit_ = L"sec";
};

} // namespace app::QtView
