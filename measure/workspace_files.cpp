// The objects text (the ".clqo" file and every undo snapshot) and the CSV export.

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "base/regular_file.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/line_objects.h"
#include "measure/measurands.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"
#include "measure/tool_type.h"
#include "measure/workspace.h"

namespace Measure {

namespace {

constexpr const char* csvHeader =
    "\"Object Type\",\"Unit of Measurement\",\"ID\",\"Value\",\"Unit\"\n";
constexpr const char* squared = "\u00B2";
constexpr const char* degrees = "\u00B0";

// A new object of a kind the objects text holds, as the tools make it; empty for any other
// kind (the calibration line included).
std::shared_ptr<VertexObject> makeObject(std::int64_t type, ITransformContext* context) {
    switch (type) {
    case ToolType::Line:
        return std::make_shared<LineObject>(context, VertexObject::Points{});
    case ToolType::Multiline:
        return std::make_shared<MultilineObject>(context, VertexObject::Points{});
    case ToolType::Polygon:
        return std::make_shared<PolygonObject>(context, VertexObject::Points{});
    case ToolType::Rectangle:
        return std::make_shared<RectangleObject>(context, VertexObject::Points{});
    case ToolType::Circle:
        return std::make_shared<CircleObject>(context, VertexObject::Points{});
    case ToolType::Angle:
        return std::make_shared<AngleObject>(context, VertexObject::Points{});
    default:
        return nullptr;
    }
}

// "type" as a number: an integer, a float (truncated) or a boolean.
std::int64_t typeOf(const nlohmann::json& element) {
    const auto& type = element.at("type");
    if (type.is_boolean()) {
        return type.get<bool>() ? 1 : 0;
    }
    if (type.is_number_integer()) {
        return type.get<std::int64_t>();
    }
    if (type.is_number_float()) {
        const double d = type.get<double>();
        return d > -1.0e9 && d < 1.0e9 ? static_cast<std::int64_t>(d) : 0;
    }
    throw std::runtime_error("an object has no numeric type");
}

std::string number(float value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    if (n >= 0 && n < static_cast<int>(sizeof text)) {
        return text;
    }
    // Only values beyond about 1e57 need more room.
    std::string wide(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), "%f", static_cast<double>(value));
    wide.pop_back();
    return wide;
}

std::string quoted(const std::string& cell) {
    return "\"" + cell + "\"";
}

// Appends the JSON text of a value as it stands with an indent of 4 inside a document, `levels`
// levels deep: the library's own writer, as dump(4) uses it, starting at that indentation.
void appendJson(std::string& text, const nlohmann::json& value, unsigned levels) {
    nlohmann::detail::serializer<nlohmann::json> writer(
        nlohmann::detail::output_adapter<char, std::string>(text), ' ');
    writer.dump(value, true, false, 4, 4 * levels);
}

} // namespace

std::string Workspace::serializeObjects() {
    try {
        // The text of the document {"objects": [...]} with an indent of 4, written an object at
        // a time: beside the text only one object's JSON form is held, never the whole
        // document's (which takes more than twice the text).
        std::string text = "{\n    \"objects\": [";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            nlohmann::json element;
            objects[i]->serialize(element);
            text += i == 0 ? "\n        " : ",\n        ";
            appendJson(text, element, 2);
        }
        text += objects.empty() ? "]\n}" : "\n    ]\n}";
        return text;
    } catch (const std::exception& e) {
        spdlog::error("Failed to save measure objects. what(): {}", e.what());
        return {};
    }
}

std::vector<std::shared_ptr<IMeasureObject>> Workspace::readObjects(const std::string& text) {
    std::vector<std::shared_ptr<IMeasureObject>> read;
    // Not const: an object reads its element through a mutable reference, and the elements are
    // handed over as they are rather than copied.
    const auto readElement = [&](nlohmann::json& element) {
        auto object = makeObject(typeOf(element), this);
        if (!object) {
            return;
        }
        object->deserialize(element);
        read.push_back(std::move(object));
    };
    // The list is read an element at a time, each made into its object and dropped: the parsed
    // form of a whole list takes more than twice its text.
    nlohmann::json document =
        helper::parse_json_list(text, "objects", readElement, maxObjectsFileValues);
    auto& list = document.at("objects");
    // An object in place of the list is read as its values; a single value as one element.
    if (list.is_object()) {
        for (auto& element : list) {
            readElement(element);
        }
    } else if (!list.is_array() && !list.is_null()) {
        readElement(list);
    }
    return read;
}

bool Workspace::deserializeObjects(const std::string& text) {
    try {
        auto read = readObjects(text);
        for (auto& object : read) {
            follow(object);
            objects.push_back(std::move(object));
        }
        return true;
    } catch (const std::exception&) {
        spdlog::error("Failed to deserialize measure objects.");
        return false;
    }
}

