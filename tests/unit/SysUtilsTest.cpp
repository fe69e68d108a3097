// SPDX-License-Identifier: GPL-3.0-or-later
// The number conversions: what they accept, what they refuse, and how they round.
#include <gtest/gtest.h>

#include <optional>

#include "vcl/SysUtils.h"

namespace {

// Checks the text and number conversions against tables of inputs, each paired with the value, the
// text or the EConvertError it must give. The float conversions read the global DecimalSeparator,
// so the fixture sets it to '.' before each test and puts the earlier value back afterwards. A
// test may therefore change the separator midway without affecting the tests that follow.
class SysUtilsTest : public ::testing::Test {
 protected:
  SysUtilsTest() : saved_(DecimalSeparator) { DecimalSeparator = '.'; }
  ~SysUtilsTest() override { DecimalSeparator = saved_; }

 private:
  char saved_;
};

TEST_F(SysUtilsTest, StrToIntReadsDecimalAndDollarHexadecimal) {
  struct Case {
    const char* text;
    std::optional<int> value;  // nullopt: EConvertError
  };
  // Decimal text must fit a signed 32-bit int, while hexadecimal may fill all 32 bits and is taken
  // as a bit pattern: $FFFFFFFF gives -1, $100000000 is refused. A sign goes before the dollar,
  // and blanks are accepted in front but not behind.
  const Case cases[] = {
      {"0", 0},
      {"120", 120},
      {"-42", -42},
      {"+7", 7},
      {"  15", 15},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$1A", 26},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"0x1A", std::nullopt},
      {"$-1", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.value) {
      EXPECT_EQ(StrToInt(c.text), *c.value) << "\"" << c.text << "\"";
    } else {
      EXPECT_THROW(StrToInt(c.text), EConvertError) << "\"" << c.text << "\"";
    }
  }
  // EXPECT_THROW checks only the type, so the message, which quotes the refused text, needs a
  // catch of its own.
  try {
    StrToInt("12a");
    FAIL() << "StrToInt(\"12a\") raised nothing";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'12a' is not a valid integer value");
  }
}

TEST_F(SysUtilsTest, StrToFloatReadsTheLocaleSeparatorOnly) {
  struct Case {
    char separator;
    const char* text;
    std::optional<Extended> value;
  };
  // Unlike StrToInt, blanks on both sides are accepted. A number too large for the type, such as
  // 1e99999, is refused instead of becoming infinity.
  const Case cases[] = {
      {'.', "2.25", 2.25L},   {'.', " -1.5 ", -1.5L}, {'.', "3", 3.0L},     {'.', ".5", 0.5L},
      {'.', "2.", 2.0L},      {'.', "1e3", 1000.0L},  {'.', "1.5E-2", 0.015L},
      {'.', "1,5", std::nullopt}, {'.', "", std::nullopt}, {'.', ".", std::nullopt}, {'.', "1e", std::nullopt},
      {'.', "1.2.3", std::nullopt}, {'.', "abc", std::nullopt}, {'.', "1e99999", std::nullopt},
      {',', "1,5", 1.5L},     {',', "1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    DecimalSeparator = c.separator;
    if (c.value) {
      EXPECT_EQ(StrToFloat(c.text), *c.value) << "\"" << c.text << "\"";
    } else {
      EXPECT_THROW(StrToFloat(c.text), EConvertError) << "\"" << c.text << "\"";
    }
  }
}

TEST_F(SysUtilsTest, FloatToStrFFixedRoundsToSixDigitsThenToTheDecimals) {
  struct Case {
    Extended value;
    int digits;
    const char* text;
  };
  // Rounding happens twice: 123.456789 becomes 123.457 at six digits, then is padded to 123.4570.
  // 999999.5 rounds up to 1000000, whose seven whole digits exceed six, so it switches to the
  // exponent form.
  const Case cases[] = {
      {1.5L, 1, "1.5"},
      {2.0L, 1, "2.0"},
      {2.25L, 1, "2.3"},          // ties away from zero
      {-2.25L, 1, "-2.3"},
      {0.04L, 1, "0.0"},          // no "-0.0" either
      {-0.04L, 1, "0.0"},
      {0.05L, 1, "0.1"},
      {9.96L, 1, "10.0"},
      {123.456789L, 4, "123.4570"},  // six significant digits, then zeros
      {0.000123456789L, 8, "0.00012346"},
      {999999.0L, 2, "999999.00"},
      {999999.5L, 0, "1E6"},
      {1234567.0L, 1, "1.23457E6"},
      {-1234567.0L, 1, "-1.23457E6"},
      {1.5L, 0, "2"},
      {0.0L, 3, "0.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, ffFixed, 6, c.digits), c.text) << static_cast<double>(c.value);
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStrF(1.5L, ffFixed, 6, 2), "1,50");
}

TEST_F(SysUtilsTest, FloatToStrFGeneralIsShortest) {
  EXPECT_EQ(FloatToStrF(1.5L, ffGeneral, 6, 0), "1.5");
  EXPECT_EQ(FloatToStrF(100.0L, ffGeneral, 6, 0), "100");
  EXPECT_EQ(FloatToStrF(1.5e20L, ffGeneral, 6, 0), "1.5E20");
  EXPECT_EQ(FloatToStrF(1e-7L, ffGeneral, 6, 0), "1E-7");
  EXPECT_EQ(FloatToStrF(0.0001L, ffGeneral, 6, 0), "0.0001");
}

TEST_F(SysUtilsTest, IntegersToText) {
  // The lowest int is written as a difference because 2147483648 itself does not fit an int.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(120), "120");
  struct Case {
    int value, digits;
    const char* text;
  };
  // The digits are a minimum width, so 255 with 1 stays FF. A width of 16 still pads, but 17 and
  // -3 add no zeros.
  for (const Case& c : {Case{26, 4, "001A"}, Case{255, 1, "FF"}, Case{-1, 2, "FFFFFFFF"}, Case{0, 0, "0"},
                        Case{10, 16, "000000000000000A"}, Case{10, 17, "A"}, Case{-2, -3, "FFFFFFFE"}})
    EXPECT_EQ(IntToHex(c.value, c.digits), c.text) << c.value << " " << c.digits;
}

TEST_F(SysUtilsTest, CompareTextIgnoresTheCaseOfLetters) {
  EXPECT_EQ(CompareText("h", "H"), 0);
  EXPECT_EQ(CompareText("FFh", "ffH"), 0);
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_GT(CompareText("ab", "A"), 0);
  // These two characters differ by 0x20, just as a capital and its small letter do, so folding by
  // that bit alone would make them equal.
  EXPECT_NE(CompareText("[", "{"), 0) << "only letters fold";
}

}  // namespace
