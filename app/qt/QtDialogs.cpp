// The dialogs and the resource pixmaps of the Qt application context. All run on the GUI
// thread; every file and folder dialog is Qt's own, not the platform's.

#include <filesystem>
#include <system_error>

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

#include "app/qt/QtApplicationContext.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace application {

namespace {

// The three image filters of the image-save dialog.
struct _ImageFileFilters {
    // These texts are also the filter entries that image_file_with_filter_extension compares
    // against, so changing one changes which extension a save gets.
    std::wstring bitmap = L"Bitmap (*.bmp)";
    std::wstring png = L"PNG Files (*.png)";
    std::wstring jpeg = L"JPEG Files (*.jpg)";
};
const _ImageFileFilters ImageFileFilters;

QString qt(const std::wstring& text) {
    return QString::fromStdWString(text);
}

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

// An existing folder for the dialog to open in: Qt takes the last part of a folder that does
// not exist for a file name to fill in.
QString start_folder(const std::wstring& remembered) {
    std::filesystem::path folder;
    try {
        // The conversion may throw. The path then stays empty and is handed on as it is.
        folder = helper::to_path(remembered);
    } catch (const std::exception&) {
        // not convertible: no remembered folder
    }
    return QString::fromStdString(helper::dialog_start_folder(folder).string());
}

} // namespace

DialogFilters make_dialog_filters(const std::wstring& combined_label, const FileFilters& filters) {
    DialogFilters result;
    // For the label "Images" with ("PNG", ".png") and ("JPEG", ".jpg"), the result is "Images
    // (*.png *.jpg );; PNG (*.png);; JPEG (*.jpg)", and the selected entry is "PNG (*.png)". A
    // single pair gets no combined entry.
    if (filters.size() >= 2) {
        result.filter = qt(combined_label) + " (";
        for (const auto& [description, extension] : filters) {
            result.filter += "*" + qt(extension) + " ";
        }
        result.filter += ");; ";
    }
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const QString entry = qt(filters[i].first) + " (*" + qt(filters[i].second) + ")";
        // Keyed by the exact entry text, so saveFileDialog can map the filter Qt reports back to
        // its extension.
        result.extensions[entry] = filters[i].second;
        result.filter += entry;
        if (i + 1 < filters.size()) {
            result.filter += ";; ";
        }
        if (i == 0) {
            result.selected = entry;
        }
    }
    return result;
}

std::wstring image_file_with_filter_extension(const std::wstring& name,
                                              const QString& selected_filter) {
    // The default also covers "All Files (*)" and an empty filter. With the PNG filter, "shot.jpg"
    // becomes "shot.png".
    std::wstring extension = L".bmp";
    if (selected_filter == qt(ImageFileFilters.png)) {
        extension = L".png";
    } else if (selected_filter == qt(ImageFileFilters.jpeg)) {
        extension = L".jpg";
    }
    std::filesystem::path path(name);
    // replace_extension also appends the extension when the name has none, so "shot" becomes
    // "shot.bmp".
    path.replace_extension(extension);
    return path.wstring();
}

bool qt_context::loadFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                                FileFilters filters, std::wstring& path, std::wstring& folder) {
    DialogFilters dialog = make_dialog_filters(combined_label, filters);
    // selected goes in as the preselected filter, and Qt writes the filter the user ended on back
    // into it.
    const QString chosen = QFileDialog::getOpenFileName(
        dialogParent(), qt(caption), start_folder(folder), dialog.filter, &dialog.selected,
        QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) {
        return false;
    }
    const std::filesystem::path file(wide(chosen));
    // The chosen file's folder is handed back so that the next dialog opens there.
    folder = file.parent_path().wstring();
    path = wide(chosen);
    return true;
}

bool qt_context::saveFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                                FileFilters filters, std::wstring& path, std::wstring& folder) {
    DialogFilters dialog = make_dialog_filters(combined_label, filters);
    const QString chosen = QFileDialog::getSaveFileName(
        dialogParent(), qt(caption), start_folder(folder), dialog.filter, &dialog.selected,
        QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) {
        return false;
    }
    std::filesystem::path file(wide(chosen));
    // The extension is added only when the name has none. With "PNG (*.png)" selected, "scan"
    // becomes "scan.png", but a typed "scan.txt" stays as it is. The combined entry has no map
    // key, so it adds nothing.
    if (!file.has_extension()) {
        const auto found = dialog.extensions.find(dialog.selected);
        if (found != dialog.extensions.end()) {
            file += found->second;
        }
    }
    folder = file.parent_path().wstring();
    path = file.wstring();
    return true;
}

bool qt_context::filename_dialog(const std::wstring& caption, std::wstring& path,
                                 std::wstring& folder) {
    // The image formats come first, in this order, so their entries match the ImageFileFilters
    // texts exactly.
    const QString filter = qt(ImageFileFilters.bitmap) + ";; " + qt(ImageFileFilters.png) + ";; " +
                           qt(ImageFileFilters.jpeg) + ";; All Files (*)";
    QString selected;
    const QString chosen = QFileDialog::getSaveFileName(
        dialogParent(), qt(caption), start_folder(folder), filter, &selected,
        QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) {
        return false;
    }
    // The selected filter decides the extension even when the user typed a different one.
    const std::filesystem::path file(image_file_with_filter_extension(wide(chosen), selected));
    folder = file.parent_path().wstring();
    path = file.wstring();
    return true;
}

bool qt_context::folderDialog(const std::wstring& start, std::wstring& folder) {
    // Unlike the file dialogs, this one has no parent window. A cancel gives an empty string, and
    // that becomes false.
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Open Directory"), start_folder(start),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    folder = wide(chosen);
    return !folder.empty();
}

bool qt_context::showInputDialog(std::wstring title, std::wstring label, std::wstring& text) {
    bool accepted = false;
    const QString entered = QInputDialog::getText(nullptr, qt(title), qt(label), QLineEdit::Normal,
                                                  QString(), &accepted);
    // An accepted but empty text counts as a cancel, and text keeps its old value.
    if (!accepted || entered.isEmpty()) {
        return false;
    }
    text = wide(entered);
    return true;
}

bool qt_context::openFile(const std::wstring& path) {
    // The desktop's opener would fail on a missing file out of the user's sight.
    std::error_code error;
    // With the error_code overload, a failed check counts as a missing file instead of throwing.
    if (!std::filesystem::exists(helper::to_path(path), error)) {
        return false;
    }
    // A file URL: the path reaches the opener as one argument and never as an option.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qt(path)));
}

QPixmap qt_context::loadPixmap(const std::wstring& file_name) {
    // A found entry may be a null pixmap; that file is then not tried again.
    const auto found = pixmaps.find(file_name);
    if (found != pixmaps.end()) {
        return found->second;
    }
    const std::filesystem::path file = helper::get_resource_directory() / file_name;
    QPixmap pixmap;
    // A failed load leaves the pixmap null, and that null pixmap is cached too.
    pixmap.load(QString::fromStdString(file.string()));
    pixmaps.emplace(file_name, pixmap);
    return pixmap;
}

} // namespace application
