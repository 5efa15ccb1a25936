// The measurement's file commands: Save Objects, Load Objects and Export CSV with their dialogs,
// the question before a file is replaced, the failure messages and the remembered folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app_core/application_context.h"
#include "measure/objects_file_load.h"
#include "measure/objects_file_save.h"

namespace Measure {
class Workspace;
}

namespace app {

class IMainView;

// Acts on the workspace `workspace` returns when a command runs (the selected device's; none
// makes every command a failure), and asks and reports through the window `window` returns
// (none: no question is asked and a file that exists is kept). The dialogs come from the
// application context.
class MeasureFileCommands {
public:
    using WorkspaceSource = std::function<std::shared_ptr<Measure::Workspace>()>;
    using WindowSource = std::function<std::shared_ptr<IMainView>()>;

    MeasureFileCommands(WorkspaceSource workspace, WindowSource window);

    void saveObjects();
    void loadObjects();
    void exportCsv();

private:
    // The key's text about a file a command failed on.
    static std::wstring failureText(const std::string& key, const std::wstring& path);
    // Tells the user that a file command failed: the key's text about the file, or a text.
    void reportFailure(const std::string& key, const std::wstring& path);
    void tell(const std::wstring& text);
    // Tells the user why an objects file was not loaded.
    void reportLoadFailure(const Measure::ObjectsFileLoad& load, const std::wstring& path);
    // Why the objects were not saved to the file; empty when they were.
    static std::wstring saveFailure(const Measure::ObjectsFileSave& saved,
                                    const std::wstring& path);
    // Save and Export CSV: the save dialog in the remembered folder, the question before an
    // existing file is replaced, the writing (which gives the text that tells why it failed,
    // empty when it did not), and the folder remembered.
    void writeFile(const std::wstring& caption, const std::wstring& filterSet,
                   const application::FileFilters& filters,
                   const std::function<std::wstring(const std::wstring&)>& write);

    WorkspaceSource workspace_;
    WindowSource window_;
};

} // namespace app
