// The appearance dock: one row per drawing setting every workspace shares (overlay and scale
// bar, line and vertex sizes, annotation colours and font size, the measurands shown).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Measure {
class Workspace;
}

namespace app {

class IPropertyView;
class IPropertyViewColorParameter;
class IPropertyViewRangeParameter;
class IPropertyViewSwitchParamater;

// Each edit is stored in the process-wide appearance settings at once; line width and vertex
// size also refresh every workspace's objects, the annotation settings mark every workspace's
// labels for restyling. GUI thread only.
class AppearanceDock {
public:
    // Every workspace of the plug-in (empty pointers are skipped).
    using WorkspacesSource = std::function<std::vector<std::shared_ptr<Measure::Workspace>>()>;
    // A new property dock with that title, owned by the main window; none without a window.
    using ViewFactory = std::function<IPropertyView*(const std::wstring&)>;

    AppearanceDock(WorkspacesSource workspaces, ViewFactory createView);
    AppearanceDock(const AppearanceDock&) = delete;
    AppearanceDock& operator=(const AppearanceDock&) = delete;

    // Opens the dock with its rows, or raises the open one.
    void open();

    // The open dock (belongs to the main window); none while closed.
    IPropertyView* view = nullptr;
    // The rows of the open dock, in the order they were added.
    std::vector<std::shared_ptr<IPropertyViewSwitchParamater>> switches;
    std::vector<std::shared_ptr<IPropertyViewRangeParameter>> ranges;
    std::vector<std::shared_ptr<IPropertyViewColorParameter>> colors;

private:
    WorkspacesSource workspaces_;
    ViewFactory createView_;
};

} // namespace app
