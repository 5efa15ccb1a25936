// Writing and reading the JSON device state; settings are checked before any of them is applied,
// so that a bad file leaves the source as it was.

#include "imagesource/device_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "base/json_number.h"
#include "helper/json_parse.h"

namespace zor_imagesource {

namespace {

using json = nlohmann::json;

constexpr std::uint32_t binning_flag_value = 4096;
// Both factors of a stored binning value have 8 bits.
constexpr std::uint64_t max_binning_value = binning_flag_value + 0xffff;

const char* interface_key(property_interface_type type) {
    switch (type) {
    case property_interface_type::type_range:
        return "PT_RANGE";
    case property_interface_type::type_abs:
        return "PT_ABS";
    case property_interface_type::type_switch:
        return "PT_SWITCH";
    case property_interface_type::type_list:
        return "PT_LIST";
    default:
        return nullptr; // commands store nothing
    }
}

std::uint64_t encode_binning(const BinningSkippingDesc& mode) {
    if (mode.horizontal < 2 && mode.vertical < 2) {
        return 0;
    }
    std::uint64_t value = static_cast<std::uint64_t>(mode.vertical) * 256u + mode.horizontal;
    if (mode.binning != 0) {
        value += binning_flag_value;
    }
    return value;
}

// A stored floating-point number as the 32-bit float the sources take; a value the float cannot
// hold (or one that is not finite) is refused.
float to_float(const json& value, const std::string& what) {
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        throw std::out_of_range(what + " " + value.dump() + " is out of range");
    }
    return static_cast<float>(v);
}

// Member `key` of `parent`, or null when it is missing. A parent that is not an object is a
// malformed state and throws.
const json* member(const json& parent, const std::string& key) {
    if (!parent.is_object()) {
        (void)parent.at(key); // throws nlohmann's type error naming the JSON type
    }
    auto it = parent.find(key);
    return it == parent.end() ? nullptr : &*it;
}

// The video settings of a document, read and checked before anything is applied, so that a
// value no setting can take leaves the source as it was (running or not).
struct video_settings {
    std::optional<BinningSkippingDesc> binning;
    std::optional<std::string> format;
    std::optional<float> rate;
    double stored_rate = 0.0; // the rate as the file holds it, for the caller's messages
};

BinningSkippingDesc decode_binning(const json& stored) {
    if (!stored.is_number_unsigned() && stored.get<std::int64_t>() < 0) {
        throw std::out_of_range("binning " + stored.dump() + " is out of range");
    }
    std::uint64_t value = stored.get<std::uint64_t>();
    if (value > max_binning_value) {
        throw std::out_of_range("binning " + stored.dump() + " is out of range");
    }
    BinningSkippingDesc mode{1, 1, 1};
    if (value != 0) {
        if (value > binning_flag_value) {
            value -= binning_flag_value;
            mode.binning = 1;
        } else {
            mode.binning = 0;
        }
        mode.horizontal = static_cast<std::uint32_t>(value & 0xffu);
        mode.vertical = static_cast<std::uint32_t>(value >> 8);
    }
    return mode;
}

// A stored binning or frame rate that no source can take is refused here and logged at `level`
// (a refused rate is noted in `outcome`); the other settings are read on.
video_settings read_video_settings(const json& settings, imagesource_base* source,
                                   video_settings_outcome& outcome,
                                   spdlog::level::level_enum level) {
    video_settings read;
    if (!settings.is_object()) {
        return read;
    }
    if (source->isBinningSkippingAvailable()) {
        auto it = settings.find("binning");
        if (it != settings.end() && it->is_number_integer()) {
            try {
                read.binning = decode_binning(*it);
            } catch (const std::exception& e) {
                spdlog::log(level, "Failed to load binning. what(): {}", e.what());
            }
        }
    }
    auto format = settings.find("videoformat");
    if (format != settings.end() && format->is_string()) {
        read.format = format->get<std::string>();
    }
    auto rate = settings.find("framerate");
    if (rate != settings.end() && rate->is_number_float()) {
        read.stored_rate = rate->get<double>();
        try {
            read.rate = to_float(*rate, "framerate");
        } catch (const std::exception& e) {
            spdlog::log(level, "Failed to load frame rate. what(): {}", e.what());
            outcome.refused_rate = read.stored_rate;
        }
    }
    return read;
}

// Applies binning, format and frame rate in this order (a binning rebuilds the format list,
// and a rate must be one of the format's). A refused binning costs only the binning: the
// format is looked for in the binning the camera is in. A refused format throws and ends the
// settings, with a running source left stopped. A refused rate is logged at `level` and noted,
// and the format stays in effect.
void apply_video_settings(const json& settings, imagesource_base* source,
                          video_settings_outcome& outcome, spdlog::level::level_enum level) {
    video_settings read = read_video_settings(settings, source, outcome, level);
    if (!read.binning && !read.format && !read.rate) {
        return;
    }

    const bool was_running = source->live_video_running();
    if (was_running) {
        source->stop();
    }
    if (read.binning) {
        try {
            source->setBinningSkippingValue(*read.binning);
        } catch (const std::exception& e) {
            spdlog::log(level, "Failed to load binning. what(): {}", e.what());
        }
    }
    if (read.format) {
        try {
            source->set_videoformat(*read.format);
        } catch (...) {
            outcome.format_refused = true;
            throw;
        }
        outcome.format_applied = true;
    }
    if (read.rate) {
        try {
            source->set_framerate(*read.rate);
            outcome.rate_applied = true;
        } catch (const std::exception& e) {
            spdlog::log(level, "Failed to load frame rate. what(): {}", e.what());
            outcome.refused_rate = read.stored_rate;
        }
    }
    if (was_running) {
        source->start();
    }
}

void apply_interface(const json& stored_element, property_interface& itf, const std::string& name) {
    const char* key = interface_key(itf.type);
    if (!key) {
        return;
    }
    const json* slot = member(stored_element, key);
    if (!slot) {
        return;
    }
    const json* value = member(*slot, "value");
    if (!value) {
        return;
    }

    switch (itf.type) {
    case property_interface_type::type_range:
        if (auto* range = dynamic_cast<property_range*>(&itf);
            range && range->available() && value->is_number_integer()) {
            range->set_value(helper::json_whole_number<std::int32_t>(*value, name));
        }
        break;
    case property_interface_type::type_abs:
        if (auto* abs = dynamic_cast<property_abs*>(&itf); abs && value->is_number_float()) {
            abs->set_value(to_float(*value, name));
        }
        break;
    case property_interface_type::type_list:
        if (auto* list = dynamic_cast<property_list*>(&itf); list && value->is_string()) {
            list->set_value(value->get<std::string>());
        }
        break;
    case property_interface_type::type_switch:
        if (auto* sw = dynamic_cast<property_switch*>(&itf); sw && value->is_boolean()) {
            sw->set_value(value->get<bool>());
        }
        break;
    default:
        break;
    }
}

void apply_properties(const json& stored, imagesource_base* source) {
    for (const auto& weak_item : source->properties()) {
        const auto item = weak_item.lock();
        if (!item) {
            continue;
        }

        // Automatic modes (element type 0) go before values (2) and limits.
        std::vector<std::shared_ptr<property_element>> elements;
        for (const auto& element : item->elements) {
            if (element) {
                elements.push_back(element);
            }
        }
        std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
            return static_cast<std::int32_t>(a->type) < static_cast<std::int32_t>(b->type);
        });

