#include "registry.hpp"
#include "runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Every Markdown page of the project, as CMake finds them.
const char* const pages[] = {
#include "pages.inc"
};

// The pages show runs as `$ echo 'INPUT' | build/default/PROGRAM`, each followed
// by lines of its report. Each line shown must be a whole line of what the program writes, in the order shown.
namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Checks one run: its command line, then the lines shown under it.
void expect_shown_lines(const std::vector<std::string>& run)
{
    const std::string& command = run.front();
    SCOPED_TRACE(command);
    const std::size_t open = command.find('\'');
    const std::size_t close = command.rfind("' | build/default/");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos && close > open)
        << "not of the form $ echo 'INPUT' | build/default/PROGRAM";
    const Registered* program = find_program(command.substr(close + 18));
    ASSERT_NE(program, nullptr) << "no such program in registry.json";

    const Outcome outcome =
        run_program(program->path, command.substr(open + 1, close - open - 1) + "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    const std::vector<std::string> written = lines_of(outcome.out);
    auto at = written.begin();
    for (auto shown = run.begin() + 1; shown != run.end(); ++shown) {
        at = std::find(at, written.end(), *shown);
        ASSERT_NE(at, written.end()) << "no line \"" << *shown << "\", in this order, in:\n"
                                     << outcome.out;
        ++at;
    }
}

TEST(ShownRuns, EachShownLineIsWrittenInOrder)
{
    int runs = 0;
    for (const char* doc : pages) {
        SCOPED_TRACE(doc);
        for (const std::string& block : text_blocks(read_doc(doc))) {
            if (block.rfind("$ echo '", 0) != 0) {
                continue;
            }
            std::vector<std::string> run;
            for (const std::string& line : lines_of(block + "\n")) {
                if (!line.empty()) {
                    run.push_back(line);
                } else if (!run.empty()) {
                    expect_shown_lines(run);
                    ++runs;
                    run.clear();
                }
            }
        }
    }
    EXPECT_GT(runs, 0) << "no run found: the docs or this parser changed";
}

} // namespace
