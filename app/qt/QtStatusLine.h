// The main window's status line: device, video format, frame rates, the inspected pixel and one
// label per status parameter.
#pragma once

#include <vector>

class QLabel;
class QMainWindow;
class QStatusBar;
class QWidget;

namespace helper {
class ParameterContainer;
}

namespace app {

struct MainViewDeviceInfo;

// Builds the window's status bar with its fixed labels and fills them; the labels belong to the
// status bar, the status bar to the window. GUI thread only.
class QtStatusLine {
public:
    explicit QtStatusLine(QMainWindow& window);
    QtStatusLine(const QtStatusLine&) = delete;
    QtStatusLine& operator=(const QtStatusLine&) = delete;

    // An empty device name clears the device, format, rate, position and colour labels.
    void updateDeviceInfo(const MainViewDeviceInfo& info);
    // One label per parameter, "name: value"; the labels are rebuilt only when the number of
    // parameters changes.
    void updateStatusInfo(helper::ParameterContainer& parameters);

    QStatusBar* statusBar() const { return statusBar_; }
    QLabel* deviceLabel() const { return statusLabel1_; }
    QLabel* formatLabel() const { return statusLabel2_; }
    QLabel* framerateLabel() const { return statusLabel3_; }
    QLabel* colorLabel() const { return statusLabel5_; }
    QLabel* positionLabel() const { return statusLabel6_; }
    const std::vector<QWidget*>& parameterLabels() const { return parameterLabels_; }

private:
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLabel1_ = nullptr;
    QLabel* statusLabel2_ = nullptr;
    QLabel* statusLabel3_ = nullptr;
    QLabel* statusLabel4_ = nullptr;
    QLabel* statusLabel5_ = nullptr;
    QLabel* statusLabel6_ = nullptr;
    std::vector<QWidget*> parameterLabels_;
};

} // namespace app
