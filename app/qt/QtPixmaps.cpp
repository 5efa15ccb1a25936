// The views' picture lookup through the application context.

#include "app/qt/QtPixmaps.h"

#include "app_core/application_context.h"

namespace app::QtView {

QPixmap loadPixmap(const std::wstring& file) {
    const auto context = application::context();
    auto* source = dynamic_cast<application::IQtPixmapSource*>(context.get());
    return source ? source->loadPixmap(file) : QPixmap();
}

} // namespace app::QtView
