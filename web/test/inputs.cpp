// Prints the property test's generated inputs, one a line in hex, for the seeds it uses: the
// inputs are the suite's own, so the web build is held to the same cases as the native one.
#include "../../tests/inputs.hpp"

#include <cstdio>

int main()
{
    for (unsigned seed = first_seed(); seed < first_seed() + cases_per_program; ++seed) {
        for (const char c : InputMaker(seed).input()) {
            std::printf("%02x", static_cast<unsigned char>(c));
        }
        std::printf("\n");
    }
    return 0;
}
