// Command-line option values read by type from the argument vector, with their error messages,
// and the word-wrapping text buffer help texts are written into.

#include "helper/clue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace clue {

namespace {

// Advances the position; the argument there, or null when none is left.
const char* next_argument(const ParseState& state) {
    const int index = ++*state.position;
    if (index >= state.argc || index < 0) {
        return nullptr;
    }
    return state.argv[index];
}

// Returns an int so the length can serve as the precision of a "%.*s" conversion in the error
// messages below.
int text_length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// Shared by the float and double parsers; convert is strtof or strtod, called without an end
// pointer, so text that is not a number reads as 0 and is accepted.
template <typename T, T (*convert)(const char*, char**)>
std::optional<T> parse_real(const ParseState& state, const char* missing, const char* range) {
    const char* argument = next_argument(state);
    if (argument == nullptr) {
        if (state.reportErrors) {
            ReportError(missing, state.optionNameLength, state.optionName);
        }
        return std::nullopt;
    }
    const T value = convert(argument, nullptr);
    // On overflow strtof/strtod return positive HUGE_VAL, which is infinity, so a too-large
    // positive value (and also the text "inf") is refused here.
    if (std::isinf(value) && value > 0) {
        if (state.reportErrors) {
            ReportError(range, state.optionNameLength, state.optionName, text_length(argument),
                        argument);
        }
        return std::nullopt;
    }
    return value;
}

float to_float(const char* text, char** end) {
    return std::strtof(text, end);
}

double to_double(const char* text, char** end) {
    return std::strtod(text, end);
}

std::optional<std::string_view> parse_view(const ParseState& state) {
    const char* argument = next_argument(state);
    if (argument == nullptr) {
        if (state.reportErrors) {
            ReportError("\"%.*s\" expected a string value\n", state.optionNameLength,
                        state.optionName);
        }
        return std::nullopt;
    }
    // The view points into argv itself, so it is only valid while the argument vector lives.
    return std::string_view(argument);
}

} // namespace

template <>
std::optional<int> Parse<int>(ParseState state) {
    const char* argument = next_argument(state);
    if (argument == nullptr) {
        if (state.reportErrors) {
            ReportError("\"%.*s\" expected an int value\n", state.optionNameLength,
                        state.optionName);
        }
        return std::nullopt;
    }
    char* end = nullptr;
    // strtol sets errno only on failure, so it is cleared first; otherwise an ERANGE from an
    // earlier call would refuse a good value.
    errno = 0;
    const long value = std::strtol(argument, &end, 10);
    // The bound check catches values that fit a long but not an int: with a 64-bit long,
    // "3000000000" parses as 3000000000 > INT_MAX and is refused.
    if (value < INT_MIN || value > INT_MAX || errno == ERANGE) {
        if (state.reportErrors) {
            ReportError("\"%.*s\" int value \"%.*s\" out of range [%d, %d]\n",
                        state.optionNameLength, state.optionName, text_length(argument), argument,
                        INT_MIN, INT_MAX);
        }
        return std::nullopt;
    }
    // No digits consumed means the text was not a number ("abc" gives 0 with end == argument); "0"
    // itself passes because end moves past it.
    if (value == 0 && end == argument) {
        if (state.reportErrors) {
            ReportError("\"%.*s\" expected a string representing an int but instead found "
                        "\"%.*s\"\n",
                        state.optionNameLength, state.optionName, text_length(argument), argument);
        }
        return std::nullopt;
    }
    return static_cast<int>(value);
}

template <>
std::optional<float> Parse<float>(ParseState state) {
    return parse_real<float, to_float>(state, "\"%.*s\" expected a float value\n",
                                       "\"%.*s\" float value \"%.*s\" out of range\n");
}

template <>
std::optional<double> Parse<double>(ParseState state) {
    return parse_real<double, to_double>(state, "\"%.*s\" expected a double value\n",
                                         "\"%.*s\" double value \"%.*s\" out of range\n");
}

template <>
std::optional<std::string_view> Parse<std::string_view>(ParseState state) {
    return parse_view(state);
}

template <>
std::optional<std::string> Parse<std::string>(ParseState state) {
    // Copies the view into an owned string, so the result outlives argv.
    if (auto view = parse_view(state)) {
        return std::string(*view);
    }
    return std::nullopt;
}

void ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

int FormattedLength(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // With a null buffer and size 0, vsnprintf writes nothing and returns the length without the
    // NUL, or a negative value on an encoding error.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return n;
}

StringBuilder::StringBuilder(int initialCapacity) {
    // capacity is still 0 here, so Grow allocates exactly initialCapacity; with 0 the buffer stays
    // null until the first append.
    Grow(initialCapacity);
}

StringBuilder::~StringBuilder() {
    std::free(buffer);
}

