#pragma once

// FilterBase, the named whole-frame image operation with its parameters and its kernels chosen by
// image type, and FilterKernel, the pixel loop for one input and one output type.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helper/parameter_container.h"
#include "imagesource/image_descriptor.h"
#include "imagesource/image_type.h"

namespace filter {

class FilterBase;

// The pixel loop of a filter for one input and one output image type.
//
// Kernels hold no state besides their two types: whatever else they need (parameters,
// tables) they read from the filter handed to each call. They never throw, never log and
// allocate nothing; they trust the descriptors they are given.
class FilterKernel {
public:
    FilterKernel(zor_imagesource::image_type input, zor_imagesource::image_type output)
        : inputType(input), outputType(output) {}
    virtual ~FilterKernel() = default;
    FilterKernel(const FilterKernel&) = delete;
    FilterKernel& operator=(const FilterKernel&) = delete;

    // Writes the pixels `destination` points to from `source`.
    virtual void transform(FilterBase* filter, const zor_imagesource::image_descriptor& source,
                           const zor_imagesource::image_descriptor& destination) = 0;

    const zor_imagesource::image_type inputType;
    const zor_imagesource::image_type outputType;
};

// Registers one kernel class with a filter.
struct KernelFactory {
    zor_imagesource::image_type inputType = zor_imagesource::image_type::none;
    zor_imagesource::image_type outputType = zor_imagesource::image_type::none;
    std::function<std::shared_ptr<FilterKernel>()> create;
};

// A named whole-frame image operation with its own parameter store and one kernel per image
// type it handles. The kernel is chosen at run time from the image types a caller needs:
//   1. initializeKernel(input) or initializeKernel(input, output),
//   2. optionally inputType() / outputType(),
//   3. transform(source, destination) once per frame.
//
// There is no lock: selection and transform run on the thread that uses the filter, while
// parameters (including "Enabled") may be set from another thread.
class FilterBase : public helper::ParameterContainer {
public:
    virtual ~FilterBase() = 0;
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;

    // Value of the parameter "Enabled".
    bool enabled() const;

    // Input type of every registered kernel, in registration order (duplicates kept).
    std::vector<zor_imagesource::image_type> getSupportedInputFormats() const;
    // The types the pipeline tries, in order, when a frame of type `from` must be converted
    // before this filter: the supported inputs, with the filter's preferred colour inputs first
    // when `from` is a colour type.
    std::vector<zor_imagesource::image_type>
    getConversionCandidates(zor_imagesource::image_type from) const;

    // First factory whose input type is `input`, or the end.
    std::vector<KernelFactory>::iterator findFactory(zor_imagesource::image_type input);

    // Drops the current kernel and selects a new one from the first factory for `input`.
    bool initializeKernel(zor_imagesource::image_type input);
    // Keeps the current kernel when it already has this pair; otherwise drops it and selects
    // a new one from the factory of exactly this pair.
    bool initializeKernel(zor_imagesource::image_type input, zor_imagesource::image_type output);

    // Types of the current kernel; only valid while a kernel is selected (throw otherwise).
    zor_imagesource::image_type inputType() const;
    zor_imagesource::image_type outputType() const;

    // Runs the current kernel; throws std::runtime_error "No Kernel available in Filter: <name>"
    // when none is selected.
    virtual void transform(const zor_imagesource::image_descriptor& source,
                           const zor_imagesource::image_descriptor& destination);

    const std::wstring name;

protected:
    explicit FilterBase(const std::wstring& name);

    // Registers kernel class K; the registration order is the filter's preference order.
    template <typename K>
    void add_kernel() {
        const auto probe = std::make_shared<K>();
        kernelFactories.push_back(KernelFactory{probe->inputType, probe->outputType,
                                                [] { return std::make_shared<K>(); }});
    }

    std::vector<KernelFactory> kernelFactories;
    std::shared_ptr<FilterKernel> kernel;
    std::shared_ptr<helper::boolParameter> enabledParameter;
    // Inputs tried first when a colour frame (RGB24, RGB32, RGB64) must be converted for
    // this filter, so that filters that work per channel keep the colour. Empty by default.
    std::vector<zor_imagesource::image_type> preferredColourInputs;
};

// True for RGB24, RGB32 and RGB64.
bool is_colour_type(zor_imagesource::image_type type);

// Bytes of one pixel: RGB24 3, RGB32 4, RGB64 8, MONO16, 16-bit Bayer and YUV422 2, 8-bit
// types 1, none 0.
using zor_imagesource::bytes_per_pixel;

} // namespace filter
