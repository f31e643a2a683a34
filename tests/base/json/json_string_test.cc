// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Strings of the JSON reader: the word-at-a-time scan and the shortcuts for
// common UTF-8 forms must accept and reject exactly what a plain
// character-by-character check does, wherever the characters fall.

#include <cstdint>
#include <random>
#include <string>

#include "base/json/json_reader.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// A deliberately simple validator: true when `bytes` is well-formed UTF-8
// made of valid characters (no surrogates, no noncharacters, at most
// U+10FFFF).
bool IsValidText(const std::string& bytes) {
  // Steps one character at a time: the lead byte fixes the length and its own value bits, each
  // continuation byte adds six more bits, and the result is then checked against the range rules
  // below.
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int length;
    uint32_t value;
    uint32_t minimum;
    // Every ASCII byte is accepted here, control bytes included, which matches the reader taking a
    // raw 0x01 as itself in the offset test.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1Fu;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0Fu;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07u;
      minimum = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the body is invalid, because the closing quote the caller
    // adds is not part of `bytes`.
    if (i + static_cast<size_t>(length) > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i + k]);
      if ((byte & 0xC0) != 0x80) return false;
      value = (value << 6) | (byte & 0x3Fu);
    }
    // `minimum` rejects overlong forms: bytes C1 81 give (1 << 6) | 1 = 0x41, which is below 0x80,
    // so they fail even though their bit pattern is well formed.
    if (value < minimum || value > 0x10FFFF) return false;
    if (value >= 0xD800 && value <= 0xDFFF) return false;
    if (value >= 0xFDD0 && value <= 0xFDEF) return false;
    // The mask drops the lowest bit and everything above 16 bits, so the last two code points of
    // every plane fail: 0x1FFFF gives 0xFFFE and is rejected, while 0x1FFFD gives 0xFFFC and
    // passes.
    if ((value & 0xFFFE) == 0xFFFE) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

// Wraps `body` in quotes so the reader sees one top-level string; `body` must hold no unescaped
// quote, or the string would end early.
std::unique_ptr<JsonValue> ParseString(const std::string& body,
                                       JsonReader* reader) {
  return reader->ReadToValue("\"" + body + "\"");
}

TEST(JsonStringTest, CharactersAtEveryOffsetOfAWord) {
  const std::string kCharacters[] = {"\xC2\x80",     "\xDF\xBF",
                                     "\xE1\x80\x80", "\xE3\x81\x82",
                                     "\xEC\xBF\xBF", "\xEE\x80\x80",
                                     "\xEF\xBF\xBD", "\xE0\xA0\x80",
                                     "\xED\x9F\xBF", "\xF0\x9F\x98\x80",
                                     "\\n",          "\\u00e9",
                                     "\\\"",         "\x01",
                                     "\x7F"};
  const std::string kDecoded[] = {"\xC2\x80",     "\xDF\xBF",
                                  "\xE1\x80\x80", "\xE3\x81\x82",
                                  "\xEC\xBF\xBF", "\xEE\x80\x80",
                                  "\xEF\xBF\xBD", "\xE0\xA0\x80",
                                  "\xED\x9F\xBF", "\xF0\x9F\x98\x80",
                                  "\n",           "\xC3\xA9",
                                  "\"",           "\x01",
                                  "\x7F"};
  // One reader serves every parse, so state left behind by one string would show up in a later
  // one.
  JsonReader reader;
  for (size_t c = 0; c < std::size(kCharacters); ++c) {
    // The character follows 0 to 17 filler bytes and precedes 0, 3, 6 or 9 more, so it starts at
    // 18 different offsets and at varying distances from the closing quote.
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after = 0; after <= 9; after += 3) {
        const std::string head(before, 'a');
        const std::string tail(after, 'z');
        SCOPED_TRACE(head + kCharacters[c] + tail);
        std::unique_ptr<JsonValue> value =
            ParseString(head + kCharacters[c] + tail, &reader);
        ASSERT_TRUE(value);
        // Escaped entries decode to different bytes, while raw entries must come back unchanged.
        EXPECT_EQ(value->GetString(), head + kDecoded[c] + tail);
      }
    }
  }
}

