// Making a device's identity into a file name or a path element, refusing "." and "..".

#include "app_core/device_filename.h"

#include <stdexcept>

#include "helper/text.h"

namespace app {

namespace {

std::wstring replace_each(std::wstring text, std::wstring_view characters) {
    for (wchar_t& c : text) {
        if (characters.find(c) != std::wstring_view::npos) {
            c = L'_';
        }
    }
    return text;
}

std::wstring refuse_dot_names(std::wstring text) {
    if (text == L"." || text == L"..") {
        throw std::runtime_error("Invalid device file name: '" + helper::wstring_to_utf8(text) +
                                 "'");
    }
    return text;
}

// NUL ends a path at the system call, so it is replaced like a separator.
constexpr wchar_t path_characters[] = {L'/', L'\0'};
constexpr wchar_t reserved_characters[] = {L'<', L'>', L':', L'"', L'/', L'\\', L'?', L'*', L'\0'};

} // namespace

std::wstring getDeviceFilename(const zor_imagesource::DeviceID& id) {
    return refuse_dot_names(replace_each(
        id.uniqueName(), std::wstring_view(reserved_characters, std::size(reserved_characters))));
}

std::wstring path_element(std::wstring text) {
    return refuse_dot_names(replace_each(
        std::move(text), std::wstring_view(path_characters, std::size(path_characters))));
}

} // namespace app
