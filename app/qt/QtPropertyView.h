#pragma once

// A dock of property rows on accordion pages: the camera's "Properties" dock and the plug-ins'
// docks.

#include <map>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QPointer>

#include "app_core/property_view.h"

class QPushButton;

namespace app::QtView {

class PropertyGrid;
class QtAccordion;
class QtAccordionPage;

// A dock of property rows in accordion pages. Two kinds, chosen at construction:
// - the camera's "Properties" dock, with "Update" and "Reset" buttons on top: pages are the
//   property categories, each holding titled groups (a title bar and a grid each), and opening a
//   page by its header closes the others;
// - the plug-ins' docks, without buttons: every group is a page of its own, with one grid, and
//   several pages may be open.
class QtPropertyView : public QDockWidget, public IPropertyView {
public:
    QtPropertyView(const std::wstring& title, QWidget* parent, bool withButtons, bool multiExpand);
    ~QtPropertyView() override;

    void close() override;
    void clear() override;
    void clear(const std::wstring& page) override;
    void addPage(const std::wstring& page, const std::wstring& group) override;
    void updateLayout() override;
    std::wstring selectedCategory() override;
    void selectCategory(const std::wstring& page) override;
    void addParameters(const std::wstring& title, const Parameters& parameters) override;

    std::shared_ptr<IPropertyViewPushParamater> addPushProperty(const std::wstring& page,
                                                                const std::wstring& group,
                                                                const std::wstring& label) override;
    std::shared_ptr<IPropertyViewSwitchParamater> addSwitchProperty(const std::wstring& page,
                                                                    const std::wstring& group,
                                                                    const std::wstring& label,
                                                                    bool value) override;
    std::shared_ptr<IPropertyViewRangeParameter>
    addRangeProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                     int value, int minimum, int maximum) override;
    std::shared_ptr<IPropertyViewColorParameter> addColorProperty(const std::wstring& page,
                                                                  const std::wstring& group,
                                                                  const std::wstring& label,
                                                                  int color) override;
    std::shared_ptr<IPropertyViewAbsParameter>
    addAbsProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                   float value, float minimum, float maximum) override;
    std::shared_ptr<IPropertyViewExposureParameter> addExposureProperty(const std::wstring& page,
                                                                        const std::wstring& group,
                                                                        const std::wstring& label,
                                                                        float value, float minimum,
                                                                        float maximum) override;
    std::shared_ptr<IPropertyViewListParameter>
    addListProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                    const std::vector<std::wstring>& values, const std::wstring& selected) override;
    std::shared_ptr<IPropertyViewDynListParameter>
    addDynListProperty(const std::wstring& page, const std::wstring& group,
                       const std::wstring& label, const std::vector<std::wstring>& values,
                       const std::wstring& selected) override;
    std::shared_ptr<IPropertyViewStringParameter>
    addStringProperty(const std::wstring& page, const std::wstring& group,
                      const std::wstring& label, const std::wstring& text) override;
    std::shared_ptr<IPropertyViewFilenameParameter>
    addFilenameParameter(const std::wstring& page, const std::wstring& group,
                         const std::wstring& label, const std::wstring& filename) override;

    void savePagelayout() override;
    void loadPageLayout() override;
    void focus() override;
    void beginUpdate() override;
    void endUpdate() override;
    void startUpdate(const std::function<void()>& work) override;
    void expandAll() override;

    // The grid that rows for (page, group) go into, made when missing (see the class comment).
    PropertyGrid* get_page(const std::wstring& page, const std::wstring& group);

    QtAccordion* accordion() const { return accordion_; }
    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* resetButton() const { return resetButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Collapses, lays out and expands the first page with that title, if there still is one.
    void refreshPage(const std::wstring& title);
    void restorePageLayout();

    QtAccordion* accordion_;
    bool withButtons_;
    std::vector<bool> pageLayout_;
    // Grid of each group by page title, "_" and group title (docks with buttons only).
    // The grids are the accordion's; a grid deleted through clear(page) counts as missing.
    std::map<std::wstring, QPointer<PropertyGrid>> groups_;
    QPushButton* updateButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

} // namespace app::QtView