        for (const auto& element : elements) {
            for (const auto& itf : std::vector(element->interfaces)) {
                if (!itf) {
                    continue;
                }
                try {
                    const json* stored_item = member(stored, item->name);
                    if (!stored_item) {
                        break;
                    }
                    const json* stored_element = member(*stored_item, element->name);
                    if (!stored_element) {
                        break;
                    }
                    apply_interface(*stored_element, *itf, item->name + "/" + element->name);
                } catch (const std::exception& e) {
                    spdlog::warn("Failed to load property. what(): {}", e.what());
                }
            }
        }
    }
}

} // namespace

std::string save_device_state(imagesource_base* source) {
    json doc = json::object();
    json settings = json::object();
    if (source->isBinningSkippingAvailable()) {
        settings["binning"] = encode_binning(source->BinningSkippingValue());
    }
    settings["videoformat"] = source->videoformat_current().name;
    settings["framerate"] = static_cast<double>(source->framerate());
    doc["settings"] = std::move(settings);

    json properties = json::object();
    for (const auto& weak_item : source->properties()) {
        const auto item = weak_item.lock();
        if (!item) {
            continue;
        }
        json stored_item = json::object();
        for (const auto& element : item->elements) {
            if (!element) {
                continue;
            }
            json stored_element = json::object();
            for (const auto& itf : element->interfaces) {
                if (!itf) {
                    continue;
                }
                json value;
                if (auto* range = dynamic_cast<property_range*>(itf.get())) {
                    value = range->get_value();
                } else if (auto* abs = dynamic_cast<property_abs*>(itf.get())) {
                    value = static_cast<double>(abs->get_value());
                } else if (auto* sw = dynamic_cast<property_switch*>(itf.get())) {
                    value = sw->get_value();
                } else if (auto* list = dynamic_cast<property_list*>(itf.get())) {
                    value = list->get_value();
                } else {
                    continue;
                }
                stored_element[interface_key(itf->type)] = json{{"value", std::move(value)}};
            }
            stored_item[element->name] = std::move(stored_element);
        }
        properties[item->name] = std::move(stored_item);
    }
    doc["properties"] = std::move(properties);

    return doc.dump(4, ' ', false, json::error_handler_t::replace);
}

video_settings_outcome load_device_state(const std::string& state, imagesource_base* source,
                                         bool with_format) {
    video_settings_outcome outcome;
    if (state.empty()) {
        return outcome;
    }
    try {
        const json doc = helper::parse_json(state);
        if (!doc.is_object()) {
            return outcome;
        }
        if (with_format) {
            if (auto settings = doc.find("settings"); settings != doc.end()) {
                try {
                    apply_video_settings(*settings, source, outcome, spdlog::level::warn);
                } catch (const std::exception& e) {
                    spdlog::warn("Failed to load video format. what(): {}", e.what());
                }
            }
        }
        if (auto properties = doc.find("properties"); properties != doc.end()) {
            apply_properties(*properties, source);
        }
    } catch (const std::exception& e) {
        spdlog::warn("Failed to load properties. what(): {}", e.what());
    }
    return outcome;
}

void load_device_videoformat(const std::string& state, imagesource_base* source) {
    if (state.empty()) {
        return;
    }
    try {
        const json doc = helper::parse_json(state);
        if (!doc.is_object()) {
            return;
        }
        if (auto settings = doc.find("settings"); settings != doc.end()) {
            video_settings_outcome outcome;
            apply_video_settings(*settings, source, outcome, spdlog::level::err);
        }
    } catch (const std::exception& e) {
        spdlog::error("Failed to load video format. what(): {}", e.what());
    }
}

} // namespace zor_imagesource
