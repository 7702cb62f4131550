#include "runner.hpp"

#include <gtest/gtest.h>

// fixedrect reads nothing: whatever standard input holds, or if it is closed, it writes the same
// lines.
namespace {

const char* const output = "Length = 10\n"
                           "Width = 10\n"
                           "Area = 100\n"
                           "Length = 10\n"
                           "Width = 20\n"
                           "Area = 200\n";

class Fixedrect : public testing::TestWithParam<IgnoredInput> {};

TEST_P(Fixedrect, WritesTheSameWhateverTheInput)
{
    expect_run(FIXEDRECT, GetParam().input, output);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Fixedrect, testing::ValuesIn(inputs_that_change_nothing),
                         row_name<IgnoredInput>);

TEST(FixedrectLesson, ShowsWhatTheProgramWrites)
{
    EXPECT_EQ(lesson_session("fixedrect"), output);
}

} // namespace
