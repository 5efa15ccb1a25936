#pragma once

// IMenuButton and IMenuListButton, the ribbon and quick-access buttons as controllers and
// plug-ins see them.

#include <stdexcept>
#include <string>
#include <vector>

#include "app_core/event.h"

namespace app {

// A button of the ribbon or of the title bar's quick-access area, as controllers and plug-ins
// see it. The main window owns it; callers keep the plain pointer.
class IMenuButton : public IViewBase {
public:
    Event<> onClick;

    virtual void set_text(const std::wstring& text) = 0;
    virtual void set_toolTip(const std::wstring& text) = 0;
    // An image file of the resource folder; a disabled button shows it as a grey silhouette.
    virtual void set_image(const std::wstring& file_name) = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual void set_checkable(bool) { throw std::runtime_error("Not implemented!"); }
    virtual void set_checked(bool) { throw std::runtime_error("Not implemented!"); }
};

// A ribbon button with a drop-down list of checkable text entries.
class IMenuListButton : public IViewBase {
public:
    // The chosen entry's text and its index in the list, from 0.
    Event<std::wstring, int> onSelectedItemChanged;
    // The list is about to open.
    Event<> onShowMenu;
    // The button body was clicked.
    Event<> onClick;

    virtual void clear() = 0;
    virtual void add_item(const std::wstring& text) = 0;
    virtual std::vector<std::wstring> items() = 0;
    virtual void set_text(const std::wstring& text) = 0;
    virtual void set_image(const std::wstring& file_name) = 0;
    virtual void set_enabled(bool enabled) = 0;
    // Checks the entry with exactly this text and unchecks the others; fires nothing.
    virtual void set_selected_item(const std::wstring& text) = 0;
};

// How a list button opens its list.
enum class popup_mode : int {
    // Pressing anywhere on the button opens the list; the chosen entry stays checked.
    Instant = 0,
    // The body clicks, a separate arrow opens the list; no entry stays checked.
    MenuButton = 1,
};

} // namespace app