std::filesystem::path Workspace::dataFilePath(const std::string& path) const {
    const std::filesystem::path given(path);
    return given.is_absolute() ? given : application::data_path() / given;
}

ObjectsFileLoad Workspace::loadObjects(const std::string& path) {
    using result = ObjectsFileLoad::result;
    const auto refuse = [&](result status, std::string reason) {
        spdlog::error("Failed to load measure objects.");
        spdlog::info("'{}' cannot be read: {}", path, reason);
        return ObjectsFileLoad{status, std::move(reason)};
    };
    std::filesystem::path file;
    try {
        file = dataFilePath(path);
    } catch (const std::exception& e) {
        return refuse(result::unreadable, e.what());
    }
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {result::missing, {}};
    }

    zorgx::file_read bytes = zorgx::read_regular_file(file, objectsFileSizeLimit);
    const std::string why = zorgx::why_not_read(bytes, objectsFileSizeLimit);
    switch (bytes.status) {
    case zorgx::file_read::result::ok:
        break;
    case zorgx::file_read::result::not_regular:
        return refuse(result::not_a_file, why);
    case zorgx::file_read::result::too_large:
        return refuse(result::too_large, why);
    case zorgx::file_read::result::cannot_open:
    case zorgx::file_read::result::read_error:
        return refuse(result::unreadable, why);
    }

    try {
        // Everything is read before the workspace changes: a damaged file changes nothing.
        auto read = readObjects(bytes.bytes);
        bytes.bytes = {};
        const auto size = displayedVideoSize();
        if (size.x > 0.0f && size.y > 0.0f) {
            for (const auto& object : read) {
                object->restoreFromRelativePositions(size);
            }
        }
        std::lock_guard guard(mutex);
        objects.clear();
        for (auto& object : read) {
            follow(object);
            objects.push_back(std::move(object));
        }
        saveToStack(nullptr);
        notifyStateChanged();
        return {};
    } catch (const std::exception& e) {
        return refuse(result::damaged, e.what());
    }
}

ObjectsFileSave Workspace::saveObjects(const std::string& path) {
    using result = ObjectsFileSave::result;
    const std::string text = serializeObjects();
    if (text.empty()) {
        return {result::failed, 0};
    }
    // A file no load would read back is no save: refused before the file is touched.
    if (text.size() > objectsFileSizeLimit) {
        spdlog::error("Failed to save measure objects. what(): the objects text holds {} bytes, "
                      "more than the {} bytes an objects file is read up to",
                      text.size(), objectsFileSizeLimit);
        return {result::too_large, text.size()};
    }
    try {
        helper::save_text_file(dataFilePath(path), text);
        return {result::saved, text.size()};
    } catch (const std::exception& e) {
        spdlog::error("Failed to save measure objects. what(): {}", e.what());
        return {result::failed, text.size()};
    }
}

std::string Workspace::csvText() {
    const std::string unitText = helper::wstring_to_utf8(unit());
    std::string text = csvHeader;
    for (const auto& object : objects) {
        const std::string type = ToolTypeToString(static_cast<ToolType>(object->type()));
        const std::string objectId = std::to_string(object->ID());
        const auto row = [&](const char* measurand, float value, const std::string& unitCell) {
            text += quoted(type) + "," + quoted(measurand) + "," + quoted(objectId) + "," +
                    quoted(number(value)) + "," + quoted(unitCell) + "\n";
        };
        IMeasureObject* o = object.get();
        if (auto* m = dynamic_cast<IAreaMeasurand*>(o)) {
            row("Area", m->area(), unitText + squared);
        }
        if (auto* m = dynamic_cast<IArcAngle*>(o)) {
            row("Angle", m->angle(), degrees);
        }
        if (auto* m = dynamic_cast<IRectMeasurand*>(o)) {
            row("Width", m->width(), unitText);
            row("Height", m->height(), unitText);
        }
        if (auto* m = dynamic_cast<IPerimeterMeasurand*>(o)) {
            row("Perimeter", m->perimeter(), unitText);
        }
        if (auto* m = dynamic_cast<IDiameterMeasurand*>(o)) {
            row("Diameter", m->diameter(), unitText);
        }
        if (auto* m = dynamic_cast<IRadiusMeasurand*>(o)) {
            row("Radius", m->radius(), unitText);
        }
        if (auto* m = dynamic_cast<ILengthMeasurand*>(o)) {
            row("Length", m->length(), unitText);
        }
    }
    return text;
}

bool Workspace::saveCSV(const std::wstring& path) {
    try {
        if (objects.empty()) {
            spdlog::info("Nothing to export: the workspace has no measurement objects.");
            return false;
        }
        const std::string text = csvText();
        helper::save_text_file(helper::to_path(path), text);
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Failed to save CSV. what(): {}", e.what());
        return false;
    }
}

} // namespace Measure
