// The sequence timer dock: its rows and buttons, and the record it shows.

#include "app/qt/QtSequenceTimerView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtParameterRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "app/qt/QtSlotGuard.h"
#include "app_core/localization.h"

namespace app::QtView {

namespace {

// A button row without label, captioned with the key's text, that fires the event.
PushParameter* addButton(PropertyGrid* grid, const char* key, Event<>& event, IViewBase* self) {
    // The same localized text is used as the lookup caption and the button's text, while the label
    // is cleared.
    const std::wstring caption = Localization::getString(key);
    auto [label, button] = grid->addPushParameter(caption);
    label->setText(QString());
    button->setText(QString::fromStdWString(caption));
    // The event is captured by reference, so it must outlive the button; the events used here are
    // members of the dock that owns the rows. self is passed on as the sender.
    button->eventClicked += [&event, self](IViewBase*) { event(self); };
    return button;
}

} // namespace

QtSequenceTimerView::QtSequenceTimerView(SequenceTimerData record, QWidget* parent)
    : QDockWidget(QString::fromStdWString(Localization::getString("SequenceTimer/Title")), parent),
      accordion_(new QtAccordion(this)) {
    // data is a base member, so it is assigned in the body.
    data = std::move(record);
    // The dock seen as IViewBase, given to each button so its click reports this view as sender.
    IViewBase* self = this;

    QtAccordionPage* general = accordion_->addPage(L"General", true);
    QtAccordionPage* timer =
        accordion_->addPage(Localization::getString("SequenceTimer/PageTimer"), true);
    PropertyGrid* generalGrid = addPropertyGrid(general);
    PropertyGrid* timerGrid = addPropertyGrid(timer);

    // These initial texts show until the first updateData replaces all four rows.
    nextFile_ = generalGrid
                    ->addStringParameter(Localization::getString("SequenceTimer/NextSequenceFile"),
                                         L"image-1_12_11_2020_20_30_13.jpg")
                    .second;
    endOfSequence_ =
        generalGrid->addStringParameter(L"End of Sequence:", L"on user request").second;
    interval_ =
        timerGrid
            ->addStringParameter(Localization::getString("SequenceTimer/ParamInterval"), L"20 sec")
            .second;
    timeToNext_ =
        timerGrid
            ->addStringParameter(Localization::getString("SequenceTimer/ParamTimeToNext"), L"0 sec")
            .second;
    start_ = addButton(timerGrid, "SequenceTimer/Start", onStart, self);
    stop_ = addButton(timerGrid, "SequenceTimer/Stop", onStop, self);
    // Only start and settings are usable at first; setButtonsEnabled changes this later.
    stop_->setEnabled(false);
    settings_ = addButton(timerGrid, "SequenceTimer/Settings", onSettings, self);

    accordion_->expandItem(general);
    accordion_->expandItem(timer);
    setWidget(accordion_);
    setMinimumWidth(360);
    setMaximumSize(2160, 2160);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The unit is looked up once; seconds() appends it to every count.
    unit_ = Localization::getString("SequenceTimer/ShortcutSeconds");
}

QtSequenceTimerView::~QtSequenceTimerView() {
    // The rows go while the dock's members still exist.
    delete widget();
}

std::wstring QtSequenceTimerView::seconds(std::uint32_t count) const {
    // For example, a count of 20 yields "20 " followed by the localized unit.
    return std::to_wstring(count) + L" " + unit_;
}

void QtSequenceTimerView::updateData(SequenceTimerData record) {
    // Only the rows are written; data keeps the record given at construction.
    nextFile_->setText(record.nextFile);
    endOfSequence_->setText(record.endOfSequence);
    interval_->setText(seconds(record.interval));
    timeToNext_->setText(seconds(record.timeToNext));
}

void QtSequenceTimerView::setButtonsEnabled(bool start, bool stop, bool settings) {
    start_->setEnabled(start);
    stop_->setEnabled(stop);
    settings_->setEnabled(settings);
}

void QtSequenceTimerView::closeEvent(QCloseEvent* event) {
    // onClose runs under runGuarded, and the base close follows regardless.
    runGuarded("QtSequenceTimerView", [this] { onClose(this); });
    QDockWidget::closeEvent(event);
}

} // namespace app::QtView
