// Building, caching and running the live filter chain of FilterPipeline, and its temporary
// buffers.

#include "filter/filter_pipeline.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "filter/brightness_contrast_filter.h"
#include "filter/converter.h"
#include "filter/invert_filter.h"
#include "filter/perspective_filter.h"
#include "filter/pixel_rows.h"
#include "filter/sobel_filter.h"
#include "filter/vignetting_filter.h"
#include "helper/section_profiler.h"

namespace filter {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// Intermediate images in the two temporary buffers are packed. runFilters overrides the pitch only
// for the caller's source and destination.
image_descriptor createTmpBuffer(std::uint32_t width, std::uint32_t height, image_type type,
                                 const std::uint8_t* data) {
    image_descriptor d;
    d.type = type;
    d.width = width;
    d.height = height;
    d.pitch = width * bytes_per_pixel(type);
    d.bottom_up = false;
    d.data = data;
    return d;
}

// The push order is the order in which enabled filters run in every chain.
FilterPipeline::FilterPipeline() {
    filters.push_back(std::make_shared<InvertFilter>());
    filters.push_back(std::make_shared<SobelFilter>());
    filters.push_back(std::make_shared<BrightnessContastFilter>());
    filters.push_back(std::make_shared<Perspective::PerspectiveFilter>());
    filters.push_back(std::make_shared<Vignetting::VignettingFilter>());
}

FilterPipeline::~FilterPipeline() = default;

void FilterPipeline::transform(const image_descriptor& source,
                               const image_descriptor& destination) {
    // Filters are collected in their fixed order and compared by pointer identity, so the same set
    // in the same order counts as unchanged.
    std::vector<std::shared_ptr<FilterBase>> enabled;
    for (const auto& f : filters) {
        if (f->enabled()) {
            enabled.push_back(f);
        }
    }

    const bool unchanged = source.type == lastInputType && destination.type == lastOutputType &&
                           enabled == lastEnabled;
    // The set is stored before building, so a failure is remembered together with the set that
    // caused it.
    lastEnabled = std::move(enabled);

    if (unchanged && buildFailed) {
        // The failure was reported when the chain was built; until something changes, frames
        // go through unfiltered.
        passThrough(source, destination);
        return;
    }
    if (!unchanged) {
        // A failed build leaves no chain behind: the previous one belongs to other settings.
        chain.clear();
        try {
            chain = buildChain(source.type, destination.type, lastEnabled);
            buildFailed = false;
        } catch (...) {
            // Recording the types here makes the next identical frame take the pass-through
            // branch, so the error is rethrown only once.
            buildFailed = true;
            lastInputType = source.type;
            lastOutputType = destination.type;
            throw;
        }
    }
    // The types are recorded only after the chain has run.
    runFilters(chain, source, destination);
    lastInputType = source.type;
    lastOutputType = destination.type;
}

std::vector<std::shared_ptr<FilterBase>>
FilterPipeline::buildChain(image_type source, image_type destination,
                           const std::vector<std::shared_ptr<FilterBase>>& enabled) {
    std::vector<std::shared_ptr<FilterBase>> steps;
    if (enabled.empty()) {
        return steps;
    }

    const auto& first = enabled.front();
    const auto supported = first->getSupportedInputFormats();
    // When the first filter takes the source type, its first kernel for that type is used.
    // Otherwise a converter to the first reachable candidate goes in front, and the kernel is
    // chosen for the converter's output.
    if (std::find(supported.begin(), supported.end(), source) != supported.end()) {
        first->initializeKernel(source);
    } else {
        addTransform(steps, source, first->getConversionCandidates(source));
        first->initializeKernel(steps.back()->outputType());
    }

    // Each previous filter is appended before any converter it needs, giving the order previous,
    // converter, next. The last filter is appended after the loop.
    for (std::size_t i = 1; i < enabled.size(); ++i) {
        const auto& previous = enabled[i - 1];
        const auto& next = enabled[i];
        steps.push_back(previous);
        const image_type produced = previous->outputType();
        if (!next->initializeKernel(produced)) {
            addTransform(steps, produced, next->getConversionCandidates(produced));
            next->initializeKernel(steps.back()->outputType());
        }
    }

    const auto& last = enabled.back();
    steps.push_back(last);
    if (destination != last->outputType()) {
        // The destination type is the only candidate, so a missing converter throws naming it.
        addTransform(steps, last->outputType(), {destination});
    }
    return steps;
}

void FilterPipeline::addTransform(std::vector<std::shared_ptr<FilterBase>>& steps, image_type from,
                                  std::vector<image_type> candidates) {
    auto converter = std::make_shared<Converter>();
    // If every candidate fails, the message names the last one tried, or none when the list was
    // empty.
    image_type tried = image_type::none;
    for (const auto candidate : candidates) {
        tried = candidate;
        if (converter->initializeKernel(from, candidate)) {
            steps.push_back(std::move(converter));
            return;
        }
    }
    throw std::runtime_error("Failed to convert from " + zor_imagesource::image_type_name(from) +
                             " to " + zor_imagesource::image_type_name(tried) +
                             ". No suitable converter exists.");
}

void FilterPipeline::runFilters(std::vector<std::shared_ptr<FilterBase>>& steps,
                                const image_descriptor& source,
                                const image_descriptor& destination) {
    win32::profile::accu_section_profiler scope("FilterPipeline::runFilters");
    if (!active) {
        return;
    }
    // The buffers are resized only when the frame size changes and intermediates are needed. At 16
    // bytes per pixel, a 640×480 frame gets 4,915,200 bytes in each buffer.
    if (steps.size() > 1 && (source.width != tmpWidth || source.height != tmpHeight)) {
        const std::size_t bytes = static_cast<std::size_t>(source.width) * source.height *
                                  static_cast<std::size_t>(tmpBytesPerPixel);
        tmpBufferA.resize(bytes);
        tmpBufferB.resize(bytes);
        tmpWidth = source.width;
        tmpHeight = source.height;
    }
    if (steps.empty()) {
        return;
    }
    // A lone step writes straight from source to destination without the temporary buffers.
    if (steps.size() == 1) {
        steps.front()->transform(source, destination);
        return;
    }

    // Buffers alternate between steps. With three steps, step 0 writes a, step 1 reads a and
    // writes b, and the swap makes a point at b. Step 2 then reads that image and writes the
    // destination.
    const std::uint8_t* a = tmpBufferA.data();
    const std::uint8_t* b = tmpBufferB.data();
    const std::size_t last = steps.size() - 1;
    for (std::size_t k = 0; k <= last; ++k) {
        FilterBase& step = *steps[k];
        auto in = createTmpBuffer(tmpWidth, tmpHeight, step.inputType(), k == 0 ? source.data : a);
        auto out = createTmpBuffer(tmpWidth, tmpHeight, step.outputType(),
                                   k == last ? destination.data : (k == 0 ? a : b));
        // The caller's frames keep their own line pitch, so padded lines are read and written
        // where they lie; the intermediate images are packed.
        if (k == 0) {
            in.pitch = source.pitch;
        }
        if (k == last) {
            out.pitch = destination.pitch;
        }
        step.transform(in, out);
        if (k != 0 && k != last) {
            std::swap(a, b);
        }
    }
}

void FilterPipeline::passThrough(const image_descriptor& source,
                                 const image_descriptor& destination) const {
    // Nothing is copied when the types differ or when the frames share memory.
    if (!active || source.type != destination.type || source.data == destination.data) {
        return;
    }
    // Each line copies the source's packed row bytes, capped at the destination pitch.
    const std::size_t bytes = static_cast<std::size_t>(source.width) * bytes_per_pixel(source.type);
    const std::uint32_t lines = std::min(source.height, destination.height);
    const bool flip = source.bottom_up != destination.bottom_up;
    for (std::uint32_t y = 0; y < lines; ++y) {
        const std::uint8_t* s = rows::in(source, flip ? source.height - 1 - y : y);
        std::memcpy(rows::out(destination, y), s, std::min<std::size_t>(bytes, destination.pitch));
    }
}

} // namespace filter
