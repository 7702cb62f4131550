#include "runner.hpp"

#include <pthread.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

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

// While it lives, and for 2 s at most, sends this thread a signal every 20 ms, to a handler that
// does nothing: each call that blocks meanwhile, the runner's waits among them, returns early with
// EINTR. The signals stop, so that a wait that starts over at each one still ends, and late.
class Interruptions {
public:
    Interruptions() : target_(pthread_self())
    {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &old_);
        sender_ = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!done_ && std::chrono::steady_clock::now() < end) {
                pthread_kill(target_, SIGUSR1);
                ++sent_;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    Interruptions(const Interruptions&) = delete;
    Interruptions(Interruptions&&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;
    Interruptions& operator=(Interruptions&&) = delete;
    // This thread takes each signal sent before it returns from join, so none is left to the
    // default action, which would end the process.
    ~Interruptions()
    {
        done_ = true;
        sender_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }

    int sent() const { return sent_; }

private:
    pthread_t target_;
    struct sigaction old_ {};
    std::atomic<bool> done_{false};
    std::atomic<int> sent_{0};
    std::thread sender_;
};

// A wait that a signal cuts short goes on for the time left: a program that ends in time passes,
// and one that does not is killed at its limit, neither sooner nor much later.
struct Interrupted {
    const char* name;
    void (*run)();
    std::chrono::milliseconds takes; // at least, and at most a second more
    const char* failure;             // what the run throws, to its first line end or ';'
};

class RunnerInterrupted : public testing::TestWithParam<Interrupted> {};

TEST_P(RunnerInterrupted, WaitsOnForTheTimeLeft)
{
    const auto descriptors = open_descriptors();
    const auto start = std::chrono::steady_clock::now();
    std::string what;
    {
        const Interruptions signals;
        what = failure(GetParam().takes, GetParam().run);
        EXPECT_GT(signals.sent(), 0) << "no signal came during the run";
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, GetParam().takes);
    EXPECT_EQ(what.substr(0, what.find_first_of(";\n")), GetParam().failure);
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunnerInterrupted, testing::Values(
    Interrupted{"program_that_ends", [] {
        EXPECT_EQ(run_program("/bin/sh", "sleep 0.3\n").status, 0);
    }, std::chrono::milliseconds(300), "nothing thrown"},
    // The echo of the typed line shows re''ady: only the shell's output shows ready.
    Interrupted{"console_that_ends", [] {
        run_on_console("/bin/sh", {{"", "sleep 0.3; echo re''ady"}, {"ready\n", "exit"}});
    }, std::chrono::milliseconds(300), "nothing thrown"},
    Interrupted{"program_that_does_not_end", [] {
        run_program("/bin/sh", "while :; do :; done\n", std::chrono::milliseconds(200));
    }, std::chrono::milliseconds(200), "/bin/sh did not end within 200 ms and was killed."},
    Interrupted{"console_that_does_not_end", [] {
        run_on_console("/bin/cat", {{"", "typed"}}, std::chrono::milliseconds(200));
    }, std::chrono::milliseconds(200), "the program did not end within 200 ms of the last entry"}
), row_name<Interrupted>);

} // namespace
