// The main window's settings docks: the fixed docks (properties, histogram, filter, sequence
// settings, sequence timer), the plug-ins' property docks, and their place in the left area.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/QtMainViewDocks.h"

class QDockWidget;
class QMainWindow;
class QObject;

namespace app {

class IHistogramSettingsView;
class IParameterView;
class IPropertyView;
class ISequenceSettingsView;
class ISequenceTimerView;

// Every dock goes to the window's left area, tabbed with the docks already there. A fixed dock is
// opened once and raised on later calls; its pointer is reset when it closes. The docks belong to
// the window (their Qt parent); the pointers here do not own them. GUI thread only.
class QtDockArea {
public:
    // `filter` watches every dock placed; `area_changed` runs after a dock was placed, since the
    // room left for the live views changed.
    QtDockArea(QMainWindow& window, QObject* filter, std::function<void()> area_changed);
    QtDockArea(const QtDockArea&) = delete;
    QtDockArea& operator=(const QtDockArea&) = delete;

    std::shared_ptr<IPropertyView> showPropertyView();
    void closePropertyView();
    std::shared_ptr<IHistogramSettingsView> showHistogramView();
    void closeHistogramView();
    std::shared_ptr<IParameterView> showFilterView();
    void closeFilterView();
    std::shared_ptr<ISequenceSettingsView> showSequenceSettingsView(SequenceViewData data);
    void closeSequenceSettingsView();
    std::shared_ptr<ISequenceTimerView> showSequenceTimerView(SequenceTimerData data);
    void closeSequenceTimerView();
    // A new plug-in dock on every call; it hides when closed and lives as long as the window.
    IPropertyView* showGenericPropertyView(const std::wstring& title);

    // Places a dock in the left area, tabbed with the docks already there.
    void add(QDockWidget* dock);
    // Forgets the dock; the dock itself is not touched.
    void remove(QDockWidget* dock);
    // The window closes: the fixed docks, then every other dock once, in the order of opening.
    void closeAll();
    // Lets go of every dock pointer (the window is being destroyed).
    void release();

    const std::vector<QDockWidget*>& docks() const { return genericDocks_; }

private:
    template <class Kind, class... Args>
    std::shared_ptr<typename Kind::Dock>
    add_generic_dock_view(std::shared_ptr<typename Kind::Dock>& slot, Args&&... args);
    template <class Dock>
    void closeFixedDock(std::shared_ptr<Dock>& slot);

    QMainWindow& window_;
    QObject* filter_;
    std::function<void()> areaChanged_;
    std::vector<QDockWidget*> genericDocks_;
    std::shared_ptr<QtView::HistogramDock::Dock> histogramDock_;
    std::shared_ptr<QtView::FilterDock::Dock> filterDock_;
    std::shared_ptr<QtView::SequenceSettingsDock::Dock> sequenceSettingsDock_;
    std::shared_ptr<QtView::SequenceTimerDock::Dock> sequenceTimerDock_;
    std::shared_ptr<QtView::PropertyDock::Dock> propertyDock_;
};

} // namespace app
