// The open-device dialog: its list and buttons, refreshing the list, and what OK, a double-click
// and Cancel report.

#include "app/qt/QOpenDeviceView.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/qt/QtPixmaps.h"
#include "app_core/localization.h"

namespace app {

QOpenDeviceView::QOpenDeviceView(QWidget* parent, std::vector<std::wstring> device_names)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      names_(std::move(device_names)),
      buttonBox_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      list_(new QListWidget(this)) {
    connect(buttonBox_, &QDialogButtonBox::accepted, this, [this] { onAccept(); });
    connect(buttonBox_, &QDialogButtonBox::rejected, this, [this] { onReject(); });

    for (const std::wstring& name : names_) {
        list_->addItem(QString::fromStdWString(name));
    }
    // Preselects the first entry; with no names there is no current item, and OK then reports an
    // empty name.
    list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { onAccept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttonBox_);

    // From the resource folder (the program's data folder), not the working directory.
    setWindowIcon(QIcon(QtView::loadPixmap(L"favicon_32x32.png")));
    setModal(true);
    setWindowTitle(QString::fromStdWString(Localization::getString("OpenDeviceView/Title")));
    setMinimumWidth(320);
    setMaximumSize(640, 480);
}

void QOpenDeviceView::showDialog() {
    show();
}

std::wstring QOpenDeviceView::currentText() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->text().toStdWString() : std::wstring();
}

void QOpenDeviceView::onAccept() {
    selected_ = currentText();
    // The choice is reported before the dialog closes, while selected_ already holds it.
    onDeviceSelected(this, selected_);
    done(QDialog::Accepted);
}

void QOpenDeviceView::onReject() {
    done(QDialog::Rejected);
    // Cleared after done(), so selectedDevice() is empty after Cancel.
    selected_.clear();
}

void QOpenDeviceView::updateDevices(std::vector<std::wstring> device_names) {
    // An identical list leaves entries and selection untouched.
    if (device_names == names_) {
        return;
    }
    names_ = std::move(device_names);
    // selected_ takes the current text here, so selectedDevice() reports it even before OK; e.g. B
    // selected in A, B, C, then new names A, C, B re-select row 2, and a vanished name falls back
    // to row 0.
    selected_ = currentText();
    list_->clear();
    int row = 0;
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
        list_->addItem(QString::fromStdWString(names_[static_cast<std::size_t>(i)]));
        // With duplicate names the last matching row is selected.
        if (names_[static_cast<std::size_t>(i)] == selected_) {
            row = i;
        }
    }
    list_->setCurrentRow(row);
}

} // namespace app
