#pragma once

// Command-line option parsing: typed values read from the argument vector, and a growing text
// buffer that wraps help texts at 80 columns.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

// Typed parsing of command-line option values and a growing text buffer for help texts.
namespace clue {

// The parse position within the argument vector, passed by value to every Parse.
struct ParseState {
    int argc = 0;
    char** argv = nullptr;
    int* position = nullptr;          // index of the last consumed argument
    const char* optionName = nullptr; // used only in messages
    int optionNameLength = 0;
    bool reportErrors = true; // failures go to ReportError when true
};

// Advances the position by one and reads the argument there. Every failure gives an
// empty optional (and a message on standard error when reporting is on).
template <typename T>
std::optional<T> Parse(ParseState state);

template <>
std::optional<int> Parse<int>(ParseState state);
template <>
std::optional<float> Parse<float>(ParseState state);
template <>
std::optional<double> Parse<double>(ParseState state);
template <>
std::optional<std::string_view> Parse<std::string_view>(ParseState state);
template <>
std::optional<std::string> Parse<std::string>(ParseState state);

// printf-style, written to standard error as it is.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Number of characters the printf-style format and arguments produce.
int FormattedLength(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A growing, always NUL-terminated text buffer with printf-style appends and word
// wrapping at 80 columns.
class StringBuilder {
public:
    static constexpr int line_width = 80;

    explicit StringBuilder(int initialCapacity);
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    std::string_view GetStringView() const { return {buffer, static_cast<std::size_t>(length)}; }
    int Length() const { return length; }
    int Column() const { return column; }
    int Capacity() const { return capacity; }

    void Clear();
    // capacity = max(2 * capacity, n).
    void Grow(int n);

    // Appends `count` formatted characters (the caller measured them).
    void AppendAndGrow(int count, const char* format, va_list& args);
    void AppendAndGrow(const char* format, va_list& args);
    void AppendAndGrow(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendAtomic(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Starts a new line indented by `indent` first when the text would pass column 80.
    void AppendAtomic(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AppendCharAndGrow(char c, int count);
    void AppendChar(char c, int count);
    void NewLine(int count);
    // Appends the text word-wrapped at 80 columns; wrapped and explicit new lines start
    // with `indent` spaces. A word longer than a line is not split.
    void AppendNatural(int indent, const char* text, int textLength);

private:
    void AppendRaw(const char* text, int count);

    int length = 0;
    int column = 0;
    char* buffer = nullptr; // realloc/free
    int capacity = 0;
};

} // namespace clue
