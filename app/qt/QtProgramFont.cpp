// Registers the font shipped in the resource folder with Qt and makes it the widgets' font.

#include "app/qt/QtProgramFont.h"

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace app::QtView {

namespace {

// The graphics layer reads the same file under this name for its own text.
constexpr const char* program_font_file = "arial.ttf";

} // namespace

bool useProgramFont(const std::filesystem::path& resources) {
    const std::filesystem::path file = resources / program_font_file;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        spdlog::warn("The program's font {} could not be loaded; the widgets use the machine's "
                     "default font.",
                     file.string());
        return false;
    }
    QFont font(families.front(), program_font_point_size);
    // Glyphs the font lacks come from the machine's sans-serif fonts, as before.
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    return true;
}

} // namespace app::QtView
