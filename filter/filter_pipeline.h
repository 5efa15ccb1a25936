#pragma once

// FilterPipeline, which runs a device's enabled live filters on every frame, with converters put
// in wherever two steps disagree on the image type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/filter_base.h"

namespace filter {

// Runs the enabled live filters of one device on every frame.
//
// Owns the five live filters in a fixed order (Invert, Sobel, BrightnessContrast, Perspective
// Correction, Vignetting), each switched on and off by its "Enabled" parameter. The enabled
// ones become a chain of steps, with a new Converter inserted wherever the next filter cannot
// take the type the previous step produces, or the destination needs another type. The chain
// is rebuilt only when the source type, the destination type or the set of enabled filters
// changes; intermediate images live in two temporary buffers.
//
// When a rebuild fails (no converter for a needed step), transform throws once and the chain is
// dropped; later frames with the same types and enabled set are passed through unfiltered
// until a type or the enabled set changes, which rebuilds from scratch.
//
// Not thread-safe: transform runs on the device's streaming thread; other threads only
// switch filters and change their parameters.
class FilterPipeline {
public:
    FilterPipeline();
    ~FilterPipeline();
    FilterPipeline(const FilterPipeline&) = delete;
    FilterPipeline& operator=(const FilterPipeline&) = delete;

    // Runs the enabled filters on `source` and writes `destination` (nothing is written while
    // `active` is false). Throws std::runtime_error when no chain can be built.
    void transform(const zor_imagesource::image_descriptor& source,
                   const zor_imagesource::image_descriptor& destination);

    // Runs a built chain; called by transform.
    void runFilters(std::vector<std::shared_ptr<FilterBase>>& steps,
                    const zor_imagesource::image_descriptor& source,
                    const zor_imagesource::image_descriptor& destination);

    // Appends a converter from `from` to the first of `candidates` it can produce; throws
    // "Failed to convert from <from> to <last candidate>. No suitable converter exists."
    static void addTransform(std::vector<std::shared_ptr<FilterBase>>& steps,
                             zor_imagesource::image_type from,
                             std::vector<zor_imagesource::image_type> candidates);

    // The steps run on each frame (for inspection).
    const std::vector<std::shared_ptr<FilterBase>>& steps() const { return chain; }
    // True after a failed rebuild, until the next change of types or enabled set.
    bool failed() const { return buildFailed; }
    std::size_t temporaryBufferSize() const { return tmpBufferA.size(); }

    std::vector<std::shared_ptr<FilterBase>> filters; // the five live filters, in order
    bool active = false;                              // set by the device controller

private:
    std::vector<std::shared_ptr<FilterBase>>
    buildChain(zor_imagesource::image_type source, zor_imagesource::image_type destination,
               const std::vector<std::shared_ptr<FilterBase>>& enabled);
    void passThrough(const zor_imagesource::image_descriptor& source,
                     const zor_imagesource::image_descriptor& destination) const;

    std::int32_t tmpBytesPerPixel = 16;
    zor_imagesource::image_type lastInputType = zor_imagesource::image_type::none;
    zor_imagesource::image_type lastOutputType = zor_imagesource::image_type::none;
    std::vector<std::shared_ptr<FilterBase>> lastEnabled;
    std::vector<std::shared_ptr<FilterBase>> chain;
    std::vector<std::uint8_t> tmpBufferA;
    std::vector<std::uint8_t> tmpBufferB;
    std::uint32_t tmpWidth = 0;
    std::uint32_t tmpHeight = 0;
    bool buildFailed = false;
};

// Descriptor of a top-down temporary image: pitch = width x bytes per pixel of `type`.
zor_imagesource::image_descriptor createTmpBuffer(std::uint32_t width, std::uint32_t height,
                                                  zor_imagesource::image_type type,
                                                  const std::uint8_t* data);

} // namespace filter
