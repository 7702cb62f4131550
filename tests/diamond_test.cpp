#include "runner.hpp"

#include <gtest/gtest.h>

// diamond reads nothing: whatever standard input holds, or if it is closed, it writes the same
// line.
namespace {

const char* const output = "The result of multiplication is: 1000\n";

class Diamond : public testing::TestWithParam<IgnoredInput> {};

TEST_P(Diamond, WritesTheSameWhateverTheInput)
{
    expect_run(DIAMOND, GetParam().input, output);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Diamond, testing::ValuesIn(inputs_that_change_nothing),
                         row_name<IgnoredInput>);

TEST(DiamondLesson, ShowsWhatTheProgramWrites)
{
    EXPECT_EQ(lesson_session("diamond"), output);
}

} // namespace
