#pragma once

// imagesource_base, the interface every frame source implements (camera or picture file): life
// cycle, video settings, property tree and the frame and device-loss callbacks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagesource/image_descriptor.h"
#include "imagesource/property.h"
#include "imagesource/video_format.h"

namespace zor_imagesource {

// Anything that produces frames: a camera or a still picture replayed like one.
//
// A source is created closed, becomes valid by open(), delivers frames through on_frame between
// start() (or resume()) and stop() (or pause(), close()), and becomes invalid by close().
// Operations that need an open source throw std::runtime_error when nothing is open.
//
// on_frame runs on the producing thread while the source's own lock is held: a handler must not
// call stop(), pause(), close() or set_videoformat() of the same source, and the descriptor is
// valid only until the handler returns. All other operations are called by one owner thread.
class imagesource_base {
public:
    imagesource_base() = default;
    imagesource_base(const imagesource_base&) = delete;
    imagesource_base& operator=(const imagesource_base&) = delete;

    // Fills property_items; called by properties() and find_interface() whenever the list is
    // empty.
    virtual void init_properties() = 0;
    // Does not close the source: each implementation ends its delivery first.
    virtual ~imagesource_base() = default;

    virtual void open(const std::wstring& name) = 0;
    virtual void close() = 0;
    virtual void start() = 0;
    virtual void stop() = 0; // when it returns, no on_frame call runs or will start
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool is_pause() = 0;
    virtual std::wstring name() = 0;
    virtual bool is_open() = 0;
    virtual bool is_valid() = 0;
    virtual bool live_video_running() = 0;
    virtual std::string serialnumber() = 0;

    virtual std::vector<video_format> videoformat_descs() = 0;
    virtual video_format videoformat_current() = 0;
    // Refused while frames are delivered: "Videoformat: Option is not available in live mode".
    virtual void set_videoformat(const std::string& name) = 0;

    virtual bool videonorms_available() = 0;
    virtual std::vector<std::string> videonorms() = 0;
    virtual void set_videonorm(const std::string& norm) = 0;
    virtual std::string videonorm() = 0;

    virtual bool inputchannels_available() = 0;
    virtual std::vector<std::string> inputchannels() = 0;
    virtual void set_inputchannel(const std::string& channel) = 0;
    virtual std::string inputchannel() = 0;

    virtual bool isBinningSkippingAvailable() = 0;
    virtual std::vector<BinningSkippingDesc> BinningSkippingValues() = 0;
    virtual BinningSkippingDesc BinningSkippingValue() = 0;
    virtual void setBinningSkippingValue(BinningSkippingDesc& mode) = 0;

    virtual std::vector<float> framerates() = 0;
    virtual float framerate() = 0;
    virtual void set_framerate(float rate) = 0;

    // The property tree, one entry per item in list order; builds it first when it is empty.
    std::vector<std::weak_ptr<property_item>> properties();

    // First interface of the given kind in the first element of the given type, searched
    // through the items of the given type in list order; empty when there is none.
    std::weak_ptr<property_interface> find_interface(property_item_type item,
                                                     property_element_type element,
                                                     property_interface_type kind);

    // Appends a new item without elements and connects the interfaces its elements hold at
    // that moment to on_property_changing / on_property_changed.
    template <class Item = property_item>
    std::shared_ptr<property_item> add_property(std::string& name, const char* category,
                                                property_item_type& type);

    std::vector<std::shared_ptr<property_item>> property_items;
    std::function<void(const image_descriptor&)> on_frame;
    std::function<void(imagesource_base*)> on_device_lost;
    std::function<void(property_interface&)> on_property_changing;
    std::function<void(property_interface&)> on_property_changed;

private:
    void connect_interfaces(property_item& item);
};

template <class Item>
std::shared_ptr<property_item>
imagesource_base::add_property(std::string& name, const char* category, property_item_type& type) {
    auto item = std::make_shared<Item>(name, category ? category : "", type);
    property_items.push_back(item);
    connect_interfaces(*item);
    return item;
}

} // namespace zor_imagesource
