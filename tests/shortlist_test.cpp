#include "runner.hpp"
#include "shape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Redirected: the seven prompts run together and the first report line follows on their line.
std::string output(const std::string& name, const std::string& ref_num, const std::string& apt,
                   const std::string& tech, const std::string& tech_score,
                   const std::string& hr_score, const std::string& years, const std::string& total)
{
    return "Enter the name of the candidate: Enter the reference number: "
           "Enter the points scored in the Aptitude test: "
           "Enter the points scored in the Technical test: "
           "Enter the points scored in the Technical interview: "
           "Enter the points scored in the HR interview: Enter experience: "
           "Name: " + name + "\n"
           "Reference Number: " + ref_num + "\n"
           "Points scored in the Aptitude test are: " + apt + "\n"
           "Points scored in the Technical test are: " + tech + "\n"
           "Points scored in the Technical interview are: " + tech_score + "\n"
           "Points scored  in the HR interview are: " + hr_score + "\n"
           "Experience in years: " + years + "\n"
           "Total score: " + total + "\n";
}

class Shortlist : public testing::TestWithParam<Case> {};

TEST_P(Shortlist, WritesExactlyThisReport)
{
    expect_run(SHORTLIST, GetParam().input, GetParam().expected);
}

const std::string sample = output("Sample", "101", "42.5", "38", "17.25", "9", "3.5", "110.25");
const std::string unset = output("Sample", "0", "0", "0", "0", "0", "0", "0");

INSTANTIATE_TEST_SUITE_P(Cases, Shortlist, testing::Values(
    Case{"sample_run", "Sample\n101\n42.5\n38\n17.25\n9\n3.5\n", sample},
    Case{"all_entries_on_one_line", "Sample 101 42.5 38 17.25 9 3.5\n", sample},
    // 2^100 and the float below it leave 2^76, beside which long double keeps 10000 only as 8192;
    // -2^76 then leaves 8192, and 1 makes 8193. Every other order of the five terms, but for the
    // first two swapped, prints another total.
    Case{"total_is_summed_first_to_last", "Sample 101 1.2676506e30 -1.2676505e30 10000 -7.5557864e22 1\n", output("Sample", "101", "1.26765e+030", "-1.26765e+030", "10000", "-7.55579e+022", "1", "8193")},
    Case{"total_is_rounded_once", "Sample 101 9.2 -89.9 -83.6 66.1 90.1\n", output("Sample", "101", "9.2", "-89.9", "-83.6", "66.1", "90.1", "-8.1")},
    // The exact total passes a float midpoint by 2^-60; rounded to double first, it would sit on it.
    Case{"total_is_rounded_once_from_long_double", "Sample 101 1.00009489 5.96046448e-08 8.67361738e-19 0 0\n", output("Sample", "101", "1.00009", "5.96046e-008", "8.67362e-019", "0", "0", "1.0001")},
    Case{"negative_points_lower_the_total", "Sample 101 42.5 38 17.25 -2 3.5\n", output("Sample", "101", "42.5", "38", "17.25", "-2", "3.5", "99.25")},
    Case{"whole_and_small_fractions", "Sample 101 38.0 0.1 0 0 0\n", output("Sample", "101", "38", "0.1", "0", "0", "0", "38.1")},
    Case{"leading_zeros", "Sample 007 42.5 38 17.25 9 3.5\n", output("Sample", "7", "42.5", "38", "17.25", "9", "3.5", "110.25")},
    Case{"plus_sign", "Sample +5 42.5 38 17.25 9 3.5\n", output("Sample", "5", "42.5", "38", "17.25", "9", "3.5", "110.25")},
    Case{"reference_fraction_feeds_the_aptitude_test", "Sample 101.5 38 17.25 9 3.5\n", output("Sample", "101", "0.5", "38", "17.25", "9", "3.5", "68.25")},
    Case{"two_word_name_fails_the_reference", "Sample Two 101 42.5 38 17.25 9 3.5\n", unset},
    Case{"text_at_a_points_prompt_stores_0", "Sample 101 abc 38 17.25 9 3.5\n", output("Sample", "101", "0", "0", "0", "0", "0", "0")},
    Case{"reference_beyond_32_bits_is_clamped", "Sample 2147483648 42.5 38 17.25 9 3.5\n", output("Sample", "2147483647", "0", "0", "0", "0", "0", "0")},
    Case{"points_beyond_float_are_clamped", "Sample 101 1e39 38 17.25 9 3.5\n", output("Sample", "101", "3.40282e+038", "0", "0", "0", "0", "3.40282e+038")},
    Case{"technical_test_beyond_float_is_clamped", "Sample 101 42.5 1e39 17.25 9 3.5\n", output("Sample", "101", "42.5", "3.40282e+038", "0", "0", "0", "3.40282e+038")},
    Case{"technical_interview_beyond_float_is_clamped", "Sample 101 42.5 38 -1e39 9 3.5\n", output("Sample", "101", "42.5", "38", "-3.40282e+038", "0", "0", "-3.40282e+038")},
    Case{"hr_interview_beyond_float_is_clamped", "Sample 101 42.5 38 17.25 1e39 3.5\n", output("Sample", "101", "42.5", "38", "17.25", "3.40282e+038", "0", "3.40282e+038")},
    Case{"experience_beyond_float_is_clamped", "Sample 101 42.5 38 17.25 9 1e39\n", output("Sample", "101", "42.5", "38", "17.25", "9", "3.40282e+038", "3.40282e+038")},
    Case{"total_beyond_float_is_infinite", "Sample 101 3e38 3e38 3e38 3e38 3e38\n", output("Sample", "101", "3e+038", "3e+038", "3e+038", "3e+038", "3e+038", "inf")},
    Case{"empty_input", "", output("", "0", "0", "0", "0", "0", "0", "0")},
    Case{"name_of_19_characters_is_kept_whole", "Montgomery-Smythe-J 101 42.5 38 17.25 9 3.5\n", output("Montgomery-Smythe-J", "101", "42.5", "38", "17.25", "9", "3.5", "110.25")},
    Case{"long_name_is_cut_and_later_fields_filled", "Montgomery-Smythe-Jackson 101 42.5 38 17.25 9 3.5\n", output("Montgomery-Smythe-J", "101", "42.5", "38", "17.25", "9", "3.5", "110.25")}
), row_name<Case>);

