// FilterBase's kernel selection and dispatch, and the pixel size and colour checks of image types.

#include "filter/filter_base.h"

#include <algorithm>
#include <stdexcept>

#include "helper/text.h"

namespace filter {

using zor_imagesource::image_type;

// Every filter registers "Enabled" first and with the value false, so a newly created filter stays
// out of the pipeline's chain until something switches it on.
FilterBase::FilterBase(const std::wstring& name_) : name(name_) {
    enabledParameter = addBoolParameter(L"Enabled", false, false);
}

FilterBase::~FilterBase() = default;

// Reports false when no parameter object is held, rather than dereferencing a null pointer.
bool FilterBase::enabled() const {
    return enabledParameter && enabledParameter->value;
}

std::vector<image_type> FilterBase::getSupportedInputFormats() const {
    std::vector<image_type> types;
    types.reserve(kernelFactories.size());
    for (const auto& factory : kernelFactories) {
        types.push_back(factory.inputType);
    }
    return types;
}

// Preferred colour inputs are copied first even when no kernel takes them, and the supported types
// follow without duplicates. Example: preferred {RGB32}, supported {MONO8, RGB32}, from RGB24
// gives {RGB32, MONO8}. From MONO16 it gives {MONO8, RGB32} unchanged.
std::vector<image_type> FilterBase::getConversionCandidates(image_type from) const {
    auto supported = getSupportedInputFormats();
    if (!is_colour_type(from) || preferredColourInputs.empty()) {
        return supported;
    }
    std::vector<image_type> candidates = preferredColourInputs;
    for (const auto type : supported) {
        if (std::find(candidates.begin(), candidates.end(), type) == candidates.end()) {
            candidates.push_back(type);
        }
    }
    return candidates;
}

std::vector<KernelFactory>::iterator FilterBase::findFactory(image_type input) {
    return std::find_if(kernelFactories.begin(), kernelFactories.end(),
                        [input](const KernelFactory& f) { return f.inputType == input; });
}

// The kernel is dropped before the lookup, so an unknown input leaves no kernel selected and a
// later transform throws.
bool FilterBase::initializeKernel(image_type input) {
    kernel.reset();
    const auto it = findFactory(input);
    if (it == kernelFactories.end()) {
        return false;
    }
    kernel = it->create();
    return true;
}

bool FilterBase::initializeKernel(image_type input, image_type output) {
    // Keeps the same kernel object while the pair is unchanged; a mismatch drops the kernel even
    // when no factory matches.
    if (kernel && kernel->inputType == input && kernel->outputType == output) {
        return true;
    }
    kernel.reset();
    for (const auto& factory : kernelFactories) {
        if (factory.inputType == input && factory.outputType == output) {
            kernel = factory.create();
            return true;
        }
    }
    return false;
}

// A missing kernel here is a calling-order error, hence logic_error; transform below throws
// runtime_error.
image_type FilterBase::inputType() const {
    if (!kernel) {
        throw std::logic_error("FilterBase::inputType: no kernel selected");
    }
    return kernel->inputType;
}

image_type FilterBase::outputType() const {
    if (!kernel) {
        throw std::logic_error("FilterBase::outputType: no kernel selected");
    }
    return kernel->outputType;
}

void FilterBase::transform(const zor_imagesource::image_descriptor& source,
                           const zor_imagesource::image_descriptor& destination) {
    if (!kernel) {
        throw std::runtime_error("No Kernel available in Filter: " + helper::wstring_to_utf8(name));
    }
    // The kernel receives this filter so that it can read the parameters at each call.
    kernel->transform(this, source, destination);
}

bool is_colour_type(image_type type) {
    return type == image_type::RGB24 || type == image_type::RGB32 || type == image_type::RGB64;
}

} // namespace filter
