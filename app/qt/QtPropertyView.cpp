// The property docks: pages and groups made on demand, one row per property kind, colour rows
// with the colour dialog, and the "Update" and "Reset" buttons.

#include "app/qt/QtPropertyView.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtColorChoice.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtParameterRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtPropertyViewHandles.h"
#include "app/qt/QtSimpleRows.h"
#include "app/qt/QtSlotGuard.h"
#include "helper/parameter_container.h"

namespace app::QtView {

namespace {

// Update sits to the left of Reset in the button strip and draws no left or right border, while
// Reset draws a left border, so a single line divides the two buttons.
const QString updateButtonStyle =
    QStringLiteral("QPushButton { border-right: none; border-top: 1px solid #3f3f46; "
                   "border-bottom: 1px solid #3f3f46; border-left: none; }"
                   "QPushButton:hover { border: 1px solid #007acc; padding-left: 0px; }"
                   "QPushButton:pressed { background-color: #007acc; border: 1px solid #007acc; "
                   "padding-left: 0px; }");

const QString resetButtonStyle =
    QStringLiteral("QPushButton { border-right: none; border-top: 1px solid #3f3f46; "
                   "border-bottom: 1px solid #3f3f46; border-left: 1px solid #3f3f46; }"
                   "QPushButton:hover { border: 1px solid #007acc; padding-left: 1px; }"
                   "QPushButton:pressed { background-color: #007acc; border: 1px solid #007acc; "
                   "padding-left: 1px; }");

// Applied to each group title label in docks with buttons; its 24 pixel heights match the
// setFixedHeight(24) that get_page sets on the same label.
const QString groupTitleStyle =
    QStringLiteral("padding-left: 16px; background-color: #3f3f46; border: none; "
                   "min-height: 24px; max-height: 24px;");

// A page that is not in a tree widget counts as collapsed without its own flag being read;
// selectedCategory and savePagelayout both judge pages through this test.
bool isExpanded(const QtAccordionPage* page) {
    return page->treeWidget() != nullptr && page->isExpanded();
}

// Every grid this file makes goes through here, so each one carries the object name "grid".
PropertyGrid* newGrid(QtAccordionPage* page) {
    PropertyGrid* grid = addPropertyGrid(page);
    grid->setObjectName(QStringLiteral("grid"));
    return grid;
}

// A parameter's row; colours get a push button painted with the colour, which opens the colour
// dialog.
void addParameterOrColorRow(PropertyGrid* grid,
                            const std::shared_ptr<helper::Parameter>& parameter) {
    // Only colour parameters are handled in this function; every other kind gets its row from
    // addParameterRow.
    if (parameter->type != helper::Parametertype::Color) {
        addParameterRow(grid, parameter);
        return;
    }
    // A parameter typed Color that is not a ColorParamater gets no row at all and is skipped
    // without notice.
    const auto p = std::dynamic_pointer_cast<helper::ColorParamater>(parameter);
    if (!p) {
        return;
    }
    auto* row = grid->addPushParameter(p->name).second;
    paintColorButton(row, colorFromInt(p->value));
    // The handler holds the button through a QPointer, so a row deleted before or during the
    // dialog reads as null and is not painted; the captured shared_ptr keeps the parameter alive
    // as long as the handler.
    QPointer<PushParameter> button = row;
    row->eventClicked += [p, button](IViewBase*) {
        // The dialog opens on the current value; an invalid result, as from a cancelled dialog,
        // leaves both the button and the value unchanged.
        const QColor chosen = colorDialog(colorFromInt(p->value));
        if (!chosen.isValid() || !button) {
            return;
        }
        paintColorButton(button, chosen);
        // Colour parameters have no setter and send no change notification.
        p->value = colorToInt(chosen);
    };
}

} // namespace

// With buttons, row 0 of the frame's grid holds the button strip and row 1 the accordion; without
// them only row 1 is filled. multiExpand is handed straight to the accordion.
QtPropertyView::QtPropertyView(const std::wstring& title, QWidget* parent, bool withButtons,
                               bool multiExpand)
    : QDockWidget(QString::fromStdWString(title), parent), accordion_(new QtAccordion(this)),
      withButtons_(withButtons) {
    accordion_->setMultiExpandEnabled(multiExpand);
    // The button handlers pass the dock on as its IViewBase, the sender onReset and onUpdate
    // receive.
    IViewBase* self = this;

    auto* frame = new QFrame(this);
    auto* layout = new QGridLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 0 keeps the button strip at its natural height.
    layout->setRowStretch(0, 0);
    if (withButtons) {
        resetButton_ = new QPushButton(QStringLiteral("Reset"), frame);
        resetButton_->setStyleSheet(resetButtonStyle);
        connect(resetButton_, &QPushButton::clicked, this,
                guarded("QtPropertyView", [this, self] { onReset(self); }));
        updateButton_ = new QPushButton(QStringLiteral("Update"), frame);
        updateButton_->setStyleSheet(updateButtonStyle);
        connect(updateButton_, &QPushButton::clicked, this,
                guarded("QtPropertyView", [this, self] { onUpdate(self); }));

        auto* buttons = new QFrame(frame);
        auto* buttonLayout = new QHBoxLayout(buttons);
        buttonLayout->setSpacing(0);
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        // Update is added first, so it sits on the left and Reset on the right.
        buttonLayout->addWidget(updateButton_, 0);
        buttonLayout->addWidget(resetButton_, 0);
        layout->addWidget(buttons, 0, 0);
        // Row 1 gets every spare pixel of height, so the accordion grows with the dock while the
        // buttons do not.
        layout->setRowStretch(1, 1);
    }
    layout->addWidget(accordion_, 1, 0);
    setWidget(frame);

    setMinimumWidth(360);
    setMaximumSize(2160, 2160);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QtPropertyView::~QtPropertyView() {
    // The rows go while the dock's members still exist, so nothing they report in their
    // destruction reaches a half-destroyed dock.
    delete widget();
}

// With buttons, groups are found by page title, "_" and group title, so page "Image" and group
// "Color" give "Image_Color". A key whose grid was deleted, which makes its QPointer null, falls
// through, and a new title and grid are appended to the same page. Without buttons the page
// argument is ignored and the group names the page.
PropertyGrid* QtPropertyView::get_page(const std::wstring& page, const std::wstring& group) {
    if (withButtons_) {
        QtAccordionPage* found = accordion_->findPage(page);
        const std::wstring key = page + L"_" + group;
        if (found) {
            const auto known = groups_.find(key);
            if (known != groups_.end() && known->second) {
                return known->second;
            }
        } else {
            // A missing page is created, then gets its first title label and grid below.
            found = accordion_->addPage(page, true);
        }
        // The title label goes into the page's content before its grid, so each group reads as a
        // title bar followed by its rows.
        auto* label = new QLabel(QString::fromStdWString(group), found->contentFrame());
        label->setObjectName(QStringLiteral("Label"));
        label->setStyleSheet(groupTitleStyle);
        // The style sheet's heights only apply once the label is polished.
        label->setFixedHeight(24);
        found->content()->addWidget(label);
        PropertyGrid* grid = newGrid(found);
        groups_[key] = grid;
        return grid;
    }

    // In a dock without buttons each group is a page of its own, holding at most the one grid
    // looked up below.
    QtAccordionPage* found = accordion_->findPage(group);
    if (!found) {
        return newGrid(accordion_->addPage(group, true));
    }
    // Only the first content item is checked. When clear(page) has emptied the page, count is 0
    // and a fresh grid is made for it.
    if (found->content()->count() > 0) {
        if (auto* grid = dynamic_cast<PropertyGrid*>(found->content()->itemAt(0)->widget())) {
            return grid;
        }
    }
    return newGrid(found);
}

// Closing goes through QDockWidget, which leads to closeEvent and the onClose report.
void QtPropertyView::close() {
    QDockWidget::close();
}

// groups_ is emptied together with the pages, so no key refers to a group of a page that no longer
// exists.
void QtPropertyView::clear() {
    accordion_->clear();
    groups_.clear();
}

// Only the first page with that title that still has content is touched, and only its first widget
// is removed and deleted; the page itself stays. In a dock without buttons that widget is the
// page's single grid.
void QtPropertyView::clear(const std::wstring& page) {
    for (QtAccordionPage* candidate : accordion_->pages()) {
        if (candidate->title() != page || candidate->content()->count() == 0) {
            continue;
        }
        QLayoutItem* item = candidate->content()->takeAt(0);
        delete item->widget();
        delete item;
        return;
    }
}

void QtPropertyView::addPage(const std::wstring& page, const std::wstring& group) {
    get_page(page, group);
}

// Painting is suspended while each page's content and the accordion are updated, and turning
// updates back on repaints once.
void QtPropertyView::updateLayout() {
    setUpdatesEnabled(false);
    for (QtAccordionPage* page : accordion_->pages()) {
        page->content()->update();
    }
    accordion_->update();
    setUpdatesEnabled(true);
}

// Returns the title of the first expanded page, or an empty string when none is open.
std::wstring QtPropertyView::selectedCategory() {
    for (QtAccordionPage* page : accordion_->pages()) {
        if (isExpanded(page)) {
            return page->title();
        }
    }
    return {};
}

// An empty name selects the first page. A name that matches no page, or an empty name in a dock
// with no pages, leaves the selection as it is.
void QtPropertyView::selectCategory(const std::wstring& page) {
    const auto pages = accordion_->pages();
    if (page.empty() && pages.empty()) {
        return;
    }
    QtAccordionPage* found = accordion_->findPage(page.empty() ? pages.front()->title() : page);
    if (!found) {
        return;
    }
    found->updateLayout();
    accordion_->expandItem(found);
}

// get_page gets an empty page and title as group: in a dock without buttons the title names the
// page, and with buttons the group is filed under page "". Every non-null parameter gets a row
// except one named "Enabled".
void QtPropertyView::addParameters(const std::wstring& title, const Parameters& parameters) {
    PropertyGrid* grid = get_page(L"", title);
    if (!grid) {
        return;
    }
    for (const auto& parameter : parameters) {
        if (parameter && parameter->name != L"Enabled") {
            addParameterOrColorRow(grid, parameter);
        }
    }
    // Laid out once the toolkit has sized the new rows; the page is looked up again then, so a
    // dock cleared in between is left alone.
    QTimer::singleShot(0, this, guarded("QtPropertyView", [this, title] { refreshPage(title); }));
}

// Each page with that title is collapsed, laid out and expanded again, so it ends up open even if
// it was closed before.
void QtPropertyView::refreshPage(const std::wstring& title) {
    for (QtAccordionPage* page : accordion_->pages()) {
        if (page->title() != title) {
            continue;
        }
        accordion_->collapseItem(page);
        page->updateLayout();
        accordion_->expandItem(page);
    }
}

std::shared_ptr<IPropertyViewPushParamater>
QtPropertyView::addPushProperty(const std::wstring& page, const std::wstring& group,
                                const std::wstring& label) {
    // Each add*Property adds a row to the grid of (page, group) and wraps the label and the row in
    // a handle, through which the caller later drives the row and hears its events.
    auto [l, row] = get_page(page, group)->addPushParameter(label);
    return QtPropertyViewPushParam::create(l, row);
}

std::shared_ptr<IPropertyViewSwitchParamater>
QtPropertyView::addSwitchProperty(const std::wstring& page, const std::wstring& group,
                                  const std::wstring& label, bool value) {
    auto [l, row] = get_page(page, group)->addBoolParameter(label, value);
    return QtPropertyViewSwitchParamater::create(l, row);
}

std::shared_ptr<IPropertyViewRangeParameter>
QtPropertyView::addRangeProperty(const std::wstring& page, const std::wstring& group,
                                 const std::wstring& label, int value, int minimum, int maximum) {
    // The interface passes value, minimum, maximum, while the grid takes minimum, maximum, value.
    // For example, (5, 0, 10) becomes addIntParamater(label, 0, 10, 5).
    auto [l, row] = get_page(page, group)->addIntParamater(label, minimum, maximum, value);
    return QtPropertyViewRangeParameter::create(l, row);
}

std::shared_ptr<IPropertyViewColorParameter>
QtPropertyView::addColorProperty(const std::wstring& page, const std::wstring& group,
                                 const std::wstring& label, int color) {
    // A colour is a push row; the handle paints the button with the colour and opens the colour
    // dialog on click.
    auto [l, row] = get_page(page, group)->addPushParameter(label);
    return QtPropertyViewColorParameter::create(l, row, color);
}

std::shared_ptr<IPropertyViewAbsParameter>
QtPropertyView::addAbsProperty(const std::wstring& page, const std::wstring& group,
                               const std::wstring& label, float value, float minimum,
                               float maximum) {
    // Same reordering as addRangeProperty: minimum and maximum first, then value.
    auto [l, row] = get_page(page, group)->addFloatParamater(label, minimum, maximum, value);
    return QtPropertyViewAbsParameter::create(l, row);
}

std::shared_ptr<IPropertyViewExposureParameter>
QtPropertyView::addExposureProperty(const std::wstring& page, const std::wstring& group,
                                    const std::wstring& label, float value, float minimum,
                                    float maximum) {
    auto [l, row] = get_page(page, group)->addExposureParamater(label, minimum, maximum, value);
    return QtPropertyViewExposureParameter::create(l, row);
}

std::shared_ptr<IPropertyViewListParameter>
QtPropertyView::addListProperty(const std::wstring& page, const std::wstring& group,
                                const std::wstring& label, const std::vector<std::wstring>& values,
                                const std::wstring& selected) {
    auto [l, row] = get_page(page, group)->addListParameter(label, values, selected);
    return QtPropertyViewListParameter::create(l, row);
}

std::shared_ptr<IPropertyViewDynListParameter> QtPropertyView::addDynListProperty(
    const std::wstring& page, const std::wstring& group, const std::wstring& label,
    const std::vector<std::wstring>& values, const std::wstring& selected) {
    auto [l, row] = get_page(page, group)->addDynListParameter(label, values, selected);
    return QtPropertyDynListParameter::create(l, row);
}

std::shared_ptr<IPropertyViewStringParameter>
QtPropertyView::addStringProperty(const std::wstring& page, const std::wstring& group,
                                  const std::wstring& label, const std::wstring& text) {
    auto [l, row] = get_page(page, group)->addStringParameter(label, text);
    return QtPropertyViewStringParamater::create(l, row);
}

std::shared_ptr<IPropertyViewFilenameParameter>
QtPropertyView::addFilenameParameter(const std::wstring& page, const std::wstring& group,
                                     const std::wstring& label, const std::wstring& filename) {
    auto [l, row] = get_page(page, group)->addFilenameParameter(label, filename);
    return QtPropertyViewFilenameParamater::create(l, row);
}

// One flag per page, in the accordion's order. For example, pages A open and B closed store {true,
// false}.
void QtPropertyView::savePagelayout() {
    pageLayout_.clear();
    for (QtAccordionPage* page : accordion_->pages()) {
        pageLayout_.push_back(isExpanded(page));
    }
}

// Restoring waits for the event loop, so pages added in the same pass already exist when the flags
// are matched.
void QtPropertyView::loadPageLayout() {
    QTimer::singleShot(0, this, guarded("QtPropertyView", [this] { restorePageLayout(); }));
}

// The flags are applied only when the page count equals the saved count; after pages were added or
// removed, nothing changes. Each page is collapsed first, and only the saved open ones are laid
// out and expanded.
void QtPropertyView::restorePageLayout() {
    const auto pages = accordion_->pages();
    if (pages.empty() || pages.size() != pageLayout_.size()) {
        return;
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        accordion_->collapseItem(pages[i]);
        if (pageLayout_[i]) {
            pages[i]->updateLayout();
            accordion_->expandItem(pages[i]);
        }
    }
}

// Brings the dock to the top of its stack.
void QtPropertyView::focus() {
    raise();
}

// Not counted: with nested begin/end pairs, the first endUpdate already turns painting back on.
void QtPropertyView::beginUpdate() {
    setUpdatesEnabled(false);
}

void QtPropertyView::endUpdate() {
    setUpdatesEnabled(true);
}

// Runs the work at once; painting is not suspended around it, and an empty function is ignored.
void QtPropertyView::startUpdate(const std::function<void()>& work) {
    if (work) {
        work();
    }
}

// Each page is laid out before it is expanded, as in selectCategory and restorePageLayout.
void QtPropertyView::expandAll() {
    for (QtAccordionPage* page : accordion_->pages()) {
        page->updateLayout();
        accordion_->expandItem(page);
    }
}

// The dock reports itself as closing before Qt's own handling of the close.
void QtPropertyView::closeEvent(QCloseEvent* event) {
    runGuarded("QtPropertyView", [this] { onClose(this); });
    QDockWidget::closeEvent(event);
}

} // namespace app::QtView
