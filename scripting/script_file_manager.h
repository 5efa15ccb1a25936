#pragma once

// ScriptFileManager, the process's scripts folder with its list of scripts and the thread that
// watches it for changed files.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "scripting/script_manager.h"

namespace app {

// The entries of the folder (not recursive) whose extension, in lower case, is ".lua", in the
// order the folder is read. Throws std::filesystem::filesystem_error when it cannot be read.
std::vector<std::filesystem::directory_entry>
directory_script_files(const std::filesystem::path& folder);

// The scripts folder of the process: made on first use and filled with the example scripts,
// listed once, and watched by a thread that polls it every second and has every registered
// script manager rebuild the scripts whose files changed (also to an older time). Files added
// later are listed at the next start of the program; deleted files keep their items.
//
// Lock order: this manager's mutex, then a script manager's. The watcher holds the first for a
// whole pass.
class ScriptFileManager {
public:
    // Creates scriptsFolder when it does not exist (its parent must) and copies the ".lua"
    // files of examplesFolder into it; an existing folder, even an empty one, is left as it
    // is. Then lists it and starts the watcher. Filesystem errors propagate, except those of
    // copying the examples and of making the folder, which are logged (without the folder
    // there are no scripts until it appears).
    ScriptFileManager(std::filesystem::path scriptsFolder, std::filesystem::path examplesFolder);
    // Stops and joins the watcher, forgets the managers.
    ~ScriptFileManager();
    ScriptFileManager(const ScriptFileManager&) = delete;
    ScriptFileManager& operator=(const ScriptFileManager&) = delete;

    // Stops a running watcher, appends an item for every script file of the folder and starts
    // the watcher again.
    void reloadItems();
    void fileWatcherThread();

    const std::filesystem::path& scriptsFolder() const { return scriptsFolder_; }
    // A copy of the items, made under the mutex.
    std::vector<ScriptItem> items();

private:
    friend class ScriptManager;

    void stopWatcher();
    void watch();
    // One look at the folder; called under the mutex.
    void pass();

    std::filesystem::path scriptsFolder_;
    std::vector<ScriptItem> items_;
    std::vector<ScriptManager*> managers_; // not owned
    std::thread watcher_;
    std::atomic<bool> running_{false};
    std::mutex mutex_; // guards items_ and managers_; held by the watcher for a whole pass
    // Wakes the watcher's sleep between passes when it is stopped.
    std::mutex sleepMutex_;
    std::condition_variable wake_;
};

// The one script-file manager of the process, made on the first call for
// <data folder>/scripts with the examples of the resource folder. A failed construction
// throws, and the next call tries again.
ScriptFileManager& getScriptFileManager();

} // namespace app
