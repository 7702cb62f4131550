#include "runner.hpp"

#include <pty.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// An unnamed temporary file: the child's standard streams live in these, so no pipe can fill up
// and block either side.
struct TempFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};

    TempFile()
    {
        if (!file) {
            fail("tmpfile");
        }
    }
    int fd() const { return fileno(file.get()); }

    std::string contents() const
    {
        std::string text;
        std::rewind(file.get());
        char chunk[65536];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get())) {
            text.append(chunk, n);
        }
        return text;
    }
};

int exit_status(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

Outcome run_program(const char* path, std::optional<std::string_view> input)
{
    TempFile in;
    TempFile out;
    TempFile err;
    if (input) {
        if (std::fwrite(input->data(), 1, input->size(), in.file.get()) != input->size() ||
            std::fflush(in.file.get()) != 0) {
            fail("writing the input");
        }
        std::rewind(in.file.get());
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, in.fd(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);

    pid_t pid = 0;
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        fail(std::string("posix_spawn ") + path);
    }
    const int status = exit_status(pid);
    return {out.contents(), err.contents(), status};
}

void expect_run(const char* path, std::optional<std::string_view> input, std::string_view expected)
{
    const Outcome run = run_program(path, input);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

namespace {

constexpr auto prompt_timeout = std::chrono::seconds(10);

class Console {
public:
    // The kernel's default terminal settings: canonical input with echo on.
    explicit Console(const char* path) : pid_(forkpty(&master_, nullptr, nullptr, nullptr))
    {
        if (pid_ < 0) {
            fail("forkpty");
        }
        if (pid_ == 0) {
            std::string program = path;
            char* argv[] = {program.data(), nullptr};
            execv(path, argv);
            _exit(127);
        }
    }
    Console(const Console&) = delete;
    Console(Console&&) = delete;
    Console& operator=(const Console&) = delete;
    Console& operator=(Console&&) = delete;

    ~Console()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    // Reads until `text` shows after position `from` of the screen; returns where it ends.
    std::size_t wait_for(const std::string& text, std::size_t from)
    {
        const auto deadline = std::chrono::steady_clock::now() + prompt_timeout;
        for (auto at = screen_.find(text, from); at == std::string::npos;
             at = screen_.find(text, from)) {
            if (!read_some(deadline)) {
                throw std::runtime_error("the console did not show \"" + text + "\" within " +
                                         std::to_string(prompt_timeout.count()) +
                                         " s; it shows:\n" + screen_);
            }
        }
        return screen_.find(text, from) + text.size();
    }

    void type(const std::string& line) const
    {
        const std::string keys = line + "\r";
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            fail("typing");
        }
    }

    // Reads until the program has closed the terminal, then reaps it.
    std::string finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + prompt_timeout;
        while (read_some(deadline)) {
        }
        if (!closed_) {
            throw std::runtime_error("the program did not end; the console shows:\n" + screen_);
        }
        const int status = exit_status(pid_);
        pid_ = -1;
        if (status != 0) {
            throw std::runtime_error("exit status " + std::to_string(status));
        }
        return screen_;
    }

private:
    // Appends what the terminal has to the screen; false once it is closed or the deadline passes.
    bool read_some(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{master_, POLLIN, 0};
        if (closed_ || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) { // Linux reports EIO once the other side of the terminal is gone
            closed_ = true;
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n' && !screen_.empty() && screen_.back() == '\r') {
                screen_.back() = '\n';
            } else {
                screen_ += chunk[i];
            }
        }
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool closed_ = false;
    std::string screen_;
};

} // namespace

std::string run_on_console(const char* path, const std::vector<Keystrokes>& session)
{
    Console console(path);
    std::size_t seen = 0;
    for (const auto& [prompt, typed] : session) {
        seen = console.wait_for(prompt, seen);
        console.type(typed);
    }
    return console.finish();
}

std::string read_doc(const std::string& path)
{
    std::ifstream file(std::string(SOURCE_DIR) + "/" + path);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> text_blocks(const std::string& doc)
{
    std::vector<std::string> blocks;
    const std::string fence = "\n```text\n"; // at the start of a line: not in a list item
    for (std::size_t at = doc.find(fence); at != std::string::npos; at = doc.find(fence, at)) {
        const std::size_t body = at + fence.size();
        const std::size_t close = doc.find("\n```\n", body - 1); // body - 1: an empty block
        if (close == std::string::npos) {
            throw std::runtime_error("a text block has no end");
        }
        blocks.push_back(doc.substr(body, close + 1 - body));
        at = close + 1;
    }
    return blocks;
}

std::string lesson_session(std::string_view program)
{
    const std::string lesson = std::string(program) + "/README.md";
    const std::vector<std::string> blocks = text_blocks(read_doc(lesson));
    if (blocks.empty()) {
        throw std::runtime_error(lesson + " has no text block");
    }
    return blocks.front();
}
