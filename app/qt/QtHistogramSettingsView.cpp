// The histogram dock: its two pages, the channel choices for colour and grey formats, and the
// redraw of the histogram picture.

#include "app/qt/QtHistogramSettingsView.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "app/qt/QtSlotGuard.h"
#include "app_core/localization.h"
#include "zorgx/graphics.h"

namespace app::QtView {

namespace {

// Builds a dock with an accordion of two pages. The Settings page holds a property grid with three
// rows, and the Display page holds a picture box whose painting is delegated to the controller
// through onDrawHistogram. Changes made in the rows reach the controller only when updating_ is
// clear. updateUi and updateData set that flag around their own changes, so what they set is not
// echoed back. updateUi switches the channel row between the colour list and a lone Grayscale
// entry and keeps the colour choice in colourChoice_. updateInternal sizes the picture, and runs
// on dock resizes, grid height changes and Settings expand or collapse.
const std::wstring grayscale = L"Grayscale";
// This is the lowest height updateInternal gives the picture frame, however little room the dock
// leaves.
constexpr int minimum_picture_height = 192;

bool contains(const std::vector<std::wstring>& entries, const std::wstring& text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

} // namespace

const std::vector<std::wstring> QtHistogramSettingsView::colourChannels = {L"RGB", L"R", L"G", L"B",
                                                                           L"Grayscale"};

QtHistogramSettingsView::QtHistogramSettingsView(QWidget* parent)
    : QDockWidget(QString::fromStdWString(Localization::getString("Histogram/Title")), parent),
      accordion_(new QtAccordion(this)) {
    // The handlers ignore the sending row and report the dock, as its IViewBase interface, to the
    // controller.
    IViewBase* self = this;
    settingsPage_ = accordion_->addPage(L"Settings", true);
    displayPage_ = accordion_->addPage(L"Display", true);

    grid_ = new PropertyGrid(settingsPage_->contentFrame());
    grid_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::MinimumExpanding);
    settingsPage_->content()->addWidget(grid_);
    // The grid may settle on its height only after the dock's first layout (larger text wraps
    // or grows its rows): the picture's height is recomputed whenever the grid's changes.
    grid_->installEventFilter(this);
    showZeros_ =
        grid_->addBoolParameter(Localization::getString("Histogram/ShowZeros"), false).second;
    displayMode_ = grid_
                       ->addListParameter(Localization::getString("Histogram/DisplayMode"),
                                          {L"Linear", L"Logarithmic"}, L"Logarithmic")
                       .second;
    channels_ = grid_
                    ->addListParameter(Localization::getString("Histogram/Channels"),
                                       colourChannels, L"RGB")
                    .second;

    // Each handler drops events raised while updating_ is set, which is during updateUi and
    // updateData.
    showZeros_->eventValueChanged += [this, self](IViewBase*, bool state) {
        if (!updating_) {
            onShowZerosChanged(self, state);
        }
    };
    displayMode_->eventValueChanged += [this, self](IViewBase*, std::wstring mode) {
        if (!updating_) {
            onDisplayModeChanged(self, mode);
        }
    };
    channels_->eventValueChanged += [this, self](IViewBase*, std::wstring channel) {
        if (updating_) {
            return;
        }
        // A channel is remembered only while the colour list is offered. Picking Grayscale from
        // the mono list leaves the colour choice intact.
        if (colourFormat_) {
            colourChoice_ = channel;
        }
        onChannelsChanged(self, channel);
    };
    // Opening or closing the Settings page changes how much height the grid takes from the
    // picture.
    settingsPage_->button()->eventExpanded += [this](IViewBase*) { updateInternal(); };
    settingsPage_->button()->eventCollapsed += [this](IViewBase*) { updateInternal(); };

    frame_ = new QFrame(displayPage_->contentFrame());
    frame_->setMinimumSize(365, 480);
    frame_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    pictureBox_ = new QtPictureBox(frame_);
    frameLayout->addWidget(pictureBox_);
    // The picture box calls this on every paint. redraw only schedules the paint that leads here.
    pictureBox_->paintCallback = [this](zorgx::Graphics* graphics) { draw(graphics); };
    displayPage_->content()->addWidget(frame_);

    accordion_->expandItem(settingsPage_);
    accordion_->expandItem(displayPage_);

