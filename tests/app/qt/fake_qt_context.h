#pragma once

// The application context the Qt views see in tests: pictures come from the build's resource
// folder (and every request is counted), and the folder dialog answers with a prepared folder.

#include <memory>
#include <string>
#include <vector>

#include <QPixmap>

#include "app/qt/QtPixmaps.h"
#include "fake_application_context.h"
#include "resource_folder.h"

namespace app_test {

class FakeQtContext : public FakeApplicationContext, public application::IQtPixmapSource {
public:
    QPixmap loadPixmap(const std::wstring& file) override {
        pixmapRequests.push_back(file);
        return QPixmap(QString::fromStdString((build_data_folder() / file).string()));
    }
    bool folderDialog(const std::wstring& start, std::wstring& folder) override {
        folderDialogStarts.push_back(start);
        folder = nextFolder;
        return !folder.empty();
    }

    std::vector<std::wstring> pixmapRequests;
    std::vector<std::wstring> folderDialogStarts;
    std::wstring nextFolder; // what the folder dialog answers; empty: cancelled
};

// Installs a FakeQtContext as the application context for the lifetime of the object.
class ScopedQtContext {
public:
    ScopedQtContext() : previous_(application::context()) { application::set_context(context); }
    ~ScopedQtContext() { application::set_context(previous_); }
    ScopedQtContext(const ScopedQtContext&) = delete;
    ScopedQtContext& operator=(const ScopedQtContext&) = delete;

    std::shared_ptr<FakeQtContext> context = std::make_shared<FakeQtContext>();

private:
    std::shared_ptr<application::IApplicationContext> previous_;
};

} // namespace app_test
