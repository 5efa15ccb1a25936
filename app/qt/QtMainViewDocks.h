// The dock classes the main window builds and how each is made, one line each.
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "app/qt/QtHistogramSettingsView.h"
#include "app/qt/QtParameterViewBase.h"
#include "app/qt/QtPropertyView.h"
#include "app/qt/QtSequenceSettingsView.h"
#include "app/qt/QtSequenceTimerView.h"
#include "app_core/sequence_view_data.h"

namespace app::QtView {

// The camera's properties: Reset and Update buttons, one page open at a time.
struct PropertyDock {
    using Dock = QtPropertyView;
    static Dock* create(QWidget* parent) { return new Dock(L"Properties", parent, true, false); }
};
// A plug-in's dock: no buttons, several pages open at once.
struct GenericPropertyDock {
    using Dock = QtPropertyView;
    static Dock* create(const std::wstring& title, QWidget* parent) {
        return new Dock(title, parent, false, true);
    }
};
struct HistogramDock {
    using Dock = QtHistogramSettingsView;
    static Dock* create(QWidget* parent) { return new Dock(parent); }
};
struct FilterDock {
    using Dock = QtFilterSettingsView;
    static Dock* create(QWidget* parent) { return new Dock(parent); }
};
struct SequenceSettingsDock {
    using Dock = QtSequenceSettingsView;
    static Dock* create(const SequenceViewData& data, QWidget* parent) {
        return new Dock(data, parent);
    }
};
struct SequenceTimerDock {
    using Dock = QtSequenceTimerView;
    static Dock* create(const SequenceTimerData& data, QWidget* parent) {
        return new Dock(data, parent);
    }
};

// Creates a Qt object owned by its Qt parent, behind a shared pointer that does not own it:
// controllers can keep and compare it, Qt destroys it with the parent.
template <class T, class Make>
std::shared_ptr<T> create_shared_ptr_for_qobject(Make make) {
    return std::shared_ptr<T>(make(), [](T*) {});
}

// Closes a dock as its own close button does, so that its onClose fires.
template <class Dock>
void closeDock(Dock* dock) {
    static_cast<QWidget*>(dock)->close();
}

} // namespace app::QtView
