// The sequence settings dock: its rows and keys, the enabling rules, the file-name test of the
// prefix, the folder dialog, and updates that report nothing.
#include "app/qt/QtSequenceSettingsView.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QLabel>
#include <gtest/gtest.h>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "app_core/application_paths.h"
#include "fake_qt_context.h"
#include "helper/text.h"
#include "qt_test_support.h"
#include "temp_folder.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;
namespace fs = std::filesystem;

// A fixed record with PNG output, end-after-time on, end-after-frames off and the index off; the
// enabling tests depend on these values.
app::SequenceViewData record() {
    app::SequenceViewData data;
    data.targetDirectory = L"/home/user/Pictures";
    data.filenamePrefix = L"image";
    data.indexEnabled = false;
    data.index = 7;
    data.timestampEnabled = true;
    data.timestampFormat = L"DD_MM_YY_HH_MM_SS";
    data.imageFiletype = L"PNG";
    data.jpgQuality = 80;
    data.hotkey = L"Enter";
    data.intervallMinutes = 1;
    data.intervallSeconds = 30;
    data.endAfterTimeEnabled = true;
    data.endTimeMinutes = 5;
    data.endTimeSeconds = 0;
    data.endAfterFramesEnabled = false;
    data.endFrames = 100;
    return data;
}

// Every file and folder below the folder, as relative paths.
std::vector<fs::path> contentOf(const fs::path& folder) {
    // Sorted, so comparing two listings does not depend on the directory iteration order.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        found.push_back(fs::relative(entry.path(), folder));
    }
    std::sort(found.begin(), found.end());
    return found;
}

class SequenceSettingsTest : public ::testing::Test {
protected:
    // Members are built in declaration order: HOME points at the temporary folder, and the Qt
    // context and language exist before the dock is made. The recorder attaches to the dock's
    // event last, and destruction runs in reverse.
    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    app_test::ScopedQtContext context;
    app_test::ScopedLanguage language;
    QtSequenceSettingsView dock{record(), nullptr};
    Recorder<app::SequenceViewData> changed{dock.onDataChanged};
};

TEST_F(SequenceSettingsTest, ShowsTheRecordOnFivePagesWithTheirKeysTexts) {
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Sequence Settings"));
    const auto pages = dock.accordion()->pages();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0]->title(), L"File Name and Target");
    EXPECT_EQ(pages[4]->title(), L"Automatically End Sequence");
    EXPECT_TRUE(pages[0]->isExpanded());
    // Only the first page starts open.
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_FALSE(pages[i]->isExpanded()) << i;
    }

    EXPECT_EQ(dock.targetDirectoryRow()->filename(), L"/home/user/Pictures");
    EXPECT_EQ(dock.prefixRow()->QLineEdit::text(), QStringLiteral("image"));
    EXPECT_FALSE(dock.prefixRow()->isReadOnly());
    EXPECT_FALSE(dock.indexEnabledRow()->checked());
    EXPECT_EQ(dock.indexRow()->value(), 7);
    EXPECT_EQ(dock.indexRow()->maximum(), 1000);
    EXPECT_EQ(dock.timestampRow()->value(), L"DD_MM_YY_HH_MM_SS");
    EXPECT_EQ(dock.fileTypeRow()->entries(), QtSequenceSettingsView::imageTypeValues_);
    EXPECT_EQ(dock.hotkeyRow()->value(), L"Enter");
    EXPECT_EQ(dock.intervalSecondsRow()->value(), 30);
    EXPECT_EQ(dock.intervalSecondsRow()->maximum(), 60);
    EXPECT_EQ(dock.infoRow()->info(), L"The time between two images of the sequence.");
    EXPECT_EQ(dock.endMinutesRow()->value(), 5);
    EXPECT_EQ(dock.endFramesRow()->value(), 100);

    // The index, time-stamp and info rows show only their editors.
    const auto labels = app_test::descendants<QLabel>(*dock.grids()[0]);
    std::vector<QString> texts;
    for (QLabel* label : labels) {
        texts.push_back(label->text());
    }
    // Two labels in the first grid have empty text.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QString()), 2);
    EXPECT_EQ(dock.minimumWidth(), 365);
    EXPECT_EQ(dock.maximumSize(), QSize(1000, 1000));
    // Showing the record at construction reports nothing.
    EXPECT_EQ(changed.count(), 0u);
}

