#include "runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Whatever the input, a reading program writes every prompt and every report line in order,
// exits with 0 and writes nothing to standard error. Each generated input has its own seed;
// PROPERTY_SEED=N starts the run at seed N, so a failing case replays first.
namespace {

enum class Value { none, word, count, points };

// A prompt (value none) is matched as it stands; a report line is its label, a value, a line end.
struct Piece {
    std::string text;
    Value value = Value::none;
    std::size_t capacity = 0; // characters a word field holds
};

struct Program {
    const char* name;
    const char* path;
    std::vector<Piece> pieces;
};

Piece prompt(std::string text) { return {std::move(text)}; }
Piece line(std::string label, Value value, std::size_t capacity = 0)
{
    return {std::move(label), value, capacity};
}

const Program programs[] = {
    {"marklevel", MARKLEVEL, {
        prompt("Enter name: "), prompt("Enter the student ID: "), prompt("Enter course: "),
        prompt("Enter the points scored in subject1: "),
        prompt("Enter the points scored in subject2: "),
        prompt("Enter the points scored in subject3: "),
        prompt("----------------------------------\n"),
        line("Name: ", Value::word, 29), line("Student ID: ", Value::count),
        line("Course: ", Value::word, 9),
        line("Points scored in subject1 are: ", Value::points),
        line("Points scored in subject2 are: ", Value::points),
        line("Points scored in subject3 are: ", Value::points),
        line("Average: ", Value::points)}},
    {"markjoin", MARKJOIN, {
        prompt("Enter name: "), prompt("Enter the student id: "), prompt("Enter course: "),
        prompt("Enter the points scored in subject1\n"),
        prompt("Enter the points scored in subject2\n"),
        prompt("Enter the points scored in subject3\n"),
        prompt("--------------------\n"),
        line("Name: ", Value::word, 29), line("student id: ", Value::count),
        line("course: ", Value::word, 9),
        line("Points scored in subject1 are: ", Value::points),
        line("Points scored in subject2 are: ", Value::points),
        line("Points scored in subject3 are: ", Value::points),
        line("Average: ", Value::points)}},
    {"shortlist", SHORTLIST, {
        prompt("Enter the name of the candidate: "), prompt("Enter the reference number: "),
        prompt("Enter the points scored in the Aptitude test: "),
        prompt("Enter the points scored in the Technical test: "),
        prompt("Enter the points scored in the Technical interview: "),
        prompt("Enter the points scored in the HR interview: "), prompt("Enter experience: "),
        line("Name: ", Value::word, 19), line("Reference Number: ", Value::count),
        line("Points scored in the Aptitude test are: ", Value::points),
        line("Points scored in the Technical test are: ", Value::points),
        line("Points scored in the Technical interview are: ", Value::points),
        line("Points scored  in the HR interview are: ", Value::points),
        line("Experience in years: ", Value::points), line("Total score: ", Value::points)}},
    {"askrect", ASKRECT, {
        prompt("Enter the length of the rectangle: \n"),
        prompt("Enter the width of the rectangle: \n"),
        line("Length= ", Value::count), line("Width= ", Value::count),
        line("Result: ", Value::count)}},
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

class InputMaker {
public:
    explicit InputMaker(unsigned seed) : random_(seed) {}

    std::string input()
    {
        std::string text = pick(4) == 0 ? "" : separator();
        const std::size_t tokens = pick(12);
        for (std::size_t i = 0; i < tokens; ++i) {
            text += token() + separator();
        }
        if (pick(2) == 0 && !text.empty()) {
            text.resize(pick(text.size() + 1)); // cut short anywhere
        }
        return text;
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    template <std::size_t N>
    std::string one_of(const char* const (&choices)[N])
    {
        return choices[pick(N)];
    }

    std::string separator()
    {
        static const char* const separators[] = {" ", " ", "\n", "\t", "\n\n", "\r\n", " \t ", "\n \n"};
        return one_of(separators);
    }

    std::string digits(std::size_t most)
    {
        std::string run(1 + pick(most), '0');
        std::generate(run.begin(), run.end(), [this] { return static_cast<char>('0' + pick(10)); });
        return run;
    }

    std::string word()
    {
        static const std::string letters =
            "abcxyzSAMPLEtwo0123456789.,;:!?-+_'\"()[]{}@#$%&*/\\|<>=~`^";
        std::string text(pick(pick(8) == 0 ? 300 : 40), ' ');
        std::generate(text.begin(), text.end(), [this] {
            return pick(6) == 0 ? static_cast<char>(0x80 + pick(128)) : letters[pick(letters.size())];
        });
        return text;
    }

    std::string integer()
    {
        static const char* const signs[] = {"", "", "-", "+"};
        static const char* const edges[] = {"2147483647", "2147483648", "-2147483648",
                                            "-2147483649", "4294967296", "007", "+0", "-0"};
        switch (pick(4)) {
        case 0: return one_of(edges);
        case 1: return one_of(signs) + std::string(pick(4), '0') + digits(60);
        case 2: return one_of(signs) + digits(9) + "." + digits(3);
        default: return one_of(signs) + digits(10);
        }
    }

    std::string points()
    {
        static const char* const odd[] = {"3.4028235e38", "3.40282357e38", "3.5e38", "1e39",
                                          "-1e39", "1e-45", "1e-50", "1.17549e-38", "85,5",
                                          "-", "+", ".", "1e", "1e+", "inf", "nan", "0x10",
                                          "-.5", "3e38", "1e400"};
        static const char* const signs[] = {"", "-", "+"};
        switch (pick(3)) {
        case 0: return one_of(odd);
        case 1: return one_of(signs) + digits(5) + "." + digits(6);
        default: return one_of(signs) + digits(3) + "e" + one_of(signs) + digits(2);
        }
    }

    std::string token()
    {
        switch (pick(3)) {
        case 0: return word();
        case 1: return integer();
        default: return points();
        }
    }

    std::mt19937 random_;
};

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

constexpr unsigned cases_per_program = 300;

unsigned first_seed()
{
    const char* seed = std::getenv("PROPERTY_SEED");
    return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1;
}

class AnyInput : public testing::TestWithParam<Program> {};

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
    const Program& program = GetParam();
    for (unsigned seed = first_seed(); seed < first_seed() + cases_per_program; ++seed) {
        if (const auto failure = failure_of(program, seed, InputMaker(seed).input())) {
            FAIL() << *failure;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, AnyInput, testing::ValuesIn(programs),
                         row_name<Program>);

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