TEST(ShortlistConsole, FlushesEachPromptBeforeItsRead)
{
    const std::string screen = run_on_console(SHORTLIST, {
        {"Enter the name of the candidate: ", "Sample"},
        {"Enter the reference number: ", "101"},
        {"Enter the points scored in the Aptitude test: ", "42.5"},
        {"Enter the points scored in the Technical test: ", "38"},
        {"Enter the points scored in the Technical interview: ", "17.25"},
        {"Enter the points scored in the HR interview: ", "9"},
        {"Enter experience: ", "3.5"},
    });
    EXPECT_EQ(screen,
              "Enter the name of the candidate: Sample\n"
              "Enter the reference number: 101\n"
              "Enter the points scored in the Aptitude test: 42.5\n"
              "Enter the points scored in the Technical test: 38\n"
              "Enter the points scored in the Technical interview: 17.25\n"
              "Enter the points scored in the HR interview: 9\n"
              "Enter experience: 3.5\n"
              "Name: Sample\n"
              "Reference Number: 101\n"
              "Points scored in the Aptitude test are: 42.5\n"
              "Points scored in the Technical test are: 38\n"
              "Points scored in the Technical interview are: 17.25\n"
              "Points scored  in the HR interview are: 9\n"
              "Experience in years: 3.5\n"
              "Total score: 110.25\n");
    EXPECT_EQ(lesson_session("shortlist"), screen);
}

// Every run of shortlist, whatever its input, has these prompts and report lines (the property test).
const bool shaped = add_shape("shortlist", {
    prompt("Enter the name of the candidate: "), prompt("Enter the reference number: "),
    prompt("Enter the points scored in the Aptitude test: "),
    prompt("Enter the points scored in the Technical test: "),
    prompt("Enter the points scored in the Technical interview: "),
    prompt("Enter the points scored in the HR interview: "), prompt("Enter experience: "),
    line("Name: ", Value::word, 19), line("Reference Number: ", Value::count),
    line("Points scored in the Aptitude test are: ", Value::points),
    line("Points scored in the Technical test are: ", Value::points),
    line("Points scored in the Technical interview are: ", Value::points),
    line("Points scored  in the HR interview are: ", Value::points),
    line("Experience in years: ", Value::points), line("Total score: ", Value::points)});

} // namespace
