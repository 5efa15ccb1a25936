// The sequence settings dock: its five pages of rows, the file-name check, and each edit taken
// into the dock's record and reported.

#include "app/qt/QtSequenceSettingsView.h"

#include <algorithm>
#include <stdexcept>

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtParameterRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "app/qt/QtSlotGuard.h"
#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "helper/text.h"

namespace app::QtView {

namespace {

// The limit is in UTF-8 bytes, not characters: a name of 100 characters that each take 3 bytes in
// UTF-8 is 300 bytes and fails, while 255 plain ASCII characters pass.
constexpr std::size_t max_file_name_bytes = 255;

// Border for the prefix row once an edit is accepted; invalidPrefixStyle below is the border while
// the typed prefix is rejected.
const QString validPrefixStyle = QStringLiteral("border: 1px solid #3f3f46;");
const QString invalidPrefixStyle = QStringLiteral("border: 1px solid #ff0000;");

// The row's label is made from the key, then emptied, so that only the editor shows.
template <typename Pair>
auto withoutLabel(Pair pair) {
    // The pair is taken by value, so only the editor half is returned and stored by the caller.
    pair.first->setText(QString());
    return pair.second;
}

// The text when it is an entry of the table; else the error.
const std::wstring& entryOf(const std::vector<std::wstring>& table, const std::wstring& value,
                            const char* error) {
    // On a miss the throw leaves edit() before onDataChanged runs, so the record field keeps its
    // old value and no change is reported. On a hit the returned reference is the caller's own
    // argument, which lives until the assignment completes.
    if (std::find(table.begin(), table.end(), value) == table.end()) {
        throw std::runtime_error(error);
    }
    return value;
}

} // namespace

bool isFilenameValid(const std::wstring& name) {
    // The cheap structural check runs first, so the UTF-8 conversion only happens for names that
    // already have the right shape.
    if (!helper::is_plain_file_name(name)) {
        return false;
    }
    // A conversion failure counts as an invalid name instead of escaping to the caller.
    try {
        return helper::wstring_to_utf8(name).size() <= max_file_name_bytes;
    } catch (const std::exception&) {
        return false; // not Unicode
    }
}

const std::vector<std::wstring> QtSequenceSettingsView::hotKeys_ = {L"Space", L"Enter"};
const std::vector<std::wstring> QtSequenceSettingsView::imageTypeValues_ = {L"PNG", L"BMP", L"JPG",
                                                                            L"TGA"};
const std::vector<std::wstring> QtSequenceSettingsView::timestampValues_ = {L"HH_MM_SS",
                                                                            L"DD_MM_YY_HH_MM_SS"};

// data belongs to the ISequenceSettingsView base, so it is assigned in the body rather than in the
// initializer list.
QtSequenceSettingsView::QtSequenceSettingsView(const SequenceViewData& record, QWidget* parent)
    : QDockWidget(QString::fromStdWString(Localization::getString("SequenceSettings/Title")),
                  parent),
      accordion_(new QtAccordion(this)) {
    data = record;
    // One grid a page.
    for (const std::wstring& title :
         {Localization::getString("SequenceSettings/Page/FilenameAndtarget"),
          Localization::getString("SequenceSettings/Page/FileType"),
          Localization::getString("SequenceSettings/Page/Miscelaneous"),
          Localization::getString("SequenceSettings/Page/AutomatedSequenceIntervall"),
          Localization::getString("SequenceSettings/Page/AutomaticallyEndSequence")}) {
        // The order of the titles fixes the grid indices 0 to 4 that buildRows uses: names, file
        // type, miscellaneous, interval, end.
        grids_.push_back(addPropertyGrid(accordion_->addPage(title, true)));
    }
    // The row pointers are null until this runs, so the enabling lines below must come after it.
    buildRows();

    // The dependent rows' enabled state is set once from the initial record, because the handlers
    // that keep it in step only run on user edits.
    jpgQuality_->setEnabled(data.imageFiletype == L"JPG");
    endMinutes_->setEnabled(data.endAfterTimeEnabled);
    endSeconds_->setEnabled(data.endAfterTimeEnabled);
    endFrames_->setEnabled(data.endAfterFramesEnabled);

    // Only the first page is expanded; addPage's flag leaves the others as it creates them.
    accordion_->expandItem(accordion_->pages().front());
    setWidget(accordion_);
    setMinimumWidth(365);
    setMaximumSize(1000, 1000);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// The accordion and its rows are owned by the dock as its widget.
QtSequenceSettingsView::~QtSequenceSettingsView() {
    // The rows go while the dock's members still exist.
    delete widget();
}

void QtSequenceSettingsView::buildRows() {
    // Index 0 is the file-name page built first in the constructor.
    PropertyGrid* names = grids_[0];
    targetDirectory_ = names
                           ->addFilenameParameter(
                               Localization::getString("SequenceSettings/Param/TargetDirectory"),
                               data.targetDirectory)
                           .second;
    prefix_ =
        names
            ->addStringParameter(Localization::getString("SequenceSettings/Param/PrefixFilename"),
                                 data.filenamePrefix)
            .second;
    // The prefix is the only string row here that the user types into.
    prefix_->setReadOnly(false);
    indexEnabled_ =
        names
            ->addBoolParameter(Localization::getString("SequenceSettings/Param/IndexEnabled"),
                               data.indexEnabled)
            .second;
    // The index editor allows 0 to 1000, and its label is emptied so it sits under the "index
    // enabled" checkbox.
    index_ = withoutLabel(names->addIntParamater(
        Localization::getString("SequenceSettings/Param/Index"), 0, 1000, data.index));
    timestampEnabled_ =
        names
            ->addBoolParameter(Localization::getString("SequenceSettings/Param/TimeStampEnabled"),
                               data.timestampEnabled)
            .second;
    // The timestamp format list is limited to timestampValues_, so its handler's entryOf check
    // passes for entries chosen here.
    timestamp_ = withoutLabel(
        names->addListParameter(Localization::getString("SequenceSettings/Param/TimeStamp"),
                                timestampValues_, data.timestampFormat));

    PropertyGrid* type = grids_[1];
    fileType_ =
        type->addListParameter(Localization::getString("SequenceSettings/Param/ImageFileType"),
                               imageTypeValues_, data.imageFiletype)
            .second;
    // Quality range 0 to 100; the row starts enabled only for JPG (set in the constructor).
    jpgQuality_ =
        type->addIntParamater(Localization::getString("SequenceSettings/Param/JpegQuality"), 0, 100,
                              data.jpgQuality)
            .second;

    hotkey_ = grids_[2]
                  ->addListParameter(Localization::getString("SequenceSettings/Param/HotKey"),
                                     hotKeys_, data.hotkey)
                  .second;

    PropertyGrid* interval = grids_[3];
    intervalMinutes_ =
        interval
            ->addIntParamater(Localization::getString("SequenceSettings/Param/Minutes"), 0, 60,
                              data.intervallMinutes)
            .second;
    intervalSeconds_ =
        interval
            ->addIntParamater(Localization::getString("SequenceSettings/Param/Seconds"), 0, 60,
                              data.intervallSeconds)
            .second;
    // Fixed explanatory text with no handler; it never changes after construction.
    info_ = withoutLabel(
        interval->addInfoParameter(Localization::getString("SequenceSettings/Param/Info"),
                                   Localization::getString("SequenceSettings/Param/InfoValue")));

    PropertyGrid* end = grids_[4];
    endAfterTime_ =
        end->addBoolParameter(Localization::getString("SequenceSettings/Param/EndAfterTime"),
                              data.endAfterTimeEnabled)
            .second;
    endMinutes_ = end->addIntParamater(Localization::getString("SequenceSettings/Param/Minutes"), 0,
                                       60, data.endTimeMinutes)
                      .second;
    endSeconds_ = end->addIntParamater(Localization::getString("SequenceSettings/Param/Seconds"), 0,
                                       60, data.endTimeSeconds)
                      .second;
    endAfterFrames_ =
        end->addBoolParameter(Localization::getString("SequenceSettings/Param/EndAfterFrames"),
                              data.endAfterFramesEnabled)
            .second;
    endFrames_ = end->addIntParamater(Localization::getString("SequenceSettings/Param/Frames"), 0,
                                      1000, data.endFrames)
                     .second;

    // Handlers are attached only after every row exists, because several of them touch sibling
    // rows (for example the index checkbox enables index_).
    targetDirectory_->eventBrowse += [this](IViewBase*) { browse(); };
    // The prefix does not go through edit() because it has to be validated before it is stored.
    prefix_->eventValueChanged += [this](IViewBase*, std::wstring t) { prefixEdited(t); };
    indexEnabled_->eventValueChanged += [this](IViewBase*, bool on) {
        // Each edit lambda captures the handler's arguments by reference; edit() runs it
        // synchronously, so they are still alive.
        edit([&] {
            index_->setEnabled(on);
            data.indexEnabled = on;
        });
    };
    index_->eventValueChanged += [this](IViewBase*, int v) { edit([&] { data.index = v; }); };
    timestampEnabled_->eventValueChanged += [this](IViewBase*, bool on) {
        edit([&] {
            timestamp_->setEnabled(on);
            data.timestampEnabled = on;
        });
    };
    timestamp_->eventValueChanged += [this](IViewBase*, std::wstring v) {
        edit([&] {
            // A text outside timestampValues_ throws and leaves timestampFormat unchanged.
            data.timestampFormat = entryOf(timestampValues_, v, "Unknown Time Stamp value.");
        });
    };
    fileType_->eventValueChanged += [this](IViewBase*, std::wstring v) {
        edit([&] {
            data.imageFiletype = entryOf(imageTypeValues_, v, "Unknown Image File Type.");
            // Switching to any type other than JPG disables the quality row; its stored value is
            // kept.
            jpgQuality_->setEnabled(v == L"JPG");
        });
    };
    jpgQuality_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.jpgQuality = std::clamp(v, 0, 100); }); };
    hotkey_->eventValueChanged += [this](IViewBase*, std::wstring v) {
        edit([&] { data.hotkey = entryOf(hotKeys_, v, "Unknown Hotkey."); });
    };
    intervalMinutes_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.intervallMinutes = std::clamp(v, 0, 60); }); };
    intervalSeconds_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.intervallSeconds = std::clamp(v, 0, 60); }); };
    endAfterTime_->eventValueChanged += [this](IViewBase*, bool on) {
        edit([&] {
            endMinutes_->setEnabled(on);
            endSeconds_->setEnabled(on);
            data.endAfterTimeEnabled = on;
        });
    };
    endMinutes_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.endTimeMinutes = std::clamp(v, 0, 60); }); };
    endSeconds_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.endTimeSeconds = std::clamp(v, 0, 60); }); };
    endAfterFrames_->eventValueChanged += [this](IViewBase*, bool on) {
        edit([&] {
            endFrames_->setEnabled(on);
            data.endAfterFramesEnabled = on;
        });
    };
    // Only a lower bound is applied: -3 becomes 0, while 1500 is stored as is.
    endFrames_->eventValueChanged +=
        [this](IViewBase*, int v) { edit([&] { data.endFrames = std::max(v, 0); }); };
}