void StringBuilder::Clear() {
    length = 0;
    column = 0;
    // Keeps the allocation for reuse; a buffer with no storage has no place for the terminator.
    if (buffer != nullptr && capacity > 0) {
        buffer[0] = '\0';
    }
}

void StringBuilder::Grow(int n) {
    // Doubling keeps repeated appends amortised: capacity 16 with n 40 gives 40, capacity 32 with
    // n 40 gives 64.
    const int newCapacity = capacity * 2 > n ? capacity * 2 : n;
    if (newCapacity == 0 && buffer == nullptr) {
        return; // nothing to hold yet
    }
    buffer = static_cast<char*>(std::realloc(buffer, static_cast<std::size_t>(newCapacity)));
    capacity = newCapacity;
}

void StringBuilder::AppendAndGrow(int count, const char* format, va_list& args) {
    // Room for count characters plus the NUL; the test is >=, so length 10, count 5, capacity 16
    // still grows to 32.
    if (length + count + 1 >= capacity) {
        Grow(length + count + 1);
    }
    const int written =
        std::vsnprintf(buffer + length, static_cast<std::size_t>(capacity - length), format, args);
    if (written > 0) {
        // Clamps to what the buffer held, so length never passes the written terminator.
        const int stored = written < capacity - length ? written : capacity - length - 1;
        length += stored;
        column += stored;
    }
}

void StringBuilder::AppendAndGrow(const char* format, va_list& args) {
    va_list measure;
    // vsnprintf consumes a va_list, so the measuring pass uses a copy and args stays usable for
    // the real write.
    va_copy(measure, args);
    const int count = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (count < 0) {
        return;
    }
    AppendAndGrow(count, format, args);
}

void StringBuilder::AppendAndGrow(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendAndGrow(format, args);
    va_end(args);
}

void StringBuilder::AppendAtomic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendAndGrow(format, args);
    va_end(args);
}

void StringBuilder::AppendAtomic(int indent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int count = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The whole formatted text moves to the next line rather than splitting: column 75 plus 10
    // characters gives 85 > 80, so it starts on a new line after indent spaces.
    if (column + count > line_width) {
        NewLine(1);
        AppendChar(' ', indent);
    }
    AppendAndGrow(format, args);
    va_end(args);
}

void StringBuilder::AppendCharAndGrow(char c, int count) {
    if (count <= 0) {
        return;
    }
    if (length + count + 1 >= capacity) {
        Grow(length + count + 1);
    }
    std::memset(buffer + length, c, static_cast<std::size_t>(count));
    length += count;
    column += count;
    // memset writes no terminator, so it is set here to keep the buffer NUL-terminated.
    buffer[length] = '\0';
}

void StringBuilder::AppendChar(char c, int count) {
    AppendCharAndGrow(c, count);
}

void StringBuilder::NewLine(int count) {
    AppendChar('\n', count);
    // AppendChar advanced column by count; a new line starts at column 0.
    column = 0;
}

void StringBuilder::AppendRaw(const char* text, int count) {
    if (count <= 0) {
        return;
    }
    if (length + count + 1 >= capacity) {
        Grow(length + count + 1);
    }
    std::memcpy(buffer + length, text, static_cast<std::size_t>(count));
    length += count;
    column += count;
    buffer[length] = '\0';
}

// Scans text, writing a segment each time a NUL, a newline or the line width ends it; column
// tracks the place on the current output line.
void StringBuilder::AppendNatural(int indent, const char* text, int textLength) {
    int segment = 0;    // start of the part not written yet
    int lastBlank = -1; // last blank seen in that part
    int i = 0;
    while (i < textLength) {
        const char c = text[i];
        if (c == '\0') {
            AppendRaw(text + segment, i - segment);
            return;
        }
        if (c == '\n') {
            // The newline itself is copied, so the count is one past i; column is then reset
            // because AppendRaw counted the copied characters.
            AppendRaw(text + segment, i - segment + 1);
            column = 0;
            AppendChar(' ', indent);
            segment = i + 1;
            lastBlank = -1;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t') {
            lastBlank = i;
        }
        // Wraps only at a blank inside the current segment, so a word with no blank before the
        // width keeps going. Example: column 78, text "ab cd": at 'c' 3 + 78 = 81 > 80, so "ab "
        // is written, a new indented line starts and scanning resumes at "cd".
        if ((i - segment) + column > line_width && lastBlank >= segment) {
            AppendRaw(text + segment, lastBlank - segment + 1);
            NewLine(1);
            AppendChar(' ', indent);
            segment = lastBlank + 1;
            i = segment;
            lastBlank = -1;
            continue;
        }
        ++i;
    }
    // Writes whatever followed the last wrap or newline.
    AppendRaw(text + segment, i - segment);
}

} // namespace clue
