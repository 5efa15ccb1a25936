#pragma once

// The program's pictures as Qt pixmaps: the interface the Qt application context offers them
// through, and the lookup the views use.

#include <string>

#include <QPixmap>

namespace application {

// The Qt side of the application context: the program's pictures (icons of buttons, pages and
// title bar) as Qt pixmaps. The Qt application context implements it beside
// IApplicationContext; views reach it through application::context().
class IQtPixmapSource {
public:
    virtual ~IQtPixmapSource() = default;
    // The picture file of that name in the resource folder, cached by name; a null pixmap when
    // the file is missing or unreadable.
    virtual QPixmap loadPixmap(const std::wstring& file) = 0;
};

} // namespace application

namespace app::QtView {

// The picture through the application context; a null pixmap when there is no context or it
// offers no pictures, so views then go on without the icon. GUI thread only.
QPixmap loadPixmap(const std::wstring& file);

} // namespace app::QtView
