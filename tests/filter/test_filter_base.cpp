// What every live filter shares: the enabled state, kernel selection by type pair and the
// error of a filter without a kernel.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "filter/converter.h"
#include "filter/filter_base.h"
#include "filter/invert_filter.h"
#include "frame.h"

namespace {

using filter_test::Frame;
using zor_imagesource::image_type;

// Writes a marker byte so tests can see which kernel ran.
template <image_type In, image_type Out, std::uint8_t Marker>
class MarkKernel : public filter::FilterKernel {
public:
    // Registers the In to Out pair with the base. transform ignores the source and writes Marker
    // into the first destination byte through a cast-away const.
    MarkKernel() : FilterKernel(In, Out) {}
    void transform(filter::FilterBase*, const zor_imagesource::image_descriptor&,
                   const zor_imagesource::image_descriptor& dst) override {
        const_cast<std::uint8_t*>(dst.data)[0] = Marker;
    }
};

class TwoKernelFilter : public filter::FilterBase {
public:
    // The wide name holds a non-ASCII é, which the error message must carry as its UTF-8 bytes C3
    // A9.
    TwoKernelFilter() : FilterBase(L"Tést") {
        // Two kernels take MONO8. The first registered one outputs MONO8 and has marker 1.
        add_kernel<MarkKernel<image_type::MONO8, image_type::MONO8, 1>>();
        add_kernel<MarkKernel<image_type::MONO8, image_type::RGB32, 2>>();
        add_kernel<MarkKernel<image_type::RGB32, image_type::RGB32, 3>>();
    }
    std::shared_ptr<filter::FilterKernel> current() const { return kernel; }
};

// The one parameter is Enabled. It starts false and is switched through setValue by name.
TEST(FilterBase, NewFilterIsDisabledWithoutKernelAndDeclaresEnabled) {
    TwoKernelFilter f;
    EXPECT_FALSE(f.enabled());
    EXPECT_EQ(f.current(), nullptr);
    ASSERT_EQ(f.parameterList.size(), 1u);
    EXPECT_EQ(f.parameterList[0]->name, L"Enabled");
    f.setValue(L"Enabled", true);
    EXPECT_TRUE(f.enabled());
}

TEST(FilterBase, TransformWithoutKernelThrowsWithUtf8Name) {
    TwoKernelFilter f;
    Frame frame(image_type::YUV422, 2, 2);
    // No kernel takes YUV422, so selection fails and transform throws with the UTF-8 name.
    EXPECT_FALSE(f.initializeKernel(image_type::YUV422));
    try {
        f.transform(frame.d, frame.d);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No Kernel available in Filter: T\xc3\xa9st");
    }
}

// Selection by input picks the first registered MONO8 kernel. Repeating it creates a new kernel
// object each time. The supported inputs list one entry per kernel, so MONO8 appears twice.
TEST(FilterBase, SelectionByInputTakesFirstRegisteredAndAlwaysMakesANewKernel) {
    TwoKernelFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    EXPECT_EQ(f.outputType(), image_type::MONO8);
    const auto first = f.current();
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    EXPECT_NE(f.current(), first);
    EXPECT_EQ(f.getSupportedInputFormats(),
              (std::vector<image_type>{image_type::MONO8, image_type::MONO8, image_type::RGB32}));
}

// Selecting the same pair again keeps the current object; a different pair replaces it.
TEST(FilterBase, SelectionBySamePairKeepsKernelObject) {
    TwoKernelFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8, image_type::RGB32));
    const auto first = f.current();
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8, image_type::RGB32));
    EXPECT_EQ(f.current(), first);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8, image_type::MONO8));
    EXPECT_NE(f.current(), first);
    EXPECT_EQ(f.inputType(), image_type::MONO8);
    EXPECT_EQ(f.outputType(), image_type::MONO8);
}

// A failed selection, by pair or by input, clears the kernel, so transform throws until a
// selection succeeds.
TEST(FilterBase, FailedSelectionDropsPreviousKernel) {
    TwoKernelFilter f;
    Frame frame(image_type::MONO8, 1, 1);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    EXPECT_FALSE(f.initializeKernel(image_type::RGB32, image_type::MONO8));
    EXPECT_EQ(f.current(), nullptr);
    EXPECT_THROW(f.transform(frame.d, frame.d), std::runtime_error);

    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    EXPECT_FALSE(f.initializeKernel(image_type::BGGR16));
    EXPECT_EQ(f.current(), nullptr);

    // The next successful selection makes the filter usable again.
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8, image_type::RGB32));
    f.transform(frame.d, frame.d);
    // Marker 2 shows that the MONO8 to RGB32 kernel ran. The frame's type does not matter to
    // MarkKernel.
    EXPECT_EQ(frame.bytes[0], 2);
}

TEST(FilterBase, ConverterListsInputOncePerKernel) {
    filter::Converter c;
    const auto inputs = c.getSupportedInputFormats();
    // One entry per registered pair: 33. RGB32 is the input of 8 of them: MONO8, MONO16, RGB24,
    // RGB64 and four Bayer types.
    ASSERT_EQ(inputs.size(), 33u);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), image_type::RGB32), 8);
    EXPECT_EQ(inputs.front(), image_type::RGB24);
    EXPECT_EQ(inputs.back(), image_type::GBRG16);
    EXPECT_EQ(c.name, L"Converter");
    Frame frame(image_type::YUV422, 2, 2);
    try {
        c.transform(frame.d, frame.d);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No Kernel available in Filter: Converter");
    }
}

TEST(FilterBase, InvertRejectsYuv) {
    filter::InvertFilter f;
    Frame frame(image_type::YUV422, 2, 2);
    EXPECT_FALSE(f.initializeKernel(image_type::YUV422));
    EXPECT_THROW(f.transform(frame.d, frame.d), std::runtime_error);
}

} // namespace
