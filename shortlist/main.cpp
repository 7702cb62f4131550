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

class candidate {
protected:
    char name[20];
    std::int32_t ref_num;

public:
    void getdata()
    {
        std::cout << "Enter the name of the candidate: ";
        read_word(name);
        std::cout << "Enter the reference number: ";
        std::cin >> ref_num;
    }
    void showdata() const
    {
        std::cout << "Name: " << name << std::endl;
        std::cout << "Reference Number: " << ref_num << std::endl;
    }
};

class written_test : public candidate {
protected:
    float apt_points;
    float tech_points;

public:
    void getpoints()
    {
        std::cout << "Enter the points scored in the Aptitude test: ";
        std::cin >> apt_points;
        std::cout << "Enter the points scored in the Technical test: ";
        std::cin >> tech_points;
    }
    void showpoints() const
    {
        std::cout << "Points scored in the Aptitude test are: " << points_text(apt_points)
                  << std::endl;
        std::cout << "Points scored in the Technical test are: " << points_text(tech_points)
                  << std::endl;
    }
};

class interview : public written_test {
protected:
    float tech_score;
    float hr_score;

public:
    void getscore()
    {
        std::cout << "Enter the points scored in the Technical interview: ";
        std::cin >> tech_score;
        std::cout << "Enter the points scored in the HR interview: ";
        std::cin >> hr_score;
    }
    void showscore() const
    {
        std::cout << "Points scored in the Technical interview are: " << points_text(tech_score)
                  << std::endl;
        std::cout << "Points scored  in the HR interview are: " << points_text(hr_score)
                  << std::endl;
    }
};

class experience {
protected:
    float years;

public:
    void get_exp()
    {
        std::cout << "Enter experience: ";
        std::cin >> years;
    }
    void show_exp() const
    {
        std::cout << "Experience in years: " << points_text(years) << std::endl;
    }
};

class final_result : public interview, public experience {
    float result;

public:
    void show_result();
};

void final_result::show_result()
{
    // Protected fields of three classes meet here. The running sum stays in long double and is
    // rounded to float once: 9.2 - 89.9 - 83.6 + 66.1 + 90.1 gives -8.1, not -8.10001.
    result = static_cast<float>(static_cast<long double>(apt_points) + tech_points + tech_score +
                                hr_score + years);
    showdata();   // candidate, at the top of the chain
    showpoints(); // written_test
    showscore();  // interview
    show_exp();   // experience, the second base
    std::cout << "Total score: " << points_text(result) << std::endl;
}

// A pointer converts to a base pointer only when that base is public and unambiguous.
static_assert(std::is_convertible_v<written_test*, candidate*>);
static_assert(std::is_convertible_v<interview*, written_test*>);
static_assert(std::is_convertible_v<final_result*, interview*>);
static_assert(std::is_convertible_v<final_result*, experience*>);
// experience stands apart from the chain.
static_assert(!std::is_base_of_v<experience, interview>);
static_assert(!std::is_base_of_v<candidate, experience>);

int main()
{
    // Unsynchronised with C stdio, std::cin reads in blocks; the tie still flushes each prompt.
    std::ios::sync_with_stdio(false);
    // Value-initialised, so a field whose read is skipped shows as an empty word or 0.
    final_result candidate_1{};
    candidate_1.getdata();
    candidate_1.getpoints();
    candidate_1.getscore();
    candidate_1.get_exp();
    candidate_1.show_result();
    return 0;
}
