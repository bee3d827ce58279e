/*
 * Checks conversions between text and numbers or booleans, and rounding to integers. Tables of
 * good and bad text drive the Try functions, which return false on failure, while the throwing
 * forms are checked for their messages. Parsing takes the whole text or fails, so blanks at either
 * end and trailing letters are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/strconv.h"

using namespace rtl;

TEST(RtlStrConv, IntegersAcceptedAndRejected) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Decimal text must fit the signed range, but hex may fill all 32 bits; $100000000 needs a 33rd
  // and is refused. The last row is a full-width digit, whose UTF-8 bytes are not ASCII digits.
  const Case cases[] = {
      {"0", true, 0},
      {"-17", true, -17},
      {"+42", true, 42},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1}, // hex is a 32-bit pattern
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1x", false, 0},
      {"1.0", false, 0},
      {"--1", false, 0},
      {"１", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // The value is compared only on success; what the variable holds after a failure is left open.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(RtlStrConv, Int64Range) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Both limits are accepted and one past the maximum is refused. Sixteen hex digits fill all 64
  // bits, so all F reads as -1.
  const Case cases[] = {
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"99999999999999999999", false, 0},
      {"150000", true, 150000},
      {"$FFFFFFFFFFFFFFFF", true, -1},
  };
  for (const Case& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(RtlStrConv, Floats) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // One digit on either side of the point is enough, so ".5" and "5." pass but "." fails. Too
  // small a number becomes 0, while too large a one is refused. "inf", "nan" and "0x10" fail here
  // although strtod would take them.
  const Case cases[] = {
      {"1.5", true, 1.5},  {"-2E-3", true, -0.002}, {"+3", true, 3},     {".5", true, 0.5},
      {"5.", true, 5},     {"1e308", true, 1e308},  {"1e-400", true, 0}, {"0.000", true, 0},
      {"1e400", false, 0}, {"", false, 0},          {".", false, 0},     {"1e", false, 0},
      {"1,5", false, 0},   {" 1.5", false, 0},      {"1.5 ", false, 0},  {"inf", false, 0},
      {"nan", false, 0},   {"0x10", false, 0},      {"1.5.2", false, 0}, {"e5", false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(RtlStrConv, Booleans) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  const Case cases[] = {
      {"True", true, true}, {"FALSE", true, false},  {"tRuE", true, true}, {"0", true, false},
      {"-1", true, true},   {"2", true, true},       {"0.0", true, false}, {"yes", false, false},
      {"", false, false},   {" True", false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a conversion that never sets it cannot
    // pass.
    bool v = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(RtlStrConv, ErrorsCarryTheDesktopTexts) {
  // Turns the exception into its text. A call that does not throw gives "no error", which then
  // fails the comparison.
  auto message = [](auto fn) -> std::string {
    try {
      fn();
    } catch (const ConvertError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { StrToInt("1x"); }), "'1x' is not a valid integer value");
  EXPECT_EQ(message([] { StrToInt64(""); }), "'' is not a valid integer value");
  EXPECT_EQ(message([] { StrToFloat("abc"); }), "'abc' is not a valid floating point value");
  EXPECT_EQ(message([] { StrToBool("maybe"); }), "'maybe' is not a valid boolean value");
  EXPECT_EQ(StrToInt("-5"), -5);
}

TEST(RtlStrConv, FloatToStrGeneralFormat) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits are written, so 0.30000000000000004 becomes "0.3". Exponent form
  // is used for 0.00001 and from 1e15 up, while 0.0001 and the 15-digit 123456789012345 stay
  // plain.
  const Case cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {0.000015, "1.5E-5"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1e100, "-1E100"},
      {100, "100"},
      {1234.5678, "1234.5678"},
      {0.30000000000000004, "0.3"},
  };
  // The round trip below allows a relative error of 1e-14, because digits after the fifteenth are
  // lost in the text.
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
  // Round trip through the strict parser.
  for (const Case& c : cases)
    EXPECT_NEAR(StrToFloat(FloatToStr(c.value)), c.value, std::fabs(c.value) * 1e-14);
}

TEST(RtlStrConv, IntAndBoolToStr) {
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal,
  // even with a minus in front.
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

TEST(RtlStrConv, RoundTiesToEven) {
  struct Case {
    long double x;
    int64_t r;
  };
  // Halves go to the even neighbour: 1562.5 gives 1562 and 4687.5 gives 4688. Values beyond
  // int64_t are clamped to its limits, where a plain cast would be undefined.
  const Case cases[] = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {1562.5L, 1562},
      {4687.5L, 4688},
      {2.4999L, 2},
      {-2.5001L, -3},
      {1e30L, std::numeric_limits<int64_t>::max()},
      {-1e30L, std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.r) << double(c.x);
  EXPECT_EQ(Round(std::numeric_limits<long double>::quiet_NaN()), 0);
}
