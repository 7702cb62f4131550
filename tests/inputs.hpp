#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>

// Generated inputs for the reading programs: words far longer than any field, bytes of every
// value, numbers near and beyond the limits, `85,5`, `1e`, `inf`, `0x10`, cut short anywhere. The
// property test feeds them to the programs, and the web tests to the wasm builds. Each input has
// its own seed; PROPERTY_SEED=N starts the run at seed N, so a failing case replays first.
class InputMaker {
public:
    explicit InputMaker(unsigned seed) : random_(seed) {}

    std::string input()
    {
        std::string text = pick(4) == 0 ? "" : separator();
        const std::size_t tokens = pick(12);
        for (std::size_t i = 0; i < tokens; ++i) {
            text += token() + separator();
        }
        if (pick(2) == 0 && !text.empty()) {
            text.resize(pick(text.size() + 1)); // cut short anywhere
        }
        return text;
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    template <std::size_t N>
    std::string one_of(const char* const (&choices)[N])
    {
        return choices[pick(N)];
    }

    std::string separator()
    {
        static const char* const separators[] = {" ", " ", "\n", "\t", "\n\n", "\r\n", " \t ", "\n \n"};
        return one_of(separators);
    }

    std::string digits(std::size_t most)
    {
        std::string run(1 + pick(most), '0');
        std::generate(run.begin(), run.end(), [this] { return static_cast<char>('0' + pick(10)); });
        return run;
    }

    std::string word()
    {
        static const std::string letters =
            "abcxyzSAMPLEtwo0123456789.,;:!?-+_'\"()[]{}@#$%&*/\\|<>=~`^";
        std::string text(pick(pick(8) == 0 ? 300 : 40), ' ');
        std::generate(text.begin(), text.end(), [this] {
            return pick(6) == 0 ? static_cast<char>(0x80 + pick(128)) : letters[pick(letters.size())];
        });
        return text;
    }

    std::string integer()
    {
        static const char* const signs[] = {"", "", "-", "+"};
        static const char* const edges[] = {"2147483647", "2147483648", "-2147483648",
                                            "-2147483649", "4294967296", "007", "+0", "-0"};
        switch (pick(4)) {
        case 0: return one_of(edges);
        case 1: return one_of(signs) + std::string(pick(4), '0') + digits(60);
        case 2: return one_of(signs) + digits(9) + "." + digits(3);
        default: return one_of(signs) + digits(10);
        }
    }

    std::string points()
    {
        static const char* const odd[] = {"3.4028235e38", "3.40282357e38", "3.5e38", "1e39",
                                          "-1e39", "1e-45", "1e-50", "1.17549e-38", "85,5",
                                          "-", "+", ".", "1e", "1e+", "inf", "nan", "0x10",
                                          "-.5", "3e38", "1e400"};
        static const char* const signs[] = {"", "-", "+"};
        switch (pick(3)) {
        case 0: return one_of(odd);
        case 1: return one_of(signs) + digits(5) + "." + digits(6);
        default: return one_of(signs) + digits(3) + "e" + one_of(signs) + digits(2);
        }
    }

    std::string token()
    {
        switch (pick(3)) {
        case 0: return word();
        case 1: return integer();
        default: return points();
        }
    }

    std::mt19937 random_;
};

inline constexpr unsigned cases_per_program = 300;

inline unsigned first_seed()
{
    const char* seed = std::getenv("PROPERTY_SEED");
    return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1;
}