    setWidget(accordion_);
    setMinimumWidth(365);
    setMaximumSize(2160, 2160);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// widget() is the accordion, and deleting it also deletes its pages, the grid, the rows and the
// picture box.
QtHistogramSettingsView::~QtHistogramSettingsView() {
    // The rows and the picture go while the dock's members still exist.
    delete widget();
}

void QtHistogramSettingsView::draw(zorgx::Graphics* graphics) {
    graphics->clear(zorgx::Color{45, 45, 48, 255});
    onDrawHistogram(this, graphics, pictureBox_->width(), pictureBox_->height());
}

void QtHistogramSettingsView::redraw() {
    // Using the box as the context object is what ties the queued call to the box's lifetime.
    QMetaObject::invokeMethod(
        pictureBox_, [box = pictureBox_] { box->update(); }, Qt::QueuedConnection);
}

void QtHistogramSettingsView::updateUi(bool colourFormat, bool colourAvailable) {
    // Repeated calls with the same state return early and leave the row's entries and selection
    // untouched.
    if (colourFormat == colourFormat_ && colourAvailable == colourAvailable_) {
        return;
    }
    colourFormat_ = colourFormat;
    colourAvailable_ = colourAvailable;
    // The forced "Grayscale" of a mono format is no choice of the user's: nothing is reported,
    // so the device's saved channel choice stays, and it is shown again when colour returns.
    updating_ = true;
    // Example: the user picked G, then a mono format shows only Grayscale. When colour returns,
    // the colour list comes back with G selected.
    if (colourFormat) {
        channels_->setValues(colourChannels);
        channels_->setValue(colourChoice_);
    } else {
        channels_->setValues({grayscale});
        channels_->setValue(grayscale);
    }
    updating_ = false;
}

void QtHistogramSettingsView::updateData(bool showZeros, const std::wstring& displayMode,
                                         const std::wstring& channels) {
    updating_ = true;
    showZeros_->setChecked(showZeros);
    displayMode_->setValue(displayMode);
    channels_->setValue(channels);
    // In mono mode, setValue above ignores a value such as R, since it is absent from the
    // single-entry list. It is still stored here and shown once colour returns.
    if (contains(colourChannels, channels)) {
        colourChoice_ = channels;
    }
    updating_ = false;
}

// Updates are disabled while the sizes change and re-enabled at the end.
void QtHistogramSettingsView::updateInternal() {
    setUpdatesEnabled(false);
    const int headers = 2 * settingsPage_->button()->height();
    // Example: a dock 800 high with 30-pixel headers gives 800 - 60 - 32 = 708. An open grid of
    // 200 leaves 508, and any result under 192 becomes 192.
    int h = height() - headers - 32;
    if (settingsPage_->isExpanded()) {
        h -= grid_->height();
    }
    h = std::max(h, minimum_picture_height);
    frame_->setFixedSize(width() - 4, h);
    frame_->setMinimumHeight(h);
    // Toggled twice so that the tree lays the page out again in its old state.
    displayPage_->setExpanded(!displayPage_->isExpanded());
    displayPage_->setExpanded(!displayPage_->isExpanded());
    // Every page re-lays itself out after the frame has taken its new fixed size.
    for (QtAccordionPage* page : accordion_->pages()) {
        page->updateLayout();
    }
    accordion_->update();
    setUpdatesEnabled(true);
}

void QtHistogramSettingsView::resizeEvent(QResizeEvent* event) {
    (void)event;
    runGuarded("QtHistogramSettingsView", [this] { updateInternal(); });
}

bool QtHistogramSettingsView::eventFilter(QObject* watched, QEvent* event) {
    // Only a change in the grid's height triggers the picture sizing. Width-only resizes of the
    // grid pass through.
    if (watched == grid_ && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().height() != grid_->height()) {
        runGuarded("QtHistogramSettingsView", [this] { updateInternal(); });
    }
    return QDockWidget::eventFilter(watched, event);
}

void QtHistogramSettingsView::closeEvent(QCloseEvent* event) {
    // The controller is told of the close before the base class handles the event.
    runGuarded("QtHistogramSettingsView", [this] { onClose(this); });
    QDockWidget::closeEvent(event);
}

} // namespace app::QtView
