#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The shape of a reading program's dialogue, which the property test holds every run to: each
// prompt as it stands, then each report line as its label, a value of its kind, a line end.
enum class Value { none, word, count, points };

struct Piece {
    std::string text;
    Value value = Value::none;
    std::size_t capacity = 0; // characters a word field holds
};

using Shape = std::vector<Piece>;

inline Piece prompt(std::string text) { return {std::move(text)}; }
inline Piece line(std::string label, Value value, std::size_t capacity = 0)
{
    return {std::move(label), value, capacity};
}

// Each reading program's shape, by name, as its own test file gives it.
inline std::map<std::string, Shape, std::less<>>& shapes()
{
    static std::map<std::string, Shape, std::less<>> all;
    return all;
}

// Gives the property test the shape of program NAME: called from NAME's test file, as
// `const bool shaped = add_shape("NAME", {...});` at namespace scope.
inline bool add_shape(const std::string& name, Shape shape)
{
    shapes()[name] = std::move(shape);
    return true;
}
