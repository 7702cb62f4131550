// A field of each type that the web page reads, set to values whose text decode.test.js knows;
// tools/web --object builds it as it builds a page's program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct inner {
    int x;
};

// A class field other than std::array, which the page cannot read.
struct odd {
    inner in;
};

struct fields {
    bool flag;
    bool flags[2];
    char letter;
    signed char small;
    unsigned char byte;
    short shorts;
    unsigned short ushorts;
    int whole;
    const int fixed;
    unsigned count;
    long longs;
    unsigned long ulongs;
    long long huge;
    unsigned long long uhuge;
    std::int32_t i32;
    std::uint64_t u64;
    std::size_t size;
    float points;
    double exact;
    long double wide[3];
    int* at;
    const char* words[2];
    int (*row)[3];
    void (*call)(int);
    char word[8];
    char names[2][4];
    int grid[2][3];
    std::array<float, 3> sub;
    std::array<std::array<short, 2>, 2> nest;
};

int main()
{
    fields f{.flag = true, .flags = {false, true}, .letter = -56, .small = -2, .byte = 200, .shorts = -300, .ushorts = 60000,
             .whole = -70000, .fixed = 7, .count = 4000000000u, .longs = -5,
             .ulongs = 4000000001ul, .huge = -9000000000000000000ll,
             .uhuge = 18000000000000000000ull, .i32 = -7, .u64 = 9223372036854775808ull,
             .size = 123, .points = 85.5f, .exact = 0.1, .wide = {0.1L, -2.5L, 1e4000L},
             .at = nullptr, .words = {nullptr, nullptr}, .row = nullptr, .call = nullptr,
             .word = "Sample", .names = {"ab", "cd"}, .grid = {{1, 2, 3}, {4, 5, 6}},
             .sub = {85.5f, 90, 70}, .nest = {{{{-1, 2}}, {{3, 4}}}}};
    f.at = &f.whole;
    f.words[0] = f.word;
    f.row = &f.grid[1];
    // A write while main runs, at which the host reads the object.
    std::puts("set");
    return 0;
}
