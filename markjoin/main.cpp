#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <type_traits>

// Reads one word into field. C++20 stops `>>` after N - 1 characters; the rest of a longer
// word is dropped, so the next read starts at the next word.
template <std::size_t N>
void read_word(char (&field)[N])
{
    if (!(std::cin >> field)) {
        return;
    }
    std::streambuf& in = *std::cin.rdbuf();
    for (int c = in.sgetc(); c != EOF && std::isspace(c) == 0; c = in.snextc()) {
    }
}

// Six significant digits, as printf's %g, but with at least three exponent digits: 1e+006.
std::string points_text(float value)
{
    std::array<char, 32> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(value),
                              std::chars_format::general, 6)
                    .ptr;
    if (char* const e = std::find(text.data(), end, 'e'); end - e == 4) { // e+06: one digit short
        std::copy_backward(e + 2, end, end + 1);
        e[2] = '0';
        ++end;
    }
    return {text.data(), end};
}

class student {
    char name[30];
    std::int32_t stu_id;
    char course[10];

public:
    void getdata();
    void showdata() const;
};

void student::getdata()
{
    std::cout << "Enter name: ";
    read_word(name);
    std::cout << "Enter the student id: ";
    std::cin >> stu_id;
    std::cout << "Enter course: ";
    read_word(course);
}

void student::showdata() const
{
    std::cout << "Name: " << name << std::endl;
    std::cout << "student id: " << stu_id << std::endl;
    std::cout << "course: " << course << std::endl;
}

class points {
protected:
    std::array<float, 3> sub;

public:
    void get_points();
    void show_points() const;
};

void points::get_points()
{
    for (std::size_t i = 0; i < sub.size(); ++i) {
        std::cout << "Enter the points scored in subject" << i + 1 << std::endl;
        std::cin >> sub[i];
    }
}

void points::show_points() const
{
    for (std::size_t j = 0; j < sub.size(); ++j) {
        std::cout << "Points scored in subject" << j + 1 << " are: " << points_text(sub[j])
                  << std::endl;
    }
}

class average : public student, public points {
    float avrg;

public:
    void result();
};

void average::result()
{
    // Summed in long double and rounded to float once, so three points near the float limit
    // still have a finite average.
    avrg = static_cast<float>((static_cast<long double>(sub[0]) + sub[1] + sub[2]) / 3.0F);
    showdata();    // from the student base
    show_points(); // from the points base
    std::cout << "Average: " << points_text(avrg) << std::endl;
}

// A pointer converts to a base pointer only when that base is public and unambiguous.
static_assert(std::is_convertible_v<average*, student*>);
static_assert(std::is_convertible_v<average*, points*>);
static_assert(!std::is_base_of_v<student, points> && !std::is_base_of_v<points, student>);

int main()
{
    // Unsynchronised with C stdio, std::cin reads in blocks; the tie still flushes each prompt.
    std::ios::sync_with_stdio(false);
    // Value-initialised, so a field whose read is skipped shows as an empty word or 0.
    average a1{};
    a1.getdata();
    a1.get_points();
    std::cout << "--------------------" << std::endl;
    a1.result();
    return 0;
}
