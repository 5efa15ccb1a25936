// The main window's status bar: device, video format, frame rates, the inspected pixel and one
// label per status parameter.
#include <cstdio>
#include <iomanip>
#include <sstream>

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "app/qt/QtStatusLine.h"
#include "app_core/main_view.h"
#include "helper/parameter_container.h"

namespace app {

namespace {

// Fixed notation with two decimals, so 29.5 gives "29.50" and 30 gives "30.00".
std::wstring fixed2(float value) {
    std::wostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

// snprintf cuts output longer than 63 bytes and always terminates the buffer, so a long value is
// shown truncated; the bytes are read as UTF-8.
QString printf_text(const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return QString::fromUtf8(buffer);
}

} // namespace

// The status bar gets the window as its parent, and each label gets the bar as its parent once it
// is added, so this class frees none of them.
QtStatusLine::QtStatusLine(QMainWindow& window) {
    statusBar_ = new QStatusBar(&window);
    statusBar_->setSizeGripEnabled(false);
    window.setStatusBar(statusBar_);

    statusLabel1_ = new QLabel();
    statusLabel1_->setStyleSheet(QStringLiteral("QLabel {padding-left: 0px;}"));
    statusLabel2_ = new QLabel();
    statusLabel3_ = new QLabel();
    statusLabel4_ = new QLabel();
    // The colour and position texts are placeholders until the first updateDeviceInfo; the fixed
    // width of 175 keeps the bar from shifting as the digit counts change.
    statusLabel5_ = new QLabel(QStringLiteral("R = (64, 64,64)"));
    statusLabel5_->setFixedWidth(175);
    statusLabel5_->setStyleSheet(QStringLiteral("QLabel { text-align: right;}"));
    statusLabel6_ = new QLabel(QStringLiteral("xy = (102,236)"));

    // addWidget places labels from left to right. Permanent widgets sit at the right end, position
    // first and colour last, and temporary status messages do not hide them.
    statusBar_->addWidget(statusLabel1_, 0);
    statusBar_->addWidget(statusLabel2_, 0);
    statusBar_->addWidget(statusLabel3_, 0);
    statusBar_->addWidget(statusLabel4_, 0);
    statusBar_->addPermanentWidget(statusLabel6_, 0);
    statusBar_->addPermanentWidget(statusLabel5_, 0);
}

void QtStatusLine::updateDeviceInfo(const MainViewDeviceInfo& info) {
    if (info.deviceName.empty()) {
        for (QLabel* label :
             {statusLabel1_, statusLabel2_, statusLabel3_, statusLabel6_, statusLabel5_}) {
            label->setText(QString());
        }
        return;
    }
    statusLabel1_->setText(QString::fromStdWString(info.deviceName));
    statusLabel2_->setText(QString::fromStdWString(info.videoFormat));
    // For a measured rate of 29.5 and a set rate of 30, the label reads "29.50/30.00 FPS".
    statusLabel3_->setText(QString::fromStdWString(fixed2(info.measuredFramerate) + L"/" +
                                                   fixed2(info.framerate) + L" FPS"));
    statusLabel6_->setText(printf_text(" X,Y = (%d,%d)", info.x, info.y));
    // The channels are cast to int so that they match the %d conversions in the variadic call.
    statusLabel5_->setText(printf_text(" RGB = (%d,%d,%d)", static_cast<int>(info.r),
                                       static_cast<int>(info.g), static_cast<int>(info.b)));
}

void QtStatusLine::updateStatusInfo(helper::ParameterContainer& parameters) {
    const auto& list = parameters.parameterList;
    // Labels are matched to parameters by index. A list with the same count but other parameters
    // reuses the labels and overwrites their texts.
    if (parameterLabels_.size() != list.size()) {
        for (QWidget* label : parameterLabels_) {
            // Each old label is taken out of the bar before it is deleted.
            statusBar_->removeWidget(label);
            delete label;
        }
        parameterLabels_.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto* label = new QLabel();
            statusBar_->addWidget(label, 0);
            parameterLabels_.push_back(label);
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const helper::Parameter& parameter = *list[i];
        auto* label = static_cast<QLabel*>(parameterLabels_[i]);
        QString value;
        bool shown = true;
        switch (parameter.type) {
        case helper::Parametertype::Int:
            // The dynamic_cast checks that the object really is the class its type tag names. On a
            // mismatch, or on an unknown type, the label keeps its previous text.
            if (auto* p = dynamic_cast<const helper::IntParameter*>(&parameter)) {
                value = printf_text("%d", p->value.load());
            } else {
                shown = false;
            }
            break;
        case helper::Parametertype::Float:
            if (auto* p = dynamic_cast<const helper::floatParameter*>(&parameter)) {
                // %f prints six decimals, so 1.5 shows as "1.500000".
                value = printf_text("%f", static_cast<double>(p->value));
            } else {
                shown = false;
            }
            break;
        case helper::Parametertype::Bool:
            if (auto* p = dynamic_cast<const helper::boolParameter*>(&parameter)) {
                value = p->value ? QStringLiteral("1") : QStringLiteral("0");
            } else {
                shown = false;
            }
            break;
        case helper::Parametertype::String:
            if (auto* p = dynamic_cast<const helper::stringParameter*>(&parameter)) {
                value = QString::fromStdWString(p->value);
            } else {
                shown = false;
            }
            break;
        default:
            shown = false;
            break;
        }
        if (shown) {
            label->setText(QString::fromStdWString(parameter.name) + QStringLiteral(": ") + value);
        }
    }
}

} // namespace app
