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
        std::cout << "Enter the length of the rectangle: " << std::endl;
        std::cin >> length;
        std::cout << "Enter the width of the rectangle: " << std::endl;
        std::cin >> width;
    }
    std::int32_t getlength() const { return length; }
    void show() const
    {
        std::cout << "Length= " << length << std::endl;
        std::cout << "Width= " << width << std::endl;
    }
};

// A private base: what rectangle makes public, rect_area's own functions may use, but to
// everyone else it is private in a rect_area.
class rect_area : private rectangle {
    std::int32_t result;

public:
    void area()
    {
        getdata();
        result = wrapping_product(width, getlength());
    }
    void display() const
    {
        show();
        std::cout << "Result: " << result << std::endl;
    }
};

// What code outside the classes can do with a T.
template <typename T>
concept outside_can_getdata = requires(T& r) { r.getdata(); };
template <typename T>
concept outside_can_getlength = requires(T& r) { r.getlength(); };
template <typename T>
concept outside_can_show = requires(T& r) { r.show(); };
template <typename T>
concept outside_can_reach_width = requires(T& r) { r.width; };
template <typename T>
concept outside_can_area_and_display = requires(T& r) { r.area(); r.display(); };

static_assert(outside_can_getdata<rectangle> && !outside_can_getdata<rect_area>);
static_assert(outside_can_getlength<rectangle> && !outside_can_getlength<rect_area>);
static_assert(outside_can_show<rectangle> && !outside_can_show<rect_area>);
static_assert(outside_can_reach_width<rectangle> && !outside_can_reach_width<rect_area>);
static_assert(outside_can_area_and_display<rect_area>);
// Nor can a rect_area* pose as a rectangle*: the base is not public.
static_assert(std::is_base_of_v<rectangle, rect_area>);
static_assert(!std::is_convertible_v<rect_area*, rectangle*>);

int main()
{
    // Unsynchronised with C stdio, std::cin reads in blocks; the tie still flushes each prompt.
    std::ios::sync_with_stdio(false);
    // Value-initialised, so a field whose read is skipped shows as 0.
    rect_area r1{};
    r1.area();
    r1.display();
    return 0;
}