TEST_F(SequenceSettingsTest, StartingEnabledState) {
    EXPECT_FALSE(dock.jpgQualityRow()->isEnabled()) << "PNG";
    EXPECT_TRUE(dock.endMinutesRow()->isEnabled());
    EXPECT_TRUE(dock.endSecondsRow()->isEnabled());
    EXPECT_FALSE(dock.endFramesRow()->isEnabled());
    // The index row starts enabled even though the record has the index off, because the rule runs
    // only on a toggle. Two clicks (on, then off) leave it disabled.
    EXPECT_TRUE(dock.indexRow()->isEnabled()) << "until its check box is toggled";
    dock.indexEnabledRow()->click();
    dock.indexEnabledRow()->click();
    EXPECT_FALSE(dock.indexRow()->isEnabled());
}

TEST_F(SequenceSettingsTest, JpegQualityOnlyForJpg) {
    // Choosing JPG enables the quality row and reports one record carrying the kept quality of 80.
    dock.fileTypeRow()->setValue(L"JPG");
    EXPECT_TRUE(dock.jpgQualityRow()->isEnabled());
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]).imageFiletype, L"JPG");
    EXPECT_EQ(std::get<0>(changed.calls[0]).jpgQuality, 80);
    dock.fileTypeRow()->setValue(L"TGA");
    EXPECT_FALSE(dock.jpgQualityRow()->isEnabled());
    // Leaving JPG disables the row but keeps the quality value in the data.
    EXPECT_EQ(dock.data.jpgQuality, 80);
}

TEST_F(SequenceSettingsTest, EndAfterTimeOffDisablesBothTimeRowsAndReportsTheRecord) {
    // The record starts with end-after-time on, so one click turns it off.
    dock.endAfterTimeRow()->click();
    EXPECT_FALSE(dock.endMinutesRow()->isEnabled());
    EXPECT_FALSE(dock.endSecondsRow()->isEnabled());
    ASSERT_EQ(changed.count(), 1u);
    const app::SequenceViewData& reported = std::get<0>(changed.calls[0]);
    EXPECT_FALSE(reported.endAfterTimeEnabled);
    EXPECT_EQ(reported.endTimeMinutes, 5);
    // The reported record is the whole data set, with untouched fields such as the minutes and the
    // prefix as they were.
    EXPECT_EQ(reported.filenamePrefix, L"image");
    EXPECT_EQ(changed.senders[0], static_cast<app::IViewBase*>(&dock));
}

TEST_F(SequenceSettingsTest, EveryHandlerGetsItsOwnCopy) {
    std::vector<std::wstring> seen;
    // Handlers take the record by value, so the first one's change to its copy is seen neither by
    // the second handler nor in the dock's data.
    dock.onDataChanged += [&seen](app::IViewBase*, app::SequenceViewData data) {
        seen.push_back(data.hotkey);
        data.hotkey = L"changed by a handler";
    };
    dock.onDataChanged +=
        [&seen](app::IViewBase*, app::SequenceViewData data) { seen.push_back(data.hotkey); };
    dock.hotkeyRow()->setValue(L"Space");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Space", L"Space"}));
    EXPECT_EQ(dock.data.hotkey, L"Space");
}

TEST_F(SequenceSettingsTest, PrefixesThatAreNoFileNameAreMarkedAndNotTaken) {
    const fs::path data = application::data_path();
    fs::create_directories(data);
    { std::ofstream(data / "configuration.json") << "{}"; }
    const auto before = contentOf(home.path());

    for (const wchar_t* bad : {L"", L"..", L".", L"../configuration.json", L"a/b", L"a\\b"}) {
        // A valid prefix is set first and the recorded calls are then cleared. Each bad text is
        // thus judged against a known prefix, and any report would come from the bad text alone.
        dock.prefixRow()->setText(L"valid");
        changed.calls.clear();
        dock.prefixRow()->setText(bad);
        EXPECT_EQ(dock.prefixRow()->styleSheet(), QStringLiteral("border: 1px solid #ff0000;"))
            << helper::wstring_to_utf8(bad);
        // Rejected text gets a red border, raises no change, and leaves the prefix in the data at
        // the last valid one.
        EXPECT_TRUE(changed.calls.empty()) << helper::wstring_to_utf8(bad);
        EXPECT_EQ(dock.data.filenamePrefix, L"valid");
    }
    // The test looks at the text only: nothing was created, truncated or removed.
    EXPECT_EQ(contentOf(home.path()), before);
    std::ifstream config(data / "configuration.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config), {}), "{}");

    dock.prefixRow()->setText(L"sample");
    // A valid prefix restores the normal border and reports the record once.
    EXPECT_EQ(dock.prefixRow()->styleSheet(), QStringLiteral("border: 1px solid #3f3f46;"));
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]).filenamePrefix, L"sample");
}