template <typename Apply>
void QtSequenceSettingsView::edit(Apply apply) {
    // updating_ is set while updateData pushes values into the rows, so the change events those
    // setters raise are not applied again or reported back.
    if (updating_) {
        return;
    }
    // The change is applied before reporting, so listeners receive the whole record with the new
    // value already in it.
    apply();
    onDataChanged(this, data);
}

void QtSequenceSettingsView::prefixEdited(const std::wstring& prefix) {
    if (updating_) {
        return;
    }
    // A rejected prefix is neither stored nor reported. The record keeps the last valid prefix,
    // for example "a/b" leaves "a" in place, and the row keeps the invalid border until a valid
    // text arrives.
    if (!isFilenameValid(prefix)) {
        prefix_->setStyleSheet(invalidPrefixStyle);
        return;
    }
    data.filenamePrefix = prefix;
    onDataChanged(this, data);
    // The border is restored only after the report, so it shows the state the listeners were
    // given.
    prefix_->setStyleSheet(validPrefixStyle);
}

void QtSequenceSettingsView::browse() {
    std::wstring folder;
    // Without an application context the dialog is skipped entirely and the folder stays as it
    // was.
    const auto context = application::context();
    if (context && context->folderDialog(data.targetDirectory, folder)) {
        targetDirectory_->setFilename(folder);
        data.targetDirectory = folder;
    }
    // The record is reported even when the dialog is cancelled or unavailable; in that case it is
    // unchanged.
    onDataChanged(this, data);
}

