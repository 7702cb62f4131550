#include "runner.hpp"
#include "shape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Redirected: the record prompts share a line, each points prompt ends its own line.
std::string output(const std::string& name, const std::string& id, const std::string& course,
                   const std::string& sub1, const std::string& sub2, const std::string& sub3,
                   const std::string& avrg)
{
    return "Enter name: Enter the student id: Enter course: "
           "Enter the points scored in subject1\n"
           "Enter the points scored in subject2\n"
           "Enter the points scored in subject3\n"
           "--------------------\n"
           "Name: " + name + "\n"
           "student id: " + id + "\n"
           "course: " + course + "\n"
           "Points scored in subject1 are: " + sub1 + "\n"
           "Points scored in subject2 are: " + sub2 + "\n"
           "Points scored in subject3 are: " + sub3 + "\n"
           "Average: " + avrg + "\n";
}

class Markjoin : public testing::TestWithParam<Case> {};

TEST_P(Markjoin, WritesExactlyThisReport)
{
    expect_run(MARKJOIN, GetParam().input, GetParam().expected);
}

const std::string sample = output("Sample", "101", "Physics", "85.5", "90", "70", "81.8333");

INSTANTIATE_TEST_SUITE_P(Cases, Markjoin, testing::Values(
    Case{"sample_run", "Sample\n101\nPhysics\n85.5\n90\n70\n", sample},
    Case{"all_points_on_one_line", "Sample\n101\nPhysics\n85.5 90 70\n", sample},
    Case{"negatives", "Sample -7 Physics -10 20 5\n", output("Sample", "-7", "Physics", "-10", "20", "5", "5")},
    Case{"two_word_name_fails_the_id", "Sample Two 101 Physics 85.5 90 70\n", output("Sample", "0", "", "0", "0", "0", "0")},
    Case{"id_fraction_becomes_the_course", "Sample 101.5 85.5 90 70\n", output("Sample", "101", ".5", "85.5", "90", "70", "81.8333")},
    Case{"decimal_comma_fails_the_next_point", "Sample 101 Physics 85,5 90 70\n", output("Sample", "101", "Physics", "85", "0", "0", "28.3333")},
    Case{"id_beyond_32_bits_is_clamped", "Sample 4294967296 Physics 85.5 90 70\n", output("Sample", "2147483647", "", "0", "0", "0", "0")},
    Case{"first_point_beyond_float_is_clamped", "Sample 101 Physics 1e39 90 70\n", output("Sample", "101", "Physics", "3.40282e+038", "0", "0", "1.13427e+038")},
    Case{"second_point_beyond_float_is_clamped", "Sample 101 Physics 85.5 -1e39 70\n", output("Sample", "101", "Physics", "85.5", "-3.40282e+038", "0", "-1.13427e+038")},
    Case{"third_point_beyond_float_is_clamped", "Sample 101 Physics 85.5 90 1e39\n", output("Sample", "101", "Physics", "85.5", "90", "3.40282e+038", "1.13427e+038")},
    // 1e30 and -1e30 cancel before 30.00255 comes in; added in another order, 30.00255 is lost
    // against 1e30 and the average is 0. 30.00255 / 3 lies 2^-26 below a float midpoint, so a
    // float third, 2^-25 too large, would lift it over: 10.0009.
    Case{"subjects_are_summed_first_to_last", "Sample 101 Physics 1e30 -1e30 30.00255\n", output("Sample", "101", "Physics", "1e+030", "-1e+030", "30.0026", "10.0008")},
    // The sum is 2^-58 short of 3 times a float midpoint. Divided by 3 it stays below: 16.7503.
    // Times a long double third it lands on the midpoint, which rounds to even, and times a float
    // third it passes it: 16.7504.
    Case{"sum_is_divided_by_3", "Sample 101 Physics 50 0.25105 -3.469447e-18\n", output("Sample", "101", "Physics", "50", "0.25105", "-3.46945e-018", "16.7503")},
    // The exact average passes a float midpoint by 2^-60; rounded to double first, it would sit on it.
    Case{"average_is_rounded_once_from_long_double", "Sample 101 Physics 3.00028467 1.78813934e-07 2.60208521e-18\n", output("Sample", "101", "Physics", "3.00028", "1.78814e-007", "2.60209e-018", "1.0001")},
    // Rounded to float before the division, or summed in float, the sum would be inf.
    Case{"sum_beyond_float_still_averages", "Sample 101 Physics 3e38 3e38 3e38\n", output("Sample", "101", "Physics", "3e+038", "3e+038", "3e+038", "3e+038")},
    Case{"empty_input", "", output("", "0", "", "0", "0", "0", "0")},
    Case{"name_of_29_characters_is_kept_whole", "Bartholomew-Fitzgerald-Montgo 101 Physics 85.5 90 70\n", output("Bartholomew-Fitzgerald-Montgo", "101", "Physics", "85.5", "90", "70", "81.8333")},
    Case{"long_name_is_cut_and_later_fields_filled", "Bartholomew-Fitzgerald-Montgomery-Smythe 101 Physics 85.5 90 70\n", output("Bartholomew-Fitzgerald-Montgo", "101", "Physics", "85.5", "90", "70", "81.8333")},
    Case{"course_of_9_characters_is_kept_whole", "Sample 101 Chemistry 85.5 90 70\n", output("Sample", "101", "Chemistry", "85.5", "90", "70", "81.8333")},
    Case{"course_of_10_characters_is_cut_and_points_filled", "Sample 101 Philosophy 85.5 90 70\n", output("Sample", "101", "Philosoph", "85.5", "90", "70", "81.8333")}
), row_name<Case>);

TEST(MarkjoinConsole, EchoesEachPointBelowItsPrompt)
{
    const std::string screen = run_on_console(MARKJOIN, {
        {"Enter name: ", "Sample"},
        {"Enter the student id: ", "101"},
        {"Enter course: ", "Physics"},
        {"Enter the points scored in subject1\n", "85.5"},
        {"Enter the points scored in subject2\n", "90"},
        {"Enter the points scored in subject3\n", "70"},
    });
    EXPECT_EQ(screen,
              "Enter name: Sample\n"
              "Enter the student id: 101\n"
              "Enter course: Physics\n"
              "Enter the points scored in subject1\n"
              "85.5\n"
              "Enter the points scored in subject2\n"
              "90\n"
              "Enter the points scored in subject3\n"
              "70\n"
              "--------------------\n"
              "Name: Sample\n"
              "student id: 101\n"
              "course: Physics\n"
              "Points scored in subject1 are: 85.5\n"
              "Points scored in subject2 are: 90\n"
              "Points scored in subject3 are: 70\n"
              "Average: 81.8333\n");
    EXPECT_EQ(lesson_session("markjoin"), screen);
}

// Every run of markjoin, whatever its input, has these prompts and report lines (the property test).
const bool shaped = add_shape("markjoin", {
    prompt("Enter name: "), prompt("Enter the student id: "), prompt("Enter course: "),
    prompt("Enter the points scored in subject1\n"),
    prompt("Enter the points scored in subject2\n"),
    prompt("Enter the points scored in subject3\n"),
    prompt("--------------------\n"),
    line("Name: ", Value::word, 29), line("student id: ", Value::count),
    line("course: ", Value::word, 9),
    line("Points scored in subject1 are: ", Value::points),
    line("Points scored in subject2 are: ", Value::points),
    line("Points scored in subject3 are: ", Value::points),
    line("Average: ", Value::points)});

} // namespace
