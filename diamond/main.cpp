#include <cstdint>
#include <iostream>
#include <type_traits>

// Multiplies two Counts as 32-bit hardware does: a product out of range wraps around.
std::int32_t wrapping_product(std::int32_t x, std::int32_t y)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y));
}

class A {
public:
    std::int32_t a;
};

// Both derive virtually from A, so whatever derives from both holds a single A between them.
class B : public virtual A {
public:
    std::int32_t b;
};

class C : public virtual A {
public:
    std::int32_t c;
};

class D : public B, public C {
public:
    std::int32_t mul;
};

// With two A parts in a D, the conversion would be ambiguous and this would fail.
static_assert(std::is_convertible_v<D*, A*>);
static_assert(std::is_base_of_v<A, B> && std::is_base_of_v<A, C>);

int main()
{
    D d1{};
    d1.a = 10; // one field: the A part that d1's B and C parts share
    d1.b = 10;
    d1.c = 10;
    d1.mul = wrapping_product(wrapping_product(d1.a, d1.b), d1.c);
    std::cout << "The result of multiplication is: " << d1.mul << std::endl;
    return 0;
}
