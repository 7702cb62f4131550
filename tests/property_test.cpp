#include "inputs.hpp"
#include "registry.hpp"
#include "runner.hpp"
#include "shape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Whatever the input, a reading program writes every prompt and every report line in order,
// exits with 0 and writes nothing to standard error. Each reading program of the registry is
// held to the shape that its own test file gives (add_shape).
namespace {

struct Program {
    const char* name;
    const char* path;
    std::vector<Piece> pieces;
};

// Decimal, no sign but a minus, no leading zeros, within 32 bits: what printing an int32_t gives.
bool is_count(const std::string& text)
{
    std::int64_t n = 0;
    const char* const end = text.data() + text.size();
    return std::from_chars(text.data(), end, n).ptr == end && n >= INT32_MIN && n <= INT32_MAX &&
           std::to_string(n) == text;
}

// Six significant digits at most, no trailing fraction zeros, a three-digit exponent when there
// is one; inf only for a total beyond the float range.
bool is_points(const std::string& text)
{
    double value = 0;
    const char* const end = text.data() + text.size();
    if (text.empty() || text[0] == '+' || std::from_chars(text.data(), end, value).ptr != end ||
        std::isnan(value)) {
        return false;
    }
    if (std::isinf(value)) {
        return text == "inf" || text == "-inf";
    }
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const bool exponent_fits = e == std::string::npos || text.size() - e == 5; // e+006
    const bool fraction_fits = mantissa.find('.') == std::string::npos ||
                               (mantissa.back() != '0' && mantissa.back() != '.');
    const std::size_t first = std::min(mantissa.find_first_not_of("-0."), mantissa.size());
    const auto significant = std::count_if(mantissa.begin() + static_cast<std::ptrdiff_t>(first),
                                           mantissa.end(), [](char c) { return c >= '0' && c <= '9'; });
    return exponent_fits && fraction_fits && significant <= 6;
}

bool is_word(const std::string& text, std::size_t capacity)
{
    return text.size() <= capacity && text.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

// The first place where out breaks the program's shape, or nothing.
std::optional<std::string> misfit(const std::string& out, const std::vector<Piece>& pieces)
{
    std::size_t at = 0;
    for (const auto& piece : pieces) {
        if (out.compare(at, piece.text.size(), piece.text) != 0) {
            return "expected \"" + piece.text + "\" at byte " + std::to_string(at);
        }
        at += piece.text.size();
        if (piece.value == Value::none) {
            continue;
        }
        const std::size_t end = out.find('\n', at);
        if (end == std::string::npos) {
            return "no line end after \"" + piece.text + "\"";
        }
        const std::string value = out.substr(at, end - at);
        const bool fits = piece.value == Value::word    ? is_word(value, piece.capacity)
                          : piece.value == Value::count ? is_count(value)
                                                        : is_points(value);
        if (!fits) {
            return "\"" + piece.text + "\" is followed by \"" + value + "\"";
        }
        at = end + 1;
    }
    if (at != out.size()) {
        return "more output after the last line";
    }
    return std::nullopt;
}

std::string escaped(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%') {
            shown += "%%";
        } else if (c == '\\' || c == '\'' || byte < 0x20 || byte >= 0x7f) {
            shown += {'\\', static_cast<char>('0' + byte / 64), static_cast<char>('0' + byte / 8 % 8),
                      static_cast<char>('0' + byte % 8)};
        } else {
            shown += c;
        }
    }
    return shown;
}

// The registry's reading programs, each of which the property test runs.
std::vector<Registered> reading_programs()
{
    std::vector<Registered> reading;
    std::copy_if(std::begin(registered_programs), std::end(registered_programs),
                 std::back_inserter(reading), [](const Registered& program) { return program.reads; });
    return reading;
}

class AnyInput : public testing::TestWithParam<Registered> {};

// What went wrong in the program's run on one generated input, with the seed and a line that
// replays it; or nothing.
std::optional<std::string> failure_of(const Program& program, unsigned seed,
                                      const std::string& input,
                                      std::chrono::milliseconds limit = run_limit)
{
    const std::string seeded = "seed " + std::to_string(seed) + ": ";
    const std::string replay =
        "\nreplay: printf '" + escaped(input) + "' | " + program.path + "\n";
    std::optional<Outcome> run;
    try {
        run = run_program(program.path, input, limit);
    } catch (const std::runtime_error& killed) { // a run that hung: its seed is all that replays it
        return seeded + killed.what() + replay;
    }
    const auto problem = misfit(run->out, program.pieces);
    if (!problem && run->err.empty() && run->status == 0) {
        return std::nullopt;
    }
    return seeded + problem.value_or("shape as expected") + "\nstatus " +
           std::to_string(run->status) + ", standard error: " + run->err + replay +
           "standard output:\n" + run->out;
}

TEST_P(AnyInput, KeepsEveryPromptAndReportLine)
{
    const auto shape = shapes().find(GetParam().name);
    ASSERT_NE(shape, shapes().end())
        << "tests/" << GetParam().name << "_test.cpp gives no shape of " << GetParam().name
        << "'s dialogue for this test: add one there with add_shape";
    const Program program{GetParam().name, GetParam().path, shape->second};
    for (unsigned seed = first_seed(); seed < first_seed() + cases_per_program; ++seed) {
        if (const auto failure = failure_of(program, seed, InputMaker(seed).input())) {
            FAIL() << *failure;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, AnyInput, testing::ValuesIn(reading_programs()),
                         registered_name<Registered>);

// Whichever way a run goes wrong, the message names its seed and replays its input: /bin/sh
// stands for a program, and each input for what a generated one could make it do.
struct Misrun {
    const char* name;
    const char* input;
    const char* problem; // the message's first line
};

class AnyInputFailure : public testing::TestWithParam<Misrun> {};

TEST_P(AnyInputFailure, NamesItsSeedAndReplaysItsInput)
{
    const Program shell{"sh", "/bin/sh", {prompt("Enter name: ")}};
    const auto failure =
        failure_of(shell, 7, GetParam().input, std::chrono::milliseconds(200));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->substr(0, failure->find('\n')), GetParam().problem);
    EXPECT_NE(failure->find("\nreplay: printf '" + escaped(GetParam().input) + "' | /bin/sh\n"),
              std::string::npos)
        << *failure;
}

INSTANTIATE_TEST_SUITE_P(Runs, AnyInputFailure, testing::Values(
    Misrun{"misshapen", "printf 'Enter nam'\n", "seed 7: expected \"Enter name: \" at byte 0"},
    Misrun{"failing", "printf 'Enter name: '; exit 3\n", "seed 7: shape as expected"},
    Misrun{"hanging", "printf 'Enter name: '; while :; do :; done\n",
           "seed 7: /bin/sh did not end within 200 ms and was killed."}
), row_name<Misrun>);

} // namespace
