#pragma once

// The open-device dialog, in which the user picks one of the device names offered.

#include <string>
#include <vector>

#include <QDialog>

#include "app_core/open_device_view.h"

class QDialogButtonBox;
class QListWidget;

namespace app {

// The modal dialog in which the user picks a device name. OK or a double-click reports the
// current entry through onDeviceSelected; Cancel, Escape and the close button report nothing.
class QOpenDeviceView : public QDialog, public IOpenDeviceView {
public:
    QOpenDeviceView(QWidget* parent, std::vector<std::wstring> device_names);

    void showDialog() override;
    std::wstring selectedDevice() override { return selected_; }
    void updateDevices(std::vector<std::wstring> device_names) override;

    QListWidget* list() const { return list_; }
    QDialogButtonBox* buttons() const { return buttonBox_; }

private:
    void onAccept();
    void onReject();
    std::wstring currentText() const;

    std::wstring selected_;
    std::vector<std::wstring> names_;
    QDialogButtonBox* buttonBox_;
    QListWidget* list_;
};

} // namespace app
