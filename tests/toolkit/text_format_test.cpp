/*
 * Pins down how numbers and texts are fitted to a width, along with upper-casing and signed
 * comparison. The functions are called with plain values and need no emulated machine, so the
 * tables can be read as input and result. Both layout functions choose by a mode letter, and their
 * fills have limits that cut results short of the requested width.
 */
#include "toolkit/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct NumberCase {
    std::int16_t number;
    std::int16_t width;
    char mode;
    std::string expected;
};

TEST(NumberText, LaysOutNumbers) {
    // A number too long for its width gives asterisks before the mode is looked at, so 123 in
    // width 2 is "**" even for 'X'. Otherwise an unknown mode gives question marks. Each run of
    // fill stops at 12: 42 in width 20 comes out 14 long, and 301 centred in 30 gets 12 blanks on
    // both sides. 'P' puts its zeros before the minus sign, as in "00-5".
    const NumberCase cases[] = {
        {7, 2, 'P', "07"},
        {7, 2, 'p', "07"},
        {123, 2, 'C', "**"},
        {123, 2, 'X', "**"},
        {5, 5, 'C', "  5  "},
        {42, 5, 'C', " 42  "},
        {42, 5, 'c', " 42  "},
        {-5, 4, 'P', "00-5"},
        {42, 5, 'X', "?????"},
        {42, 5, 'T', "42"},
        {42, 5, 'L', "42   "},
        {42, 5, 'R', "   42"},
        {42, 20, 'R', Blanks(12) + "42"},
        {42, 20, 'L', "42" + Blanks(12)},
        {42, 20, 'P', std::string(12, '0') + "42"},
        {42, 20, 'X', std::string(12, '?')},
        {301, 30, 'C', Blanks(12) + "301" + Blanks(12)},
        {-32768, 6, 'R', "-32768"},
        {-32768, 5, 'R', "*****"},
        {1, 30, '*', std::string(12, '?')},
        {0, 0, 'R', ""},
        {5, -3, 'C', ""},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(toolkit::NumberText(c.number, c.width, c.mode), c.expected)
            << c.number << " width " << c.width << " mode " << c.mode;
    }
}

TEST(NumberText, TooLongFillStopsAtSixteen) {
    // 12345 cannot fit in width 4 nor in any negative width; the asterisk
    // fill runs out at 16.
    EXPECT_EQ(toolkit::NumberText(12345, 4, 'R'), "****");
    // The sign counts towards the length: -12345 has six characters, one too many for width 5.
    EXPECT_EQ(toolkit::NumberText(-12345, 5, 'R'), "*****");
    EXPECT_EQ(toolkit::NumberText(-5, 1, 'P'), "*");
}

struct PadCase {
    std::string text;
    std::int16_t width;
    char mode;
    std::string expected;
};

TEST(PadText, FitsTexts) {
    // Surplus text is cut on the left for 'R', on the right for 'L' and on both sides for 'C'.
    // Nine letters centred in 6 have three too many: 3 / 2 = 1 goes from the left and two from the
    // right. 'T' ignores the width and strips blanks but not tabs. The fill limits differ by mode:
    // 45 for 'L', 46 for 'R', and 46 before and 44 after for 'C'.
    const PadCase cases[] = {
        {"ABC", 7, 'C', "  ABC  "},
        {"AB", 5, 'C', " AB  "},
        {"ABCDEFGHIJ", 6, 'C', "CDEFGH"},
        {"ABCDEFGHIJ", 6, 'c', "CDEFGH"},
        {"ABCDEFGHI", 6, 'C', "BCDEFG"},
        {"ABCDEF", 4, 'R', "CDEF"},
        {"ABCDEF", 4, 'L', "ABCD"},
        {"ABCDEF", 4, 'l', "ABCD"},
        {"  AB  ", 3, 'T', "AB"},
        {"  AB  ", 10, 'T', "AB"},
        {"  AB  ", 10, 't', "AB"},
        {"\tAB\t", 10, 'T', "\tAB\t"},
        {"AB", 50, 'L', "AB" + Blanks(45)},
        {"AB", 50, 'R', Blanks(46) + "AB"},
        {"AB", 100, 'C', Blanks(46) + "AB" + Blanks(44)},
        {"AB", 5, 'R', "   AB"},
        {"AB", 5, 'X', "?????"},
        {"AB", 60, 'X', std::string(46, '?')},
        {"ABCDEF", 4, 'X', "????"},
        {"ABCDEF", 2, 'Z', "??"},
        {"", 0, 'C', ""},
        {"", 3, 'C', "   "},
        {"ABC", 0, 'L', ""},
        {"ABC", 0, 'R', ""},
        {"ABC", 0, 'C', ""},
        {"ABC", -4, 'C', ""},
        {"ABC", -4, 'X', ""},
    };
    for (const PadCase& c : cases) {
        EXPECT_EQ(toolkit::PadText(c.text, c.width, c.mode), c.expected)
            << '"' << c.text << "\" width " << c.width << " mode " << c.mode;
    }
}

TEST(PadText, LongBadModeFillStopsAtFortySeven) {
    // The text is longer than the width here, and the limit is 47; the short texts in the table
    // above stop at 46.
    const std::string text(100, 'x');
    EXPECT_EQ(toolkit::PadText(text, 60, 'Q'), std::string(47, '?'));
}

TEST(PadText, ResultNeverPassesTwoHundredFiftyFive) {
    // Width 300 asks for 50 blanks on top of 250 characters, so the result would pass 255 without
    // the cut.
    const std::string text(250, 'x');
    EXPECT_EQ(toolkit::PadText(text, 300, 'L').size(), 255u);
    EXPECT_EQ(toolkit::PadText(text, 300, 'C').size(), 255u);
}

TEST(UpperText, ChangesOnlyLettersAToZ) {
    EXPECT_EQ(toolkit::UpperText("anna 7 {z} \x81\xA4 Bob"), "ANNA 7 {Z} \x81\xA4 BOB");
    // These are the characters just outside both letter ranges, which catch a bound that is off by
    // one.
    EXPECT_EQ(toolkit::UpperText("`az{@AZ["), "`AZ{@AZ[");
    EXPECT_EQ(toolkit::UpperText(""), "");
}

TEST(MaxMin, CompareSigned) {
    // Compared as unsigned 16-bit values, -1 would be 65535 and win.
    EXPECT_EQ(toolkit::MaxOf(-1, 0), 0);
    EXPECT_EQ(toolkit::MinOf(-1, 0), -1);
    EXPECT_EQ(toolkit::MaxOf(-32768, 32767), 32767);
    EXPECT_EQ(toolkit::MinOf(-32768, 32767), -32768);
    EXPECT_EQ(toolkit::MaxOf(5, 5), 5);
}

}  // namespace