void QtSequenceSettingsView::setEnabled(bool enabled) {
    // Only the grids change state; the accordion's page headers stay clickable, so pages can still
    // be expanded.
    for (PropertyGrid* grid : grids_) {
        grid->setEnabled(enabled);
    }
}

void QtSequenceSettingsView::updateData(SequenceViewData record) {
    // The record is replaced before the rows, so anything reading data during the setters already
    // sees the new values.
    data = std::move(record);
    updating_ = true;
    targetDirectory_->setFilename(data.targetDirectory);
    prefix_->setText(data.filenamePrefix);
    timestampEnabled_->setChecked(data.timestampEnabled);
    timestamp_->setValue(data.timestampFormat);
    indexEnabled_->setChecked(data.indexEnabled);
    index_->setValue(data.index);
    fileType_->setValue(data.imageFiletype);
    jpgQuality_->setValue(data.jpgQuality);
    hotkey_->setValue(data.hotkey);
    intervalMinutes_->setValue(data.intervallMinutes);
    intervalSeconds_->setValue(data.intervallSeconds);
    endAfterTime_->setChecked(data.endAfterTimeEnabled);
    endMinutes_->setValue(data.endTimeMinutes);
    endSeconds_->setValue(data.endTimeSeconds);
    endAfterFrames_->setChecked(data.endAfterFramesEnabled);
    endFrames_->setValue(data.endFrames);
    updating_ = false;
}

void QtSequenceSettingsView::closeEvent(QCloseEvent* event) {
    // onClose is run through runGuarded, and the base close still runs afterwards so the dock
    // actually closes.
    runGuarded("QtSequenceSettingsView", [this] { onClose(this); });
    QDockWidget::closeEvent(event);
}

} // namespace app::QtView
