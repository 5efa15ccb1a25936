// The toolkit drawn by the QPainter back end with the shipped style sheet: a window holding a
// property grid with every row type, and a ribbon. The pictures go to <build>/test-output/ for
// review; the tests check a few pixels of them.
#include <cmath>
#include <filesystem>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "app/qt/QtGraphicsContext.h"
#include "resource_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/combobox.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/property_grid.h"
#include "zorgx/gui/range_slider.h"
#include "zorgx/gui/toolbar.h"
#include "zorgx/gui/window.h"
#include "zorgx/image.h"

namespace {

using zorgx::Control;

// Caller memory of one picture, red-first RGBA, cleared to a dark grey.
struct Picture {
    // Multiplies in size_t so large pictures do not overflow int; every pixel becomes 40,40,40
    // with alpha 255, the colour the tests expect outside the window.
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4) {
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = bytes[i + 1] = bytes[i + 2] = 40;
            bytes[i + 3] = 255;
        }
    }
    // The QImage only wraps bytes without owning them; copy() detaches it, so the returned image
    // stays valid after the Picture changes or goes away.
    QImage image() const {
        return QImage(bytes.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
    }
    // Writes into test-output under CALIQO_BUILD_DIR, creating the folder first; a failed save
    // ends this helper and marks the test failed.
    void save(const char* name) const {
        const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(image().save(QString::fromStdString((folder / name).string())));
    }
    int width, height;
    std::vector<std::uint8_t> bytes;
};

class ReviewTest : public ::testing::Test {
protected:
    void start(Picture& picture) {
        // The graphics draws straight into picture.bytes with a stride of width * 4, so the
        // Picture must outlive g.
        g = app::QtView::createMemoryGraphics(picture.bytes.data(), picture.width, picture.height,
                                              picture.width * 4, zorgx::PixelFormat::RGB32, false);
        ui.initialize(*g);
        ASSERT_TRUE(ui.initialized()) << "the shipped style sheet reads completely";
    }
    // update lays out the controls, render draws them, and flush comes last so the drawing reaches
    // the bytes before a test reads or saves them.
    void draw() {
        ui.update(*g);
        ui.render(*g);
        g->flush();
    }
    // The gui was initialised with *g, so it is deinitialised before the graphics is released.
    void TearDown() override {
        ui.deinitialize();
        g.reset();
    }
    // A simple icon of ours: a ring in the colour on a transparent square.
    std::shared_ptr<zorgx::Image> icon(int size, std::uint8_t r, std::uint8_t gr, std::uint8_t b) {
        // Zero-filled, so every pixel outside the ring is transparent.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4, 0);
        // For size 20 the centre is 9.5, so a pixel belongs to the ring when its distance d
        // satisfies 5.225 < d < 9.5.
        const float c = (size - 1) * 0.5f;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const float d = std::hypot(x - c, y - c);
                if (d < c && d > c * 0.55f) {
                    std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
                    p[0] = b; // blue-first bytes, as loaded images are
                    p[1] = gr;
                    p[2] = r;
                    p[3] = 255;
                }
            }
        }
        // The image is created by g, so it belongs to this graphics and can be drawn only through
        // it.
        auto image = g->createImage(size, size, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
        image->updateContent(px.data(), size, size, size * 4, zorgx::PixelFormat::RGB32, 0);
        return image;
    }

    // Points the gui at the build's data folder, so start() reads the shipped style sheet rather
    // than a test sheet.
    ScopedResourceFolder folder{build_data_folder()};
    std::unique_ptr<zorgx::Graphics> g;
    zorgx::gui ui;
};

