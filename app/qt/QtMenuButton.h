#pragma once

// The buttons of the ribbon and the quick-access area: a plain button and a button with a
// drop-down list of checkable entries.

#include <string>
#include <vector>

#include <QPixmap>
#include <QToolButton>

#include "app_core/menu_button.h"

class QMenu;

namespace app {

// The grey (128, 128, 128) silhouette of a picture: opaque where the picture is opaque,
// transparent where it is transparent, partly transparent at soft edges. Disabled buttons show
// it in place of their icon.
QPixmap createGrayedOutIconPixmap(const QPixmap& pixmap);

// A ribbon or quick-access button. Its text is also its object name, by which the ribbon finds
// it and the style sheet addresses it.
class QtMenuButton : public QToolButton, public IMenuButton {
public:
    explicit QtMenuButton(const std::wstring& text);

    void set_text(const std::wstring& text) override;
    void set_toolTip(const std::wstring& text) override;
    void set_image(const std::wstring& file_name) override;
    void set_enabled(bool enabled) override;
    void set_checkable(bool checkable) override;
    void set_checked(bool checked) override;
};

// A button with a drop-down list of checkable text entries. In Instant mode the whole button
// opens the list and the chosen entry stays checked; in MenuButton mode the body clicks, the
// arrow opens the list and no entry stays checked.
class QtMenuListButton : public QToolButton, public IMenuListButton {
public:
    explicit QtMenuListButton(const std::wstring& text);
    ~QtMenuListButton() override;

    void set_mode(popup_mode mode);
    popup_mode mode() const { return mode_; }

    void clear() override;
    void add_item(const std::wstring& text) override;
    std::vector<std::wstring> items() override;
    void set_text(const std::wstring& text) override;
    void set_image(const std::wstring& file_name) override;
    void set_enabled(bool enabled) override;
    void set_selected_item(const std::wstring& text) override;
    void set_toolTip(const std::wstring& text);

    QMenu* dropDown() const { return menu_; }

private:
    void onTriggered(QAction* chosen);

    QMenu* menu_; // owned: deleted with the button
    popup_mode mode_ = popup_mode::Instant;
};

} // namespace app
