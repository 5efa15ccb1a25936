// ScriptManager: enabling, initialising, drawing, rebuilding, saving and restoring the scripts of
// one device under its lock.

#include "scripting/script_manager.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "helper/folders.h"
#include "helper/text.h"
#include "scripting/lua_script.h"
#include "scripting/script_error_log.h"
#include "scripting/script_file_manager.h"

namespace app {

ScriptManager::ScriptManager() : ScriptManager(getScriptFileManager()) {}

ScriptManager::ScriptManager(ScriptFileManager& files) : files_(files) {
    std::lock_guard filesLock(files_.mutex_);
    files_.managers_.push_back(this);
    for (const ScriptItem& listed : files_.items_) {
        ScriptItem item;
        item.path = listed.path;
        item.lastWriteTime = listed.lastWriteTime;
        items_.push_back(std::move(item));
    }
    active_ = true;
}

ScriptManager::~ScriptManager() {
    std::vector<ScriptItem> released;
    std::function<void(const std::wstring&)> callback;
    {
        // After this block the watcher no longer reaches the manager.
        std::lock_guard filesLock(files_.mutex_);
        std::lock_guard lock(mutex_);
        active_ = false;
        std::erase(files_.managers_, this);
        released.swap(items_);
        callback.swap(reloadCallback_);
    }
    // The scripts close their Lua states here, outside both locks, without any callback.
}

std::vector<ScriptItem> ScriptManager::items() {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return {};
    }
    return items_;
}

ScriptItem* ScriptManager::find(const std::string& name) {
    for (ScriptItem& item : items_) {
        if (item.stem() == name) {
            return &item;
        }
    }
    return nullptr;
}

bool ScriptManager::getEnabled(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return false;
    }
    const ScriptItem* item = find(name);
    return item && item->enabled;
}

void ScriptManager::rebuild(ScriptItem& item) {
    const std::string previousValues = item.script ? item.script->parameters.serialize() : "";
    // The previous object goes without a callback.
    if (!item.errors) {
        item.errors = std::make_shared<ScriptErrorLog>();
    }
    item.script = std::make_shared<LuaScript>(item.path.filename().string(), item.errors);
    item.script->onLoad(&state_);
    // Parameters declared again under the same name and kind get their previous values back
    // (within their new limits); the others keep what the script gave them.
    if (!previousValues.empty()) {
        item.script->parameters.deserialize(previousValues);
    }
}

void ScriptManager::setEnabled(const std::string& name, bool enabled) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return;
    }
    ScriptItem* item = find(name);
    if (!item || item->enabled == enabled) {
        return;
    }
    item->enabled = enabled;
    if (enabled) {
        // Always read afresh and loaded, so that a re-enabled script declares its parameters
        // again and keeps their values; what it logs is told afresh.
        item->errors = std::make_shared<ScriptErrorLog>();
        rebuild(*item);
    } else if (item->script) {
        item->script->onClose(&state_);
    }
}

void ScriptManager::initialize(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return;
    }
    ScriptItem* item = find(name);
    if (item && item->script) {
        item->script->onInitialize(&state_);
    }
}

void ScriptManager::onRender(zorgx::Graphics* graphics) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return;
    }
    if (!graphics) {
        spdlog::error("ScriptManager::onRender -> zorgx::Graphics not available.");
        return;
    }
    for (ScriptItem& item : items_) {
        if (item.enabled && item.script) {
            item.script->onRender(&state_, graphics);
        }
    }
}

void ScriptManager::reloadScriptItem(const std::filesystem::directory_entry& entry) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return;
    }
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const ScriptItem& item) {
        return item.enabled && item.path == entry.path();
    });
    // Disabled scripts read the changed file when they are next enabled.
    if (found == items_.end()) {
        return;
    }
    ScriptItem& item = *found;
    rebuild(item);
    item.script->onInitialize(&state_);
    std::error_code error;
    const auto written = std::filesystem::last_write_time(entry.path(), error);
    if (!error) {
        item.lastWriteTime = written;
    }
    if (reloadCallback_) {
        reloadCallback_(helper::utf8_to_wstring(item.stem()));
    }
}

std::string ScriptManager::serialize(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return "";
    }
    const ScriptItem* item = find(name);
    if (!item || !item->script) {
        return "";
    }
    return item->script->parameters.serialize();
}

void ScriptManager::deserialize(const std::string& name, const std::string& text) {
    if (text.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!active_) {
        return;
    }
    ScriptItem* item = find(name);
    if (item && item->script) {
        item->script->parameters.deserialize(text);
    }
}

void ScriptManager::save(const std::filesystem::path& folder, const std::string& prefix) {
    for (const ScriptItem& item : items()) {
        if (!item.script) {
            continue;
        }
        std::string text;
        {
            std::lock_guard lock(mutex_);
            text = item.script->parameters.serialize();
        }
        // Written outside the lock: drawing goes on meanwhile. An empty text (values that could
        // not be written) would only destroy the values stored before.
        if (text.empty()) {
            continue;
        }
        helper::save_text_file(folder / (prefix + "_overlay_" + item.stem() + ".json"), text);
    }
}

std::shared_ptr<LuaScript> ScriptManager::getScript(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!active_) {
        return nullptr;
    }
    const ScriptItem* item = find(name);
    return item ? item->script : nullptr;
}

void ScriptManager::setReloadCallback(std::function<void(const std::wstring&)> callback) {
    std::lock_guard lock(mutex_);
    if (active_) {
        reloadCallback_ = std::move(callback);
    }
}

void ScriptManager::setAppInterface(LuaContext::IAppInterface* appInterface) {
    std::lock_guard lock(mutex_);
    state_.appInterface = appInterface;
}

void ScriptManager::runLocked(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    work();
}

} // namespace app
