#include "runner.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

// The runner's own limits, shortened here: a program that does not end fails its test with a
// message, and leaves no process, zombie or descriptor behind.

std::ptrdiff_t open_descriptors()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

bool no_child_left() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// What `run` throws; it is to throw within about `limit`.
template <typename Run>
std::string failure(std::chrono::milliseconds limit, Run run)
{
    const auto start = std::chrono::steady_clock::now();
    std::string what = "nothing thrown";
    try {
        run();
    } catch (const std::runtime_error& error) {
        what = error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit + std::chrono::seconds(1));
    return what;
}

TEST(Runner, KillsAProgramThatDoesNotEnd)
{
    const auto descriptors = open_descriptors();
    const auto limit = std::chrono::milliseconds(200);
    const auto loop = [&] {
        run_program("/bin/sh", "echo looping; while :; do :; done # \xe9\n", limit);
    };
    EXPECT_EQ(failure(limit, loop),
              "/bin/sh did not end within 200 ms and was killed.\n"
              "Its input began:\necho looping; while :; do :; done # \\xe9\n\n"
              "Its standard output began:\nlooping\n");
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(open_descriptors(), descriptors);
}

// A program that goes on after the last entry, on the terminal or having let go of it.
struct Endless {
    const char* name;
    const char* path;
    const char* typed;
};

class RunnerConsole : public testing::TestWithParam<Endless> {};

TEST_P(RunnerConsole, KillsAProgramThatDoesNotEndAfterTheLastEntry)
{
    const auto descriptors = open_descriptors();
    const auto limit = std::chrono::milliseconds(200);
    const auto type = [&] { run_on_console(GetParam().path, {{"", GetParam().typed}}, limit); };
    const std::string what = failure(limit, type);
    EXPECT_EQ(what.substr(0, what.find(';')),
              "the program did not end within 200 ms of the last entry");
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Programs, RunnerConsole, testing::Values(
    Endless{"reading_on", "/bin/cat", "typed"},
    // An interactive shell keeps a descriptor of its terminal; the one it becomes does not.
    Endless{"terminal_closed", "/bin/sh", "exec sh -c 'exec </dev/null >/dev/null 2>&1; while :; do :; done'"}
), row_name<Endless>);

} // namespace

