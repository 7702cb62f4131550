#include <cstdint>
#include <iostream>
#include <type_traits>

// Multiplies two Counts as 32-bit hardware does: a product out of range wraps around.
std::int32_t wrapping_product(std::int32_t x, std::int32_t y)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y));
}

class rectangle {
    std::int32_t length;

public:
    std::int32_t width;

    void getdata()
    {
        length = 10;
        width = 10;
    }
    std::int32_t getlength() const { return length; }
};

// A public base: what rectangle makes public stays public on a rect_area.
class rect_area : public rectangle {
    std::int32_t result;

public:
    void area() { result = wrapping_product(width, getlength()); }
    void display() const
    {
        std::cout << "Length = " << getlength() << std::endl;
        std::cout << "Width = " << width << std::endl;
        std::cout << "Area = " << result << std::endl;
    }
};

// What code outside the classes can do with a T.
template <typename T>
concept outside_can_getdata = requires(T& r) { r.getdata(); };
template <typename T>
concept outside_can_set_width = requires(T& r) { r.width = 20; };
template <typename T>
concept outside_can_reach_length = requires { &T::length; };

static_assert(outside_can_getdata<rect_area> && outside_can_set_width<rect_area>);
static_assert(!outside_can_reach_length<rect_area>); // private to rectangle: getlength() only
static_assert(std::is_convertible_v<rect_area*, rectangle*>);

int main()
{
    rect_area r1{};
    r1.getdata();
    r1.area();
    r1.display();
    r1.width = 20; // public through the public base; the area changes only when area() runs again
    r1.area();
    r1.display();
    return 0;
}
