// Typed parsing of command-line option values and the growing help-text buffer with its line
// wrapping.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "helper/clue.h"

namespace {

// An argument vector and a parse state for the option "-n".
struct Args {
    // storage owns the strings and pointers points into them, forming a mutable argv. storage must
    // not grow after construction, or the pointers would dangle.
    explicit Args(std::vector<std::string> values) : storage(std::move(values)) {
        for (auto& s : storage) {
            pointers.push_back(s.data());
        }
    }
    // The state holds a pointer to position, so every Parse call through it advances
    // args.position.
    clue::ParseState state(bool report = true) {
        return {static_cast<int>(pointers.size()), pointers.data(), &position, "-n", 2, report};
    }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    int position = 0;
};

// Captures stderr around one Parse call and returns the parsed value together with whatever was
// printed.
template <typename T>
std::pair<std::optional<T>, std::string> parse_reporting(Args& args) {
    testing::internal::CaptureStderr();
    auto value = clue::Parse<T>(args.state());
    return {value, testing::internal::GetCapturedStderr()};
}

// Parse steps the position forward and reads the argument there. From 0 it reads "12abc", accepts
// the leading 12 despite the trailing letters, and leaves the position at 1. The second call steps
// to 2, past the end, and reports a missing value.
TEST(Clue, IntValueThenMissingValue) {
    Args args({"-n", "12abc"});
    auto [value, message] = parse_reporting<int>(args);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(message, "");
    EXPECT_EQ(args.position, 1);

    auto [missing, error] = parse_reporting<int>(args);
    EXPECT_FALSE(missing);
    EXPECT_EQ(error, "\"-n\" expected an int value\n");
    EXPECT_EQ(args.position, 2);
}

TEST(Clue, IntCases) {
    const struct {
        const char* argument;
        std::optional<int> value;
        const char* message;
    } cases[] = {
        {"abc", std::nullopt,
         "\"-n\" expected a string representing an int but instead found \"abc\"\n"},
        {"", std::nullopt, "\"-n\" expected a string representing an int but instead found \"\"\n"},
        {"0", 0, ""},
        {"-0", 0, ""},
        {"-2147483648", -2147483647 - 1, ""},
        {"2147483647", 2147483647, ""},
        {"2147483648", std::nullopt,
         "\"-n\" int value \"2147483648\" out of range [-2147483648, 2147483647]\n"},
        {"9999999999", std::nullopt,
         "\"-n\" int value \"9999999999\" out of range [-2147483648, 2147483647]\n"},
        {"-99999999999999999999999", std::nullopt,
         "\"-n\" int value \"-99999999999999999999999\" out of range [-2147483648, 2147483647]\n"},
        {" 42", 42, ""},
    };
    for (const auto& c : cases) {
        Args args({"-n", c.argument});
        auto [value, message] = parse_reporting<int>(args);
        EXPECT_EQ(value, c.value) << c.argument;
        EXPECT_EQ(message, c.message) << c.argument;
        // Each case consumes exactly one position, whether the parse succeeded or failed.
        EXPECT_EQ(args.position, 1);
    }
}

// With report set to false, failures print nothing, but each failed call still advances the
// position.
TEST(Clue, SilentWhenNotReporting) {
    Args args({"-n", "abc"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(clue::Parse<int>(args.state(false)));
    EXPECT_FALSE(clue::Parse<float>(args.state(false)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(args.position, 2);
}

// Float parsing differs from int parsing. 1e999 is reported as out of range, but -1e999 becomes
// negative infinity without a message, and "abc" yields 0 instead of an error.
TEST(Clue, FloatAndDouble) {
    {
        Args args({"-n", "1e999"});
        auto [value, message] = parse_reporting<float>(args);
        EXPECT_FALSE(value);
        EXPECT_EQ(message, "\"-n\" float value \"1e999\" out of range\n");
    }
    {
        Args args({"-n", "-1e999"});
        auto [value, message] = parse_reporting<float>(args);
        ASSERT_TRUE(value);
        EXPECT_TRUE(std::isinf(*value) && *value < 0);
        EXPECT_EQ(message, "");
    }
    {
        Args args({"-n", "abc"});
        auto [value, message] = parse_reporting<float>(args);
        EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(message, "");
    }
    {
        Args args({"-n", "2.5"});
        EXPECT_EQ(parse_reporting<float>(args).first, 2.5f);
        auto [missing, message] = parse_reporting<float>(args);
        EXPECT_FALSE(missing);
        EXPECT_EQ(message, "\"-n\" expected a float value\n");
    }
    {
        Args args({"-n", "1e400"});
        auto [value, message] = parse_reporting<double>(args);
        EXPECT_FALSE(value);
        EXPECT_EQ(message, "\"-n\" double value \"1e400\" out of range\n");
        auto [missing, error] = parse_reporting<double>(args);
        EXPECT_EQ(error, "\"-n\" expected a double value\n");
    }
    {
        Args args({"-n", "1e300"});
        EXPECT_EQ(parse_reporting<double>(args).first, 1e300);
    }
}

// The string_view points into argv itself. After two failed parses the position is 4, past an argc
// of 3.
TEST(Clue, Strings) {
    Args args({"-n", "hello world", "x"});
    auto view = clue::Parse<std::string_view>(args.state());
    ASSERT_TRUE(view);
    EXPECT_EQ(*view, "hello world");
    EXPECT_EQ(view->data(), args.pointers[1]) << "a view of the argument itself";
    EXPECT_EQ(clue::Parse<std::string>(args.state()), "x");
    auto [missing, message] = parse_reporting<std::string>(args);
    EXPECT_FALSE(missing);
    EXPECT_EQ(message, "\"-n\" expected a string value\n");
    auto [missing_view, message_view] = parse_reporting<std::string_view>(args);
    EXPECT_EQ(message_view, "\"-n\" expected a string value\n");
    EXPECT_EQ(args.position, 4);
}

// ReportError adds no line feed. FormattedLength counts the formatted characters without a
// terminator: "abc=12345" gives 9.
TEST(Clue, ReportErrorAndFormattedLength) {
    testing::internal::CaptureStderr();
    clue::ReportError("%s=%d", "x", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x=5");
    EXPECT_EQ(clue::FormattedLength("%s=%d", "abc", 12345), 9);
    EXPECT_EQ(clue::FormattedLength("%s", ""), 0);
}

// Capacity includes the terminator. "abc" from 0 needs exactly 4. Adding "7" needs 5, and doubling
// gives 8. Forty more characters need 45, more than doubling to 16 would give, so capacity becomes
// exactly 45. Clear keeps the capacity.
TEST(StringBuilder, GrowsFromZeroThenDoubles) {
    clue::StringBuilder b(0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.GetStringView(), "");
    b.AppendAndGrow("%s", "abc");
    EXPECT_EQ(b.Capacity(), 4) << "exactly the first needed size";
    b.AppendAndGrow("%d", 7);
    EXPECT_EQ(b.Capacity(), 8);
    b.AppendAndGrow("%s", "0123456789012345678901234567890123456789");
    EXPECT_EQ(b.Capacity(), 45);
    EXPECT_EQ(b.GetStringView(), "abc70123456789012345678901234567890123456789");
    EXPECT_EQ(b.Length(), 44);
    EXPECT_EQ(b.Column(), 44);
    b.Clear();
    EXPECT_EQ(b.GetStringView(), "");
    EXPECT_EQ(b.Capacity(), 45);
    b.AppendChar('-', 3);
    EXPECT_EQ(b.GetStringView(), "---");
}

// AppendAtomic moves text to a new, indented line when it would pass column 80. 78 + 3 = 81 wraps,
// leaving column 4 + 3 = 7. 77 + 3 = 80 still fits.
TEST(StringBuilder, AppendAtomicWrapsAtEighty) {
    clue::StringBuilder b(16);
    b.AppendChar('x', 78);
    b.AppendAtomic(4, "%s", "abc");
    EXPECT_EQ(b.Column(), 7);
    EXPECT_EQ(b.GetStringView(), std::string(78, 'x') + "\n    abc");

    clue::StringBuilder fits(16);
    fits.AppendChar('x', 77);
    fits.AppendAtomic(4, "%s", "abc");
    EXPECT_EQ(fits.Column(), 80);
    EXPECT_EQ(fits.GetStringView(), std::string(77, 'x') + "abc");

    clue::StringBuilder plain(1);
    plain.AppendAtomic("%d-%d", 1, 2);
    EXPECT_EQ(plain.GetStringView(), "1-2");
}

// NewLine(2) appends two line feeds and resets the column. The text stays NUL-terminated just past
// Length().
TEST(StringBuilder, NewLineResetsColumn) {
    clue::StringBuilder b(4);
    b.AppendAndGrow("ab");
    b.NewLine(2);
    EXPECT_EQ(b.Column(), 0);
    EXPECT_EQ(b.GetStringView(), "ab\n\n");
    EXPECT_EQ(b.GetStringView().data()[b.Length()], '\0');
}

// Splits at each '\n'. When end is npos, end - start becomes a huge count that substr clamps, so
// the last piece, possibly empty, is kept.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// Forty words with indent 4. Every line after the first starts with the indent, and each line
// before the last ends with a blank. The test accepts lines of at most 81 characters. Stripping
// the indents must give back the input exactly.
TEST(StringBuilder, AppendNaturalWrapsAtBlanks) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "word" + std::to_string(i) + " ";
    }
    clue::StringBuilder b(0);
    b.AppendNatural(4, text.c_str(), static_cast<int>(text.size()));
    const auto lines = lines_of(b.GetStringView());
    ASSERT_GT(lines.size(), 3u);
    std::string rejoined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 81u) << "line " << i << ": " << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i].rfind("    ", 0), 0u) << "indented: " << lines[i];
            rejoined += lines[i].substr(4);
        } else {
            rejoined += lines[i];
        }
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].back(), ' ') << "broken after a blank";
        }
    }
    EXPECT_EQ(rejoined, text) << "no character lost or added";
}

// The embedded line feed starts a new line indented by 2. The NUL ends the text, though the given
// length covers "hidden". Column 8 is the indent of 2 plus the 6 letters of "second".
TEST(StringBuilder, AppendNaturalLineFeedsAndNul) {
    clue::StringBuilder b(0);
    const char text[] = "first\nsecond\0hidden";
    b.AppendNatural(2, text, static_cast<int>(sizeof(text) - 1));
    EXPECT_EQ(b.GetStringView(), "first\n  second");
    EXPECT_EQ(b.Column(), 8);
}

// "a " stays on the first line with its blank, and "b" goes on a line after the long word.
TEST(StringBuilder, AppendNaturalKeepsLongWordWhole) {
    clue::StringBuilder b(0);
    const std::string word(100, 'w');
    const std::string text = "a " + word + " b";
    b.AppendNatural(0, text.c_str(), static_cast<int>(text.size()));
    // The word moves to a line of its own and runs past column 80 there.
    EXPECT_EQ(b.GetStringView(), "a \n" + word + " \nb");
}

} // namespace
