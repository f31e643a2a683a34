// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/logging/string_number.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace base {
namespace {

// An optional '+' or '-' and leading zeros are accepted, and the whole range is read, including
// INT32_MIN, whose magnitude exceeds INT32_MAX.
TEST(StringToInt32Test, ReadsTheWholeRangeWithOptionalSign) {
  int32_t value = 0;
  EXPECT_TRUE(StringToInt32("0", &value));
  EXPECT_EQ(0, value);
  EXPECT_TRUE(StringToInt32("+17", &value));
  EXPECT_EQ(17, value);
  EXPECT_TRUE(StringToInt32("-007", &value));
  EXPECT_EQ(-7, value);
  EXPECT_TRUE(StringToInt32("2147483647", &value));
  EXPECT_EQ(INT32_MAX, value);
  EXPECT_TRUE(StringToInt32("-2147483648", &value));
  EXPECT_EQ(INT32_MIN, value);
}

// Whitespace anywhere, a trailing newline, fractions, hex, exponents, doubled signs and values out
// of range are all refused. On every refusal the output keeps its earlier value, 42.
TEST(StringToInt32Test, RefusesAnythingButAWholeInRangeNumber) {
  for (const char* text :
       {"", "+", "-", " 1", "1 ", "1\n", "1.0", "0x10", "1e3", "--1", "+-1",
        "2147483648", "-2147483649", "99999999999999999999999"}) {
    int32_t value = 42;
    EXPECT_FALSE(StringToInt32(text, &value)) << text;
    EXPECT_EQ(42, value) << "output changed for " << text;
  }
}

// Both ends of int64 are accepted, and one past either end is refused rather than wrapping.
TEST(StringToInt64Test, ReachesBothEndsWithoutOverflow) {
  int64_t value = 0;
  EXPECT_TRUE(StringToInt64("9223372036854775807", &value));
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), value);
  EXPECT_TRUE(StringToInt64("-9223372036854775808", &value));
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), value);
  EXPECT_FALSE(StringToInt64("9223372036854775808", &value));
  EXPECT_FALSE(StringToInt64("-9223372036854775809", &value));
}

// A leading sign, a missing integer part ("-.5"), an exponent and a bare integer are all accepted,
// and the largest finite double is read exactly.
TEST(StringToDoubleTest, ReadsDecimalTextExactly) {
  double value = 0.0;
  EXPECT_TRUE(StringToDouble("0.25", &value));
  EXPECT_EQ(0.25, value);
  EXPECT_TRUE(StringToDouble("+1e-3", &value));
  EXPECT_EQ(1e-3, value);
  EXPECT_TRUE(StringToDouble("-.5", &value));
  EXPECT_EQ(-0.5, value);
  EXPECT_TRUE(StringToDouble("7", &value));
  EXPECT_EQ(7.0, value);
  EXPECT_TRUE(StringToDouble("1.7976931348623157e308", &value));
  EXPECT_EQ(std::numeric_limits<double>::max(), value);
}

// A value too small to represent is accepted as zero, with its sign kept, as signbit shows for the
// negative case.
TEST(StringToDoubleTest, UnderflowReadsAsZeroOfItsSign) {
  double value = 1.0;
  EXPECT_TRUE(StringToDouble("1e-400", &value));
  EXPECT_EQ(0.0, value);
  EXPECT_TRUE(StringToDouble("-0.0000001e-320", &value));
  EXPECT_EQ(0.0, value);
  EXPECT_TRUE(std::signbit(value));
}

// Overflow to infinity, the words inf, nan and infinity, hex floats, whitespace, a comma decimal
// mark, a second dot, a dangling exponent and a lone sign or dot are all refused. The output stays
// untouched in each case.
TEST(StringToDoubleTest, RefusesOverflowNonFiniteAndMalformedText) {
  for (const char* text :
       {"",    "+",    "-",     "1e999",    "-1e309", "123456789e400",
        "inf", "-inf", "nan",   "infinity", "0x1p3",  " 1",
        "1 ",  "1,5",  "1.5.1", "e5",       "--1",    "+-1",
        "1e",  "."}) {
    double value = 42.0;
    EXPECT_FALSE(StringToDouble(text, &value)) << text;
    EXPECT_EQ(42.0, value) << "output changed for " << text;
  }
}

}  // namespace
}  // namespace base
