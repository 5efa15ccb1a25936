#pragma once

// ScriptManager, the Lua scripts of one device with their enabled flags, script objects and the
// state record every callback gets.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scripting/script_state.h"

namespace zorgx {
class Graphics;
}
namespace LuaContext {
class IAppInterface;
}

namespace app {

class LuaScript;
class ScriptFileManager;

// One script file as a script manager sees it. Copies share the script object.
struct ScriptItem {
    // <data folder>/scripts/<file name>
    std::filesystem::path path;
    // The file's modification time when it was listed or last rebuilt.
    std::filesystem::file_time_type lastWriteTime{};
    // Null until the script is first enabled; kept while it is disabled.
    std::shared_ptr<LuaScript> script;
    // What the script logged since it was last enabled: its rebuilds after a change of its file
    // keep logging into it.
    std::shared_ptr<ScriptErrorLog> errors;
    bool enabled = false;

    // The script's name: the file name without its last extension ("clock" for clock.lua).
    std::string stem() const { return path.stem().string(); }
};

// The Lua scripts of one device: which are enabled, their script objects and the device's
// ScriptState that every callback gets. The list of scripts is a copy of the script-file
// manager's, taken at construction; it never grows or shrinks. Names are the scripts' stems
// (UTF-8), matched exactly; the first matching item is used.
//
// Threads: the GUI thread enables, initialises and draws; a device's streaming thread draws
// into saved images and recorded frames; the script-file watcher rebuilds changed scripts. One
// mutex makes every call into a script of this manager exclusive. Lock order: the file
// manager's mutex, then this one.
class ScriptManager {
public:
    // Registers with the process-wide script-file manager, creating it on first use (its
    // failure propagates; no manager exists then).
    ScriptManager();
    explicit ScriptManager(ScriptFileManager& files);
    // Unregisters; scripts whose last owner this was are closed without a callback.
    ~ScriptManager();
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    std::vector<ScriptItem> items();
    bool getEnabled(const std::string& name);
    // Enabling makes a fresh script object from the file, with an empty record of what it
    // logged, and calls its "onLoad"; the values of the parameters it declares again are
    // carried over from the previous object, if any.
    // Disabling calls "onClose" and keeps the object. Repeating the current state does nothing.
    void setEnabled(const std::string& name, bool enabled);
    // "onInitialize" of the named script's object, enabled or not.
    void initialize(const std::string& name);
    // "onRender" of every enabled script, in item order.
    void onRender(zorgx::Graphics* graphics);
    // Watcher thread: rebuilds the enabled item of that file, keeping equal parameters' values
    // and the record of what the script logged, then calls the reload callback with the item's
    // name.
    void reloadScriptItem(const std::filesystem::directory_entry& entry);
    // The JSON text of the named script's parameters; "" without item or script object.
    std::string serialize(const std::string& name);
    // An empty text, a missing item or a missing script object changes nothing.
    void deserialize(const std::string& name, const std::string& text);
    // Writes folder / (prefix + "_overlay_" + stem + ".json") for every item with a script
    // object, in item order; the first failing write ends it with its exception.
    void save(const std::filesystem::path& folder, const std::string& prefix);

    // The script object of the named item; empty when there is none.
    std::shared_ptr<LuaScript> getScript(const std::string& name);
    // Called on the watcher thread, under this manager's mutex, after a rebuild; it must only
    // hand work on, never call back into the manager.
    void setReloadCallback(std::function<void(const std::wstring&)> callback);
    // The application interface of the device's ScriptState (not owned).
    void setAppInterface(LuaContext::IAppInterface* appInterface);
    // Runs the work under the mutex, so that nothing the scripts read changes while one runs.
    void runLocked(const std::function<void()>& work);

private:
    // The first item of that name; null when none. Called under the mutex.
    ScriptItem* find(const std::string& name);
    // A new script object for the item, logging into the item's record, "onLoad" called and
    // the old object's parameter values carried over. Called under the mutex.
    void rebuild(ScriptItem& item);

    friend class ScriptFileManager;

    ScriptFileManager& files_;
    ScriptState state_;
    std::vector<ScriptItem> items_;
    bool active_ = false;
    std::mutex mutex_; // guards state_, items_, active_, reloadCallback_ and the Lua states
    std::function<void(const std::wstring&)> reloadCallback_;
};

} // namespace app
