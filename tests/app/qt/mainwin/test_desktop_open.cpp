// Opening a file with the desktop's default program through the Qt application context, on the
// X server's own desktop services: a missing file or a desktop without an opener is reported,
// and the path reaches the opener as one argument that no shell ever reads.

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <QUrl>

#include "app/qt/QtApplicationContext.h"
#include "helper/folders.h"
#include "qt_event_pump.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Only the desktop a test gives: no desktop session to guess an opener from.
class Desktop {
public:
    explicit Desktop(const fs::path& programs) : path_{"PATH", programs.string()} {}

private:
    ScopedEnv path_;
    ScopedEnv current_{"XDG_CURRENT_DESKTOP", std::nullopt};
    ScopedEnv session_{"DESKTOP_SESSION", std::nullopt};
    ScopedEnv kde_{"KDE_FULL_SESSION", std::nullopt};
    ScopedEnv gnome_{"GNOME_DESKTOP_SESSION_ID", std::nullopt};
};

} // namespace

TEST(DesktopOpen, AMissingFileOrNoOpenerIsReportedAndThePathIsOneArgument) {
    TempFolder folder;
    const fs::path programs = folder.path() / "bin";
    fs::create_directories(programs);
    // A name a shell would split, expand and run.
    const fs::path file = folder.path() / "notes; $(touch pwned) -x.txt";
    std::ofstream(file) << "x";
    application::qt_context context;

    {
        Desktop nothing(programs);
        EXPECT_FALSE(context.openFile((folder.path() / "missing.txt").wstring()));
        EXPECT_FALSE(context.openFile(file.wstring())) << "no program to open it";
    }

    // An opener that writes down its arguments (with shell built-ins only: PATH holds nothing
    // else).
    const fs::path record = folder.path() / "arguments.txt";
    const fs::path opener = programs / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string()
                          << "'\n";
    ::chmod(opener.c_str(), 0755);
    Desktop with_opener(programs);
    EXPECT_TRUE(context.openFile(file.wstring()));
    const std::string expected =
        "1\n" +
        QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString() + "\n";
    pump_until([&] { return fs::exists(record) && helper::load_text_file(record) == expected; },
               10000);
    EXPECT_EQ(helper::load_text_file(record), expected);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
}
