#include "runner.hpp"

#include <pty.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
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

    // The first `most` bytes.
    std::string contents(std::size_t most = std::string::npos) const
    {
        std::string text;
        std::rewind(file.get());
        char chunk[65536];
        while (text.size() < most) {
            const std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, most - text.size()),
                                             file.get());
            if (n == 0) {
                break;
            }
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

// Text for a message: printable ASCII and line ends as they are, any other byte as \xHH.
std::string printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7f && c != '\\') || c == '\n') {
            shown += c;
        } else {
            constexpr std::string_view digits = "0123456789abcdef";
            shown += {'\\', 'x', digits[byte / 16], digits[byte % 16]};
        }
    }
    return shown;
}

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds to the deadline, rounded up so that poll does not wake just before it.
int milliseconds_to(Deadline deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::max<decltype(milliseconds)>(milliseconds, 0));
}

// Waits until the descriptor is readable or the deadline passes: true if it is readable. A signal
// that cuts the wait short is no timeout: the wait goes on for the time left.
bool readable_by(int fd, Deadline deadline)
{
    pollfd ready{fd, POLLIN, 0};
    int n = 0;
    do {
        n = poll(&ready, 1, milliseconds_to(deadline));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail("poll");
    }
    return n > 0;
}

// A descriptor, closed however its scope ends.
struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor()
    {
        if (fd >= 0) {
            close(fd);
        }
    }

    const int fd;
};

// A started program. However a test ends, the program does not outlive it: one still running is
// killed, and each is reaped, so none is left a zombie.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child(Child&&) = delete;
    Child& operator=(const Child&) = delete;
    Child& operator=(Child&&) = delete;
    ~Child() { stop(); }

    // The exit status, or nothing if the program is still running at the deadline.
    std::optional<int> wait_until(Deadline deadline)
    {
        const Descriptor ended(pidfd_open(pid_, 0)); // readable once the program has ended
        if (ended.fd < 0) {
            fail("pidfd_open");
        }
        if (!readable_by(ended.fd, deadline)) {
            return std::nullopt;
        }
        const int status = exit_status(pid_);
        pid_ = -1;
        return status;
    }

    pid_t pid() const { return pid_; }

    // Kills the program if it is still running, and reaps it.
    void stop() noexcept
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

private:
    pid_t pid_;
};

} // namespace

Outcome run_program(const char* path, std::optional<std::string_view> input,
                    std::chrono::milliseconds limit)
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
    Child child(pid);
    const std::optional<int> status = child.wait_until(std::chrono::steady_clock::now() + limit);
    if (!status) {
        child.stop();
        constexpr std::size_t shown = 2000;
        throw std::runtime_error(
            std::string(path) + " did not end within " + std::to_string(limit.count()) +
            " ms and was killed.\nIts input began:\n" +
            (input ? printable(input->substr(0, shown)) : "(standard input closed)") +
            "\nIts standard output began:\n" + printable(out.contents(shown)));
    }
    return {out.contents(), err.contents(), *status};
}

void expect_run(const char* path, std::optional<std::string_view> input, std::string_view expected)
{
    const Outcome run = run_program(path, input);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

namespace {

class Console {
public:
    // The kernel's default terminal settings: canonical input with echo on.
    Console(const char* path, std::chrono::milliseconds limit)
        : child_(forkpty(&master_, nullptr, nullptr, nullptr)), limit_(limit)
    {
        if (child_.pid() < 0) {
            fail("forkpty");
        }
        if (child_.pid() == 0) {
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

    ~Console() { close(master_); }

    // Reads until `text` shows after position `from` of the screen; returns where it ends.
    std::size_t wait_for(const std::string& text, std::size_t from)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit_;
        for (auto at = screen_.find(text, from); at == std::string::npos;
             at = screen_.find(text, from)) {
            if (!read_some(deadline)) {
                throw std::runtime_error("the console did not show \"" + text + "\" within " +
                                         std::to_string(limit_.count()) + " ms; it shows:\n" +
                                         screen_);
            }
        }
        return screen_.find(text, from) + text.size();
    }

    // A signal may cut a write short, before or after it has written some of the keys: the rest
    // is written again, as a wait that a signal cuts short goes on.
    void type(const std::string& line) const
    {
        const std::string keys = line + "\r";
        for (std::size_t typed = 0; typed < keys.size();) {
            const ssize_t n = write(master_, keys.data() + typed, keys.size() - typed);
            if (n < 0 ? errno != EINTR : n == 0) {
                fail("typing");
            }
            typed += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    // Reads until the program has closed the terminal and ended, and reaps it.
    std::string finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + limit_;
        while (read_some(deadline)) {
        }
        // A program that closes the terminal may still run on; it has the same deadline.
        const std::optional<int> status = closed_ ? child_.wait_until(deadline) : std::nullopt;
        if (!status) {
            throw std::runtime_error("the program did not end within " +
                                     std::to_string(limit_.count()) +
                                     " ms of the last entry; the console shows:\n" + screen_);
        }
        if (*status != 0) {
            throw std::runtime_error("exit status " + std::to_string(*status));
        }
        return screen_;
    }

private:
    // Appends what the terminal has to the screen; false once it is closed or the deadline passes.
    bool read_some(Deadline deadline)
    {
        if (closed_ || !readable_by(master_, deadline)) {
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
    Child child_; // after master_, which forkpty sets; killed if need be after master_ is closed
    std::chrono::milliseconds limit_;
    bool closed_ = false;
    std::string screen_;
};

} // namespace

std::string run_on_console(const char* path, const std::vector<Keystrokes>& session,
                           std::chrono::milliseconds limit)
{
    Console console(path, limit);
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
