#include "runner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// fixedrect and diamond read nothing: whatever standard input holds, or if it is closed, they
// write the same lines.
namespace {

struct Input {
    const char* name;
    std::optional<std::string> input; // std::nullopt: standard input closed
};

const Input inputs[] = {
    {"empty_input", ""},
    {"closed_input", std::nullopt},
    {"arbitrary_input", "5 3\nSample 101 abc -1e39\n\t\n"},
};

const char* const fixedrect_output = "Length = 10\n"
                                     "Width = 10\n"
                                     "Area = 100\n"
                                     "Length = 10\n"
                                     "Width = 20\n"
                                     "Area = 200\n";
const char* const diamond_output = "The result of multiplication is: 1000\n";

class FixedOutput : public testing::TestWithParam<Input> {};

TEST_P(FixedOutput, Fixedrect)
{
    expect_run(FIXEDRECT, GetParam().input, fixedrect_output);
}

TEST_P(FixedOutput, Diamond)
{
    expect_run(DIAMOND, GetParam().input, diamond_output);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FixedOutput, testing::ValuesIn(inputs),
                         row_name<Input>);

TEST(FixedOutputLessons, ShowWhatTheProgramsWrite)
{
    EXPECT_EQ(lesson_session("fixedrect"), fixedrect_output);
    EXPECT_EQ(lesson_session("diamond"), diamond_output);
}

} // namespace
