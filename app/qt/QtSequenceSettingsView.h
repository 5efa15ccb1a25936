#pragma once

// The sequence settings dock (target folder, file name, file type, hot key, interval, end) and
// the check of a file name's first part.

#include <string>
#include <vector>

#include <QDockWidget>

#include "app_core/sequence_settings_view.h"

namespace app::QtView {

class BoolParamater;
class FilenameParameter;
class InfoParameter;
class IntParameter;
class ListParameter;
class PropertyGrid;
class QtAccordion;
class StringParameter;

// Whether the text can be the first part of a sequence image's file name: not empty, not "." or
// "..", no "/", "\" or NUL, and at most 255 bytes in UTF-8. A check of the text alone; no file
// is touched.
bool isFilenameValid(const std::wstring& name);

// The sequence settings dock: target folder, file name, file type, hot key, interval and end
// conditions of the selected device's image sequence, on five pages.
class QtSequenceSettingsView : public QDockWidget, public ISequenceSettingsView {
public:
    static const std::vector<std::wstring> hotKeys_;         // "Space", "Enter"
    static const std::vector<std::wstring> imageTypeValues_; // "PNG", "BMP", "JPG", "TGA"
    static const std::vector<std::wstring> timestampValues_; // "HH_MM_SS", "DD_MM_YY_HH_MM_SS"

    QtSequenceSettingsView(const SequenceViewData& record, QWidget* parent);

    // The current record (QWidget has a member of that name too).
    using ISequenceSettingsView::data;
    ~QtSequenceSettingsView() override;

    // Enables or disables the five grids; the page headers stay usable.
    void setEnabled(bool enabled) override;
    void updateData(SequenceViewData record) override;

    QtAccordion* accordion() const { return accordion_; }
    const std::vector<PropertyGrid*>& grids() const { return grids_; }
    FilenameParameter* targetDirectoryRow() const { return targetDirectory_; }
    StringParameter* prefixRow() const { return prefix_; }
    BoolParamater* indexEnabledRow() const { return indexEnabled_; }
    IntParameter* indexRow() const { return index_; }
    BoolParamater* timestampEnabledRow() const { return timestampEnabled_; }
    ListParameter* timestampRow() const { return timestamp_; }
    ListParameter* fileTypeRow() const { return fileType_; }
    IntParameter* jpgQualityRow() const { return jpgQuality_; }
    ListParameter* hotkeyRow() const { return hotkey_; }
    IntParameter* intervalMinutesRow() const { return intervalMinutes_; }
    IntParameter* intervalSecondsRow() const { return intervalSeconds_; }
    InfoParameter* infoRow() const { return info_; }
    BoolParamater* endAfterTimeRow() const { return endAfterTime_; }
    IntParameter* endMinutesRow() const { return endMinutes_; }
    IntParameter* endSecondsRow() const { return endSeconds_; }
    BoolParamater* endAfterFramesRow() const { return endAfterFrames_; }
    IntParameter* endFramesRow() const { return endFrames_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRows();
    // A user's edit: applies it (when not updating) and reports the whole record.
    template <typename Apply>
    void edit(Apply apply);
    void browse();
    void prefixEdited(const std::wstring& text);

    QtAccordion* accordion_;
    std::vector<PropertyGrid*> grids_;
    bool updating_ = false;

    FilenameParameter* targetDirectory_ = nullptr;
    StringParameter* prefix_ = nullptr;
    BoolParamater* indexEnabled_ = nullptr;
    IntParameter* index_ = nullptr;
    BoolParamater* timestampEnabled_ = nullptr;
    ListParameter* timestamp_ = nullptr;
    ListParameter* fileType_ = nullptr;
    IntParameter* jpgQuality_ = nullptr;
    ListParameter* hotkey_ = nullptr;
    IntParameter* intervalMinutes_ = nullptr;
    IntParameter* intervalSeconds_ = nullptr;
    InfoParameter* info_ = nullptr;
    BoolParamater* endAfterTime_ = nullptr;
    IntParameter* endMinutes_ = nullptr;
    IntParameter* endSeconds_ = nullptr;
    BoolParamater* endAfterFrames_ = nullptr;
    IntParameter* endFrames_ = nullptr;
};

} // namespace app::QtView