TEST(JsonStringTest, ClosingQuoteAtEveryOffset) {
  JsonReader reader;
  for (size_t length = 0; length <= 24; ++length) {
    const std::string body(length, 'x');
    std::unique_ptr<JsonValue> list =
        reader.ReadToValue("[\"" + body + "\",\"" + body + "\xC3\xA9\"]");
    ASSERT_TRUE(list) << length;
    EXPECT_EQ(list->GetList()[0].GetString(), body);
    EXPECT_EQ(list->GetList()[1].GetString(), body + "\xC3\xA9");
  }
}

TEST(JsonStringTest, RandomBytesMatchPlainValidator) {
  // Bytes around every boundary the shortcuts rely on; no quote or
  // backslash, so each draw is one string body.
  const unsigned char kBytes[] = {
      'a',  ' ',  0x01, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
      0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,
      0xF0, 0xF4, 0xF5, 0xFF, 0xB7, 0xBE, 0xB0, 0x81, 0xE3};
  // Whole characters, valid and not, near the same boundaries.
  const char* const kPieces[] = {
      "\xC2\x80",         "\xDF\xBF",         "\xE1\x80\x80",
      "\xEC\xBF\xBF",     "\xEE\xBF\xBF",     "\xEF\xB7\x90",
      "\xEF\xBF\xBE",     "\xEF\xBF\xBD",     "\xED\xA0\x80",
      "\xE0\x9F\xBF",     "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
      "\xF4\x90\x80\x80", "\xE3\x81\x82"};
  // A fixed seed makes every run draw the same bodies, so a failure repeats.
  std::mt19937 random(99);
  JsonReader reader;
  int valid = 0;
  constexpr int kRounds = 60000;
  for (int i = 0; i < kRounds; ++i) {
    // Each body is 0 to 13 filler bytes, then one to four draws, each a whole piece two times in
    // three and a single byte otherwise, then 0 to 9 more filler bytes.
    std::string body(static_cast<size_t>(random() % 14), 'q');
    const int extra = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < extra; ++k) {
      if (random() % 3 != 0) {
        body += kPieces[random() % std::size(kPieces)];
      } else {
        body.push_back(static_cast<char>(kBytes[random() % std::size(kBytes)]));
      }
    }
    body.append(static_cast<size_t>(random() % 10), 'r');
    const bool expected = IsValidText(body);
    std::unique_ptr<JsonValue> value = ParseString(body, &reader);
    // The reader must accept exactly the bodies the plain validator accepts and return their bytes
    // unchanged. It must reject the rest with the encoding error, not with some other code.
    ASSERT_EQ(value != nullptr, expected) << testing::PrintToString(body);
    if (expected) {
      ++valid;
      ASSERT_EQ(value->GetString(), body);
    } else {
      ASSERT_EQ(reader.error_code(), JsonReader::JSON_UNSUPPORTED_ENCODING);
    }
  }
  // Both outcomes are well represented.
  EXPECT_GT(valid, kRounds / 10);
  // With 60000 rounds, the valid count must fall between 6000 and 54000.
  EXPECT_LT(valid, kRounds * 9 / 10);
}

TEST(JsonStringTest, TruncatedCharactersAtTheEnd) {
  JsonReader reader;
  for (const char* text : {"\"abc\xE3\x81", "\"abcdefghij\xE3", "\"\xC3",
                           "\"abcdefghijklmnop\xF0\x9F\x98"}) {
    SCOPED_TRACE(text);
    // No closing quote follows the cut-off character, so any error is enough here.
    EXPECT_FALSE(reader.ReadToValue(text));
    EXPECT_NE(reader.error_code(), JsonReader::JSON_NO_ERROR);
  }
  // A lead byte whose continuation is the closing quote.
  EXPECT_FALSE(reader.ReadToValue("\"abcdefgh\xE3\x81\""));
  // The quote must not be taken as a continuation byte, and the error must name the encoding, not
  // an unterminated string.
  EXPECT_EQ(reader.error_code(), JsonReader::JSON_UNSUPPORTED_ENCODING);
  // A two-byte lead right after the opening quote, with whitespace after the closing quote, fails
  // the same way.
  EXPECT_FALSE(reader.ReadToValue("\"\xC3\"  "));
  EXPECT_EQ(reader.error_code(), JsonReader::JSON_UNSUPPORTED_ENCODING);
}

}  // namespace
}  // namespace base
