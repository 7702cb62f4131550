#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Outcome {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 + signal number
};

// How long a program may run. The slowest run of the suite takes 0.06 s under the sanitizers; a
// program that hangs fails its test in seconds, with a message, not when CTest gives up.
inline constexpr std::chrono::milliseconds run_limit{5000};

// Runs a program with the given bytes as standard input (std::nullopt: standard input closed).
// Throws if the program has not ended within `limit`, once it is killed.
Outcome run_program(const char* path, std::optional<std::string_view> input,
                    std::chrono::milliseconds limit = run_limit);

// Checks a whole run: exactly `expected` on standard output, nothing on standard error, status 0.
void expect_run(const char* path, std::optional<std::string_view> input, std::string_view expected);

struct Keystrokes {
    std::string prompt; // what the screen must show before typing
    std::string typed;  // typed, then Enter
};

// How long the console waits for each prompt, and for the program to end after the last entry.
inline constexpr std::chrono::milliseconds prompt_limit{10000};

// Runs a program on a pseudo-terminal with echo on, typing each entry once its prompt has appeared,
// and returns the screen text with "\r\n" as "\n". Throws if a prompt does not appear in time or
// the program does not end in time after the last entry; the program is then killed.
std::string run_on_console(const char* path, const std::vector<Keystrokes>& session,
                           std::chrono::milliseconds limit = prompt_limit);

// The Markdown file at path, from the project's folder.
std::string read_doc(const std::string& path);

// Each ```text block of a Markdown file, without its fences, in order.
std::vector<std::string> text_blocks(const std::string& doc);

// The first text block of the program's lesson: the session or the output that it shows.
std::string lesson_session(std::string_view program);

// One row of a program's table: the input bytes, then the whole standard output expected.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// An input to a program that reads nothing (std::nullopt: standard input closed).
struct IgnoredInput {
    const char* name;
    std::optional<std::string> input;
};

// What a program that reads nothing is given: it must write the same whatever it is.
inline const IgnoredInput inputs_that_change_nothing[] = {
    {"empty_input", ""},
    {"closed_input", std::nullopt},
    {"arbitrary_input", "5 3\nSample 101 abc -1e39\n\t\n"},
};

// Names each row's test after the row, so a test name says what its case proves.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}