TEST_F(SequenceSettingsTest, FileNameTest) {
    // The limit counts bytes of the UTF-8 form, not characters: 255 x make 255 bytes and pass,
    // while 256 fail. At 2 bytes each, 127 ä make 254 bytes and pass, while 128 make 256 and fail.
    const struct {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"image", true},
        {L"Bild ä", true},
        {std::wstring(255, L'x'), true},
        {std::wstring(256, L'x'), false},
        {std::wstring(127, L'\u00e4'), true}, // 254 bytes in UTF-8
        {std::wstring(128, L'\u00e4'), false},
        {L"", false},
        {L"..", false},
        {L"../x", false},
        {std::wstring(L"a\0b", 3), false},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), false}, // no Unicode character
    };
    // Empty text, parent steps, an embedded NUL and a lone surrogate that cannot be encoded are
    // rejected too; the name's length is printed on failure.
    for (const auto& c : cases) {
        EXPECT_EQ(isFilenameValid(c.name), c.valid) << c.name.size();
    }
}

TEST_F(SequenceSettingsTest, BrowseTakesAChosenFolderAndReportsEvenWhenCancelled) {
    // The fake dialog records where it starts, which is the current folder. With no next folder
    // set, the directory stays and the record is still reported once.
    dock.targetDirectoryRow()->browseButton()->click();
    ASSERT_EQ(context.context->folderDialogStarts.size(), 1u);
    EXPECT_EQ(context.context->folderDialogStarts[0], L"/home/user/Pictures");
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]).targetDirectory, L"/home/user/Pictures");

    // Once a folder is queued in the fake, the row shows it and a second report carries it.
    context.context->nextFolder = L"/data/series";
    dock.targetDirectoryRow()->browseButton()->click();
    EXPECT_EQ(dock.targetDirectoryRow()->filename(), L"/data/series");
    ASSERT_EQ(changed.count(), 2u);
    EXPECT_EQ(std::get<0>(changed.calls[1]).targetDirectory, L"/data/series");
}

TEST_F(SequenceSettingsTest, UpdateDataShowsTheRecordSilently) {
    app::SequenceViewData next = record();
    next.imageFiletype = L"JPG";
    next.filenamePrefix = L"next";
    next.endAfterFramesEnabled = true;
    next.endFrames = 12;
    next.hotkey = L"unknown";
    // updateData shows the new values without reporting and does not rerun the enabling rules. The
    // quality row stays off despite JPG, and the frames row stays off despite frames being on.
    dock.updateData(next);
    EXPECT_EQ(changed.count(), 0u);
    EXPECT_EQ(dock.fileTypeRow()->value(), L"JPG");
    EXPECT_FALSE(dock.jpgQualityRow()->isEnabled()) << "enabled states stay";
    EXPECT_FALSE(dock.endFramesRow()->isEnabled());
    EXPECT_EQ(dock.endFramesRow()->value(), 12);
    EXPECT_EQ(dock.hotkeyRow()->value(), L"Enter") << "not an entry: the selection stays";
    // The data keeps every field of the new record, even a hotkey that the list cannot show.
    EXPECT_EQ(dock.data.filenamePrefix, L"next");
    EXPECT_EQ(dock.data.hotkey, L"unknown");
}

TEST_F(SequenceSettingsTest, DisabledGridsButUsablePagesAndClose) {
    // Disabling the dock disables each grid and the rows inside it, while the accordion's page
    // buttons stay usable, so pages still expand.
    dock.setEnabled(false);
    for (PropertyGrid* grid : dock.grids()) {
        EXPECT_FALSE(grid->isEnabled());
    }
    EXPECT_FALSE(dock.intervalMinutesRow()->isEnabledTo(&dock));
    EXPECT_TRUE(dock.accordion()->pages()[1]->button()->isEnabled());
    emit dock.accordion()->pages()[1]->button()->pressed();
    EXPECT_TRUE(dock.accordion()->pages()[1]->isExpanded());

    // onClose fires once when the shown dock is closed.
    Recorder<> closed(dock.onClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.count(), 1u);
}

TEST_F(SequenceSettingsTest, Pictures) {
    // One picture per language, with every page of the view opened; settle lets the layout finish
    // before the shot.
    for (const wchar_t* language : {L"en-US", L"de-DE"}) {
        app_test::ScopedLanguage scoped(language);
        QtSequenceSettingsView view(record(), nullptr);
        view.resize(380, 760);
        view.show();
        for (auto* page : view.accordion()->pages()) {
            view.accordion()->expandItem(page);
        }
        app_test::settle();
        app_test::saveShot(view, std::string("sequence_settings_dock_") +
                                     (language == std::wstring(L"en-US") ? "en" : "de") + ".png");
    }
}

} // namespace