TEST_F(ReviewTest, PropertyGridWithEveryRowType) {
    Picture picture(560, 470);
    start(picture);
    auto window =
        Control::create_new<zorgx::Window>(ui, 20, 20, 520, 430, L"Camera settings", nullptr);
    window->set_icon(icon(20, 0, 122, 204));
    const zorgx::Rect c = window->clientrect();
    // The grid is as wide as the window's client area; its height is given as 10.
    auto grid = Control::create_new<zorgx::PropertyGrid>(ui, 0, 0, c.right - c.left, 10, window);
    grid->add_range_parameter(L"Exposure (ms)", 42, 1, 100, nullptr);
    grid->add_abs_parameter(L"Gamma", 0.45f, 0.0f, 1.0f, nullptr);
    grid->add_string_parameter(L"Image folder", L"/home/user/Pictures", nullptr);
    grid->add_push_parameter(L"White balance", L"Once", nullptr);
    grid->add_switch_parameter(L"Auto exposure", true, nullptr);
    grid->add_list_paramater(L"Format", L"RGB32", {L"MONO8", L"RGB24", L"RGB32"}, nullptr);
    grid->add_info_label(L"Note", L"Settings apply to the open camera at once.");
    grid->set_param_text(L"", L"Note");
    grid->set_selected_row(0);
    draw();
    picture.save("toolkit_property_grid.png");

    const QImage image = picture.image();
    // The window's title band and the grid's panel colour come from the sheet.
    EXPECT_EQ(image.pixel(200, 30), qRgb(0x2d, 0x2d, 0x30));
    EXPECT_EQ(image.pixel(5, 5), qRgb(40, 40, 40)) << "outside the window";
    // Each of the seven add calls above contributes one row, the info label included.
    EXPECT_EQ(grid->row_count(), 7u);
}

TEST_F(ReviewTest, Ribbon) {
    Picture picture(720, 150);
    start(picture);
    auto tab = Control::create_new<zorgx::RibbonTab>(ui, 0, 0, 720, 150, L"Home", nullptr);
    // The groups are created at the origin with width 10; the checks at the end show where the tab
    // puts them.
    auto device = Control::create_new<zorgx::RibbonGroup>(ui, 0, 0, 10, 120, nullptr);
    auto capture = Control::create_new<zorgx::RibbonGroup>(ui, 0, 0, 10, 120, nullptr);
    auto view = Control::create_new<zorgx::RibbonGroup>(ui, 0, 0, 10, 120, nullptr);
    for (const auto& group : {device, capture, view}) {
        tab->add_group(group);
    }
    auto button = [&](const std::shared_ptr<zorgx::RibbonGroup>& group, const wchar_t* text,
                      std::uint8_t r, std::uint8_t gr, std::uint8_t b) {
        auto item = Control::create_new<zorgx::ToolButton>(ui, text);
        item->image = icon(32, r, gr, b);
        group->add_tool_item(item);
        return item;
    };
    button(device, L"Open", 0, 122, 204);
    button(device, L"Properties", 0, 122, 204);
    device->add_tool_item(Control::create_new<zorgx::ToolSeperator>(ui));
    // Only Start is made a toggle button here.
    button(device, L"Start", 60, 200, 90)->toggles = true;
    button(capture, L"Snap", 230, 230, 230);
    button(capture, L"Sequence", 230, 230, 230);
    auto record = button(capture, L"Record", 232, 17, 35);
    // Record is marked toggled even though its toggles flag is not set.
    record->toggled = true;
    auto zoom = Control::create_new<zorgx::ToolButtonList>(ui, L"Zoom");
    zoom->image = icon(32, 200, 200, 60);
    for (const wchar_t* z : {L"25 %", L"50 %", L"100 %", L"200 %"}) {
        zoom->add_item(z);
    }
    view->add_tool_item(zoom);
    button(view, L"Rotate", 200, 200, 60);
    draw();
    picture.save("toolkit_ribbon.png");

    // The tab lays the groups side by side from x = 0, each one starting where the previous one
    // ends.
    EXPECT_EQ(capture->position().x, device->width());
    EXPECT_EQ(view->position().x, device->width() + capture->width());
    const QImage image = picture.image();
    const zorgx::Vec2<int> r = record->absolute_position();
    // Samples a pixel 5 pixels inside the top-left corner of the Record button.
    EXPECT_EQ(image.pixel(r.x + 5, r.y + 5), qRgb(0x00, 0x7a, 0xcc))
        << "a toggled button is drawn with its down state";
}

} // namespace
