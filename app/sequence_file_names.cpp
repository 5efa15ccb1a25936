// Deciding whether a file name is one that a sequence run with these settings could write.

#include "app/sequence_file_names.h"

#include <vector>

namespace app {

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A number as the sequence writes it: decimal digits without leading zeros.
std::optional<std::uint64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The numbers of "_a_b_c"; nothing when the text has another form.
std::optional<std::vector<std::uint64_t>> numbers(const std::string& text) {
    std::vector<std::uint64_t> values;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '_') {
            return std::nullopt;
        }
        const std::size_t end = text.find('_', at + 1);
        const auto value = number(
            text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
        at = end == std::string::npos ? text.size() : end;
    }
    return values;
}

// Hour, minute and second as a clock shows them (a leap second included).
bool plausible_time(const std::uint64_t* time) {
    return time[0] < 24 && time[1] < 60 && time[2] < 61;
}

} // namespace

bool SequenceFileNames::canWrite(const std::string& file_name) const {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || lower(file_name.substr(dot)) != extension) {
        return false;
    }
    const std::string stem = file_name.substr(0, dot);
    if (stem.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const auto values = numbers(stem.substr(prefix.size()));
    const std::size_t stamp_size = stamped ? (dated ? 6 : 3) : 0;
    if (!values || values->size() != (indexed ? 1 : 0) + stamp_size) {
        return false;
    }
    if (indexed) {
        const std::uint64_t index = values->front();
        if (index < first || (count && index - first >= *count)) {
            return false;
        }
    }
    const std::uint64_t* stamp = values->data() + (indexed ? 1 : 0);
    if (stamped && !plausible_time(stamp + (dated ? 3 : 0))) {
        return false;
    }
    if (stamped && dated) {
        if (stamp[0] < 1 || stamp[0] > 31 || stamp[1] < 1 || stamp[1] > 12 || stamp[2] < 1900 ||
            stamp[2] > 9999) {
            return false;
        }
        std::tm local{};
        local.tm_mday = static_cast<int>(stamp[0]);
        local.tm_mon = static_cast<int>(stamp[1]) - 1;
        local.tm_year = static_cast<int>(stamp[2]) - 1900;
        local.tm_hour = static_cast<int>(stamp[3]);
        local.tm_min = static_cast<int>(stamp[4]);
        local.tm_sec = static_cast<int>(stamp[5]);
        local.tm_isdst = -1;
        // Images are named at the time they are taken, never before the start.
        if (std::mktime(&local) < from) {
            return false;
        }
    }
    return true;
}

} // namespace app
