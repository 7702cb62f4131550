#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

// The programs of registry.json, as CMake hands them to the tests.
struct Registered {
    const char* name;
    const char* path; // the built program
    bool reads;       // whether it reads answers
};

inline constexpr Registered registered_programs[] = {
#include "registered_programs.inc"
};

// The registry's program NAME, or nullptr.
inline const Registered* find_program(std::string_view name)
{
    const auto* found = std::find_if(std::begin(registered_programs), std::end(registered_programs),
                                     [name](const Registered& program) { return program.name == name; });
    return found == std::end(registered_programs) ? nullptr : found;
}

template <typename Row>
std::string registered_name(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}
