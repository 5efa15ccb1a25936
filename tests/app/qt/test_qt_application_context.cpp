// The Qt application context's services without a display: filter texts of the file dialogs,
// the image-save extension, the pixmap cache, the splash screen and drawing into images.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <QImage>

#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtSplash.h"
#include "helper/folders.h"
#include "temp_folder.h"
#include "zorgx/graphics.h"

namespace {

using application::make_dialog_filters;

// For an empty list, both the filter and the selection are empty. A single pair appears on its
// own, with no combined group. With two or more pairs, a combined group listing every pattern
// comes first, and the entries are joined by ";; ". The selection still opens on the first pair
// rather than on the group. Only the individual pairs are keys in extensions, so the combined
// group maps to nothing.
TEST(DialogFilters, EntriesInOrderOpeningOnTheFirstPair) {
    const auto none = make_dialog_filters(L"Image Files", {});
    EXPECT_TRUE(none.filter.isEmpty());
    EXPECT_TRUE(none.selected.isEmpty());

    const auto one = make_dialog_filters(L"Image Files", {{L"PNG", L".png"}});
    EXPECT_EQ(one.filter, "PNG (*.png)");
    EXPECT_EQ(one.selected, "PNG (*.png)");

    const auto two = make_dialog_filters(L"Image Files", {{L"BMP", L".bmp"}, {L"PNG", L".png"}});
    EXPECT_EQ(two.filter, "Image Files (*.bmp *.png );; BMP (*.bmp);; PNG (*.png)");
    EXPECT_EQ(two.selected, "BMP (*.bmp)");
    EXPECT_EQ(two.extensions.at("PNG (*.png)"), L".png");
    EXPECT_EQ(two.extensions.count("Image Files (*.bmp *.png )"), 0u);
}

// The pattern of the selected filter replaces the name's extension, or is appended when the name
// has none. "All Files (*)" gives no extension, and the case shows it falling back to .bmp. The
// dot inside the folder "v1.2" is not taken as an extension.
TEST(ImageSaveDialog, TheSelectedFilterDecidesTheExtension) {
    struct Case {
        const wchar_t* name;
        const char* filter;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"/img/shot.jpg", "PNG Files (*.png)", L"/img/shot.png"},
        {L"/img/shot.tga", "All Files (*)", L"/img/shot.bmp"},
        {L"/img/shot", "JPEG Files (*.jpg)", L"/img/shot.jpg"},
        {L"/img/shot.png", "Bitmap (*.bmp)", L"/img/shot.bmp"},
        {L"/img/v1.2/shot", "PNG Files (*.png)", L"/img/v1.2/shot.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(application::image_file_with_filter_extension(c.name, c.filter), c.result)
            << c.filter;
    }
}

TEST(Pixmaps, LoadedOnceAndAMissingFileIsNotRetried) {
    TempFolder folder;
    // Both paths point at the temp folder, so the bare name "here.png" resolves to the picture
    // saved there.
    helper::setup_directory_paths(folder.path(), folder.path() / "propstore");
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.path() / "here.png").string())));

    application::qt_context context;
    EXPECT_EQ(context.loadPixmap(L"here.png").size(), QSize(4, 3));
    // The first miss is remembered, so the later.png saved next still loads as null.
    EXPECT_TRUE(context.loadPixmap(L"later.png").isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.path() / "later.png").string())));
    EXPECT_TRUE(context.loadPixmap(L"later.png").isNull());
    // With the file deleted, the cached 4 by 3 pixmap is still returned.
    std::filesystem::remove(folder.path() / "here.png");
    EXPECT_EQ(context.loadPixmap(L"here.png").size(), QSize(4, 3));
    // The paths are reset so that later tests do not look in the temp folder, which is removed at
    // the end of this scope.
    helper::setup_directory_paths({}, {});
}

TEST(Splash, TheSpinnerTurnsOnceEverySixtyPaints) {
    QPixmap picture(640, 360);
    picture.fill(Qt::black);
    application::qt_splash splash(picture);
    (void)splash.grab();
    // grab() forces one paint, so the counter has already moved once, from 0 to 0.2, and paints
    // starts at 1.
    EXPECT_FLOAT_EQ(splash.spinnerCounter(), 0.2f);
    // 0.2 per paint up to 12: one turn in 60 paints (61 where the float sum stays just short).
    int paints = 1;
    // The cap of 100 ends the loop if the counter never wraps back to zero.
    while (splash.spinnerCounter() > 0.0f && paints < 100) {
        (void)splash.grab();
        ++paints;
    }
    EXPECT_GE(paints, 60);
    EXPECT_LE(paints, 61);
}

TEST(DrawingIntoImages, AGraphicsPaintsStraightIntoThePixels) {
    application::qt_context context;
    // The image is 8 by 4 pixels at 4 bytes each, which is 128 bytes, and the pitch of 32 equals 8
    // times 4, so there is no padding.
    std::vector<std::uint8_t> pixels(8 * 4 * 4, 0);
    zor_imagesource::image_descriptor image;
    image.type = zor_imagesource::image_type::RGB32;
    image.width = 8;
    image.height = 4;
    image.pitch = 32;
    image.data = pixels.data();
    {
        // The inner scope destroys the graphics before its pixels are checked.
        const auto g = context.graphicsFromImageDesc(image, true);
        g->clear(10, 20, 30);
    }
    // Blue, green, red, alpha in memory.
    EXPECT_EQ(pixels[0], 30);
    EXPECT_EQ(pixels[1], 20);
    EXPECT_EQ(pixels[2], 10);
    // Index 126 is the red byte of the last pixel, so the clear reached the end of the buffer.
    EXPECT_EQ(pixels[pixels.size() - 2], 10);

    // An unknown image type makes graphicsFromImageDesc throw runtime_error.
    image.type = static_cast<zor_imagesource::image_type>(99);
    EXPECT_THROW(context.graphicsFromImageDesc(image, true), std::runtime_error);
}

} // namespace
