#include "runner.hpp"
#include "shape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each prompt ends its own line, so redirected output has the same lines as a console without the echo.
std::string output(const std::string& length, const std::string& width, const std::string& result)
{
    return "Enter the length of the rectangle: \n"
           "Enter the width of the rectangle: \n"
           "Length= " + length + "\n"
           "Width= " + width + "\n"
           "Result: " + result + "\n";
}

class Askrect : public testing::TestWithParam<Case> {};

TEST_P(Askrect, WritesExactlyThisReport)
{
    expect_run(ASKRECT, GetParam().input, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Askrect, testing::Values(
    Case{"sample_run", "5\n3\n", output("5", "3", "15")},
    Case{"both_sizes_on_one_line", "5 3\n", output("5", "3", "15")},
    Case{"negative_size", "-4\n3\n", output("-4", "3", "-12")},
    Case{"zero_size", "0\n7\n", output("0", "7", "0")},
    Case{"plus_sign", "+5\n3\n", output("5", "3", "15")},
    Case{"length_fraction_fails_the_width", "5.5\n3\n", output("5", "0", "0")},
    Case{"width_fraction_is_cut", "5\n3.9\n", output("5", "3", "15")},
    Case{"text_as_length", "abc\n3\n", output("0", "0", "0")},
    Case{"text_as_width", "5\nabc\n", output("5", "0", "0")},
    Case{"input_after_the_width_is_ignored", "5 3 7 words 1.5\n", output("5", "3", "15")},
    Case{"product_wraps_to_negative", "2147483647\n2\n", output("2147483647", "2", "-2")},
    Case{"product_wraps_to_zero", "65536\n65536\n", output("65536", "65536", "0")},
    Case{"most_negative_times_minus_one_wraps", "-2147483648\n-1\n", output("-2147483648", "-1", "-2147483648")},
    Case{"size_beyond_32_bits_is_clamped", "99999999999\n3\n", output("2147483647", "0", "0")},
    Case{"negative_size_beyond_32_bits_is_clamped", "-99999999999\n3\n", output("-2147483648", "0", "0")},
    Case{"width_beyond_32_bits_is_clamped", "5\n99999999999\n", output("5", "2147483647", "2147483643")},
    Case{"negative_width_beyond_32_bits_is_clamped", "5\n-99999999999\n", output("5", "-2147483648", "-2147483648")},
    Case{"input_ends_after_the_length", "5", output("5", "0", "0")},
    Case{"empty_input", "", output("0", "0", "0")}
), row_name<Case>);

TEST(AskrectConsole, TypesEachSizeBelowItsPrompt)
{
    const std::string screen = run_on_console(ASKRECT, {
        {"Enter the length of the rectangle: \n", "5"},
        {"Enter the width of the rectangle: \n", "3"},
    });
    EXPECT_EQ(screen,
              "Enter the length of the rectangle: \n"
              "5\n"
              "Enter the width of the rectangle: \n"
              "3\n"
              "Length= 5\n"
              "Width= 3\n"
              "Result: 15\n");
    EXPECT_EQ(lesson_session("askrect"), screen);
}

// Every run of askrect, whatever its input, has these prompts and report lines (the property test).
const bool shaped = add_shape("askrect", {
    prompt("Enter the length of the rectangle: \n"),
    prompt("Enter the width of the rectangle: \n"),
    line("Length= ", Value::count), line("Width= ", Value::count),
    line("Result: ", Value::count)});

} // namespace
