// Ribbon and quick-access buttons: events, list entries and their check marks, the grey
// silhouette of a disabled icon.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "app/qt/QtMenuButton.h"
#include "mainwin_fixture.h"

namespace {

// Tests for the Qt list and plain menu buttons and their greyed-out icons. The list tests build a
// button, add entries, then call watch so that selection, body-click and list-opening events all
// land in one shared Chosen record. They read the check marks back with checks. The icon tests run
// a small known image, or a loaded one, through the disabled-icon path and compare pixels: opaque
// pixels turn grey 128, full transparency stays, and partial alpha keeps roughly its level.
struct Chosen {
    std::vector<std::pair<std::wstring, int>> entries;
    int clicks = 0;
    int shows = 0;
};

// The handlers capture both the button and chosen by reference, so both must outlive any event
// fired afterwards. Only events raised after this call are recorded. The sender is compared
// against the IMenuListButton interface pointer, not the widget pointer.
void watch(app::QtMenuListButton& button, Chosen& chosen) {
    button.onSelectedItemChanged += [&](app::IViewBase* sender, std::wstring text, int index) {
        EXPECT_EQ(sender, static_cast<app::IMenuListButton*>(&button));
        chosen.entries.emplace_back(text, index);
    };
    button.onClick += [&](app::IViewBase*) { ++chosen.clicks; };
    button.onShowMenu += [&](app::IViewBase*) { ++chosen.shows; };
}

// Returns one flag per drop-down action, in the order the entries were added, so index i matches
// the i-th add_item call.
std::vector<bool> checks(app::QtMenuListButton& button) {
    std::vector<bool> states;
    for (QAction* action : button.dropDown()->actions()) {
        states.push_back(action->isChecked());
    }
    return states;
}

TEST(MenuListButton, ChoosingAnEntryChecksItOnlyInInstantMode) {
    for (const auto mode : {app::popup_mode::Instant, app::popup_mode::MenuButton}) {
        app::QtMenuListButton button(L"Zoom");
        button.set_mode(mode);
        for (const wchar_t* text : {L"A", L"B", L"C"}) {
            button.add_item(text);
        }
        Chosen chosen;
        watch(button, chosen);
        // Entry 0 is checked first to see what triggering entry 1 does to other marks. In Instant
        // mode the result is {false, true, false}. In MenuButton mode it is all false, so even
        // entry 0's mark is cleared and none is set.
        button.dropDown()->actions()[0]->setChecked(true);

        button.dropDown()->actions()[1]->trigger();

        ASSERT_EQ(chosen.entries.size(), 1u);
        EXPECT_EQ(chosen.entries[0].first, L"B");
        EXPECT_EQ(chosen.entries[0].second, 1);
        if (mode == app::popup_mode::Instant) {
            EXPECT_EQ(checks(button), (std::vector<bool>{false, true, false}));
        } else {
            EXPECT_EQ(checks(button), (std::vector<bool>{false, false, false}));
        }
    }
}

TEST(MenuListButton, BodyClickAndOpeningTheListFireTheirEvents) {
    app::QtMenuListButton button(L"Zoom");
    button.set_mode(app::popup_mode::MenuButton);
    EXPECT_EQ(button.popupMode(), QToolButton::MenuButtonPopup);
    button.add_item(L"Fit");
    Chosen chosen;
    watch(button, chosen);

    button.click();
    // The signal is emitted directly rather than opening the menu, so onShowMenu fires without any
    // popup window appearing.
    emit button.dropDown()->aboutToShow();

    EXPECT_EQ(chosen.clicks, 1);
    EXPECT_EQ(chosen.shows, 1);
    EXPECT_TRUE(chosen.entries.empty());
}

TEST(MenuListButton, SelectingByTextFiresNothingAndUnknownTextUnchecksAll) {
    app::QtMenuListButton button(L"Language");
    button.add_item(L"German");
    button.add_item(L"English");
    Chosen chosen;
    watch(button, chosen);

    button.set_selected_item(L"English");
    EXPECT_EQ(checks(button), (std::vector<bool>{false, true}));
    // Text matching is case-sensitive. "english" matches no entry, so every entry ends unchecked,
    // and neither call raises a selection event.
    button.set_selected_item(L"english");
    EXPECT_EQ(checks(button), (std::vector<bool>{false, false}));
    EXPECT_TRUE(chosen.entries.empty());

    button.clear();
    EXPECT_TRUE(button.items().empty());
}

TEST(MenuButton, ObjectNameIsTheTextAndClickFires) {
    app::QtMenuButton button(L"Snap");
    int clicks = 0;
    button.onClick += [&](app::IViewBase* sender) {
        EXPECT_EQ(sender, static_cast<app::IMenuButton*>(&button));
        ++clicks;
    };
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.objectName(), QStringLiteral("Snap"));
    EXPECT_EQ(button.text(), QStringLiteral("Snap"));

    // Checking a button before set_checkable(true) has no effect.
    button.set_checked(true);
    EXPECT_FALSE(button.isChecked()) << "a button that is not checkable stays unchecked";
    button.set_checkable(true);
    button.set_checked(true);
    EXPECT_TRUE(button.isChecked());
}

TEST(MenuButton, InterfaceDefaultsOfCheckingThrow) {
    // Only the four setters are overridden, so set_checkable and set_checked fall back to the
    // interface defaults, which throw.
    struct Minimal : app::IMenuButton {
        void set_text(const std::wstring&) override {}
        void set_toolTip(const std::wstring&) override {}
        void set_image(const std::wstring&) override {}
        void set_enabled(bool) override {}
    } minimal;
    EXPECT_THROW(
        {
            try {
                minimal.set_checkable(true);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Not implemented!");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(minimal.set_checked(true), std::runtime_error);
}

TEST(MenuButton, DisabledIconIsTheGreySilhouette) {
    // The four pixels are opaque red, fully transparent, half-transparent green and opaque
    // near-black. Both opaque ones must come out as the same grey 128, whatever their colour. The
    // tolerances on the half-alpha pixel allow for rounding during conversion.
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(2, 0, qRgba(0, 255, 0, 128));
    picture.setPixel(3, 0, qRgba(10, 20, 30, 255));

    const QImage grey = app::createGrayedOutIconPixmap(QPixmap::fromImage(picture))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);

    EXPECT_EQ(grey.pixel(0, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 0);
    EXPECT_NEAR(qAlpha(grey.pixel(2, 0)), 128, 1);
    EXPECT_NEAR(qRed(grey.pixel(2, 0)), 128, 2);
    EXPECT_EQ(grey.pixel(3, 0), qRgba(128, 128, 128, 255));
}

TEST(MenuButton, ImageFromTheResourceFolderGetsADisabledForm) {
    app::QtMenuButton button(L"Snap");
    button.set_image(L"snap.png");
    // Asserted first, because an empty icon would make the disabled pixmap below meaningless.
    ASSERT_FALSE(button.icon().isNull());
    const QImage disabled = button.icon()
                                .pixmap(QSize(48, 48), QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    // The camera body in the middle of the picture is opaque: grey there.
    EXPECT_EQ(disabled.pixel(24, 36), qRgba(128, 128, 128, 255));
}

} // namespace
