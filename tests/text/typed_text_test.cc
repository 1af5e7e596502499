#include "text/typed_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/character_set.h"

namespace veskan {
namespace {

using test::CharacterSet;

std::wstring decodedByteByByte(const std::string& bytes) {
  TypedDecoder decoder;
  std::wstring chars;
  for (const char byte : bytes) decoder.add(byte, chars);
  decoder.finish(chars);
  return chars;
}

TEST(TypedTextTest, CharactersOfTheLocaleAreOneEach) {
  const CharacterSet utf8("C.UTF-8");
  ASSERT_TRUE(utf8.usable());
  EXPECT_EQ(decodedByteByByte("r\xc3\xa9sum\xc3\xa9"), L"r\u00e9sum\u00e9");
  EXPECT_EQ(decodedByteByByte("\xe2\x82\xac\xf0\x9f\x98\x80"), L"\u20ac\U0001F600");
  EXPECT_EQ(decodedByteByByte(std::string("a\0\x01\x7f", 4)), std::wstring(L"a\0\x01\x7f", 4));
}

TEST(TypedTextTest, BytesThatAreNoTextBecomeStandIns) {
  const CharacterSet utf8("C.UTF-8");
  ASSERT_TRUE(utf8.usable());
  struct Case {
    std::string bytes;
    std::wstring chars;
  };
  const Case cases[] = {
      {"\xc3(", L"\xdcc3("},                    // a lead byte whose character is cut short
      {"\xff\xfe", L"\xdcff\xdcfe"},            // bytes that begin no character
      {"\xc2\x85", L"\xdcc2\xdc85"},            // a C1 control, which the editor takes as a key
      {"\xed\xa0\x80", L"\xdced\xdca0\xdc80"},  // an encoded surrogate
      {"\xe2\x82", L"\xdce2\xdc82"},            // a character left open at the end
      {"\xe2\x82x", L"\xdce2\xdc82x"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodedByteByByte(c.bytes), c.chars) << c.bytes;
}

TEST(TypedTextTest, InTheCLocaleEveryHighByteStandsForItself) {
  const CharacterSet plain("C");
  ASSERT_TRUE(plain.usable());
  EXPECT_EQ(decodedByteByByte("\xc3\xa9x"), L"\xdcc3\xdca9x");
}

// Whatever the bytes, decoding and encoding again gives them back, in both locales and
// whether they arrive at once or byte by byte.
TEST(TypedTextTest, EveryByteStringComesBack) {
  std::mt19937 random(20261220);
  for (const char* name : {"C.UTF-8", "C"}) {
    const CharacterSet set(name);
    ASSERT_TRUE(set.usable());
    for (int round = 0; round < 5000; ++round) {
      std::string bytes(random() % 24, '\0');
      for (char& byte : bytes) {
        // Mostly bytes that make or break UTF-8 sequences.
        const unsigned pick = static_cast<unsigned>(random() % 4);
        byte = static_cast<char>(pick == 0 ? random() % 128 : 0x80 + random() % 128);
      }
      const std::wstring chars = decodedByteByByte(bytes);
      EXPECT_EQ(chars, typedChars(bytes));
      EXPECT_EQ(typedBytes(chars), bytes) << name;
    }
  }
}

}  // namespace
}  // namespace veskan
