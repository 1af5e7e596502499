#include "text/typed_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace veskan {
namespace {

constexpr wchar_t STAND_IN_BASE = 0xDC00;
constexpr wchar_t FIRST_HIGH_BYTE = 0x80;
constexpr wchar_t LAST_BYTE = 0xFF;

wchar_t standIn(char byte) {
  return static_cast<wchar_t>(STAND_IN_BASE + static_cast<unsigned char>(byte));
}

bool isStandIn(wchar_t c) {
  return c >= STAND_IN_BASE + FIRST_HIGH_BYTE && c <= STAND_IN_BASE + LAST_BYTE;
}

// The editor looks up characters below 256 in its key map, where only printable ones are
// text; anything from 256 up it inserts as text.
bool editorTakesAsText(wchar_t c) {
  return c >= 0x100 || std::iswprint(static_cast<wint_t>(c)) != 0;
}

}  // namespace

void TypedDecoder::add(char byte, std::wstring& chars) {
  open_[size_++] = byte;
  // Decoding restarts at open_[0] with a fresh state each time, since a failed sequence may leave
  // bytes that begin a new character: in UTF-8, E2 41 becomes U+DCE2 and then "A".
  while (size_ > 0) {
    if (static_cast<unsigned char>(open_[0]) < static_cast<unsigned char>(FIRST_HIGH_BYTE)) {
      chars += static_cast<wchar_t>(open_[0]);
      take(1);
      continue;
    }
    std::mbstate_t state{};
    wchar_t c = 0;
    const std::size_t used = std::mbrtowc(&c, open_.data(), size_, &state);
    // Waiting only below MB_CUR_MAX bytes leaves room in open_ for the next one.
    if (used == static_cast<std::size_t>(-2) && size_ < MB_CUR_MAX) return;
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
      // Each branch takes at least one byte, so the loop ends even when used is 0.
      chars += standIn(open_[0]);
      take(1);
    } else if (isStandIn(c) || !editorTakesAsText(c)) {
      for (std::size_t i = 0; i < used; ++i) chars += standIn(open_[i]);
      take(used);
    } else {
      chars += c;
      take(used);
    }
  }
}

void TypedDecoder::finish(std::wstring& chars) {
  for (std::size_t i = 0; i < size_; ++i) chars += standIn(open_[i]);
  size_ = 0;
}

void TypedDecoder::take(std::size_t count) {
  // The two ranges can overlap, which memmove allows; count must not exceed size_.
  std::memmove(open_.data(), open_.data() + count, size_ - count);
  size_ -= count;
}

std::wstring typedChars(std::string_view bytes) {
  TypedDecoder decoder;
  std::wstring chars;
  for (const char byte : bytes) decoder.add(byte, chars);
  decoder.finish(chars);
  return chars;
}

std::optional<std::string> typedBytes(std::wstring_view chars) {
  std::string bytes;
  std::array<char, MB_LEN_MAX> encoded{};
  for (const wchar_t c : chars) {
    if (isStandIn(c)) {
      bytes += static_cast<char>(c - STAND_IN_BASE);
    } else if (static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(FIRST_HIGH_BYTE)) {
      // ASCII; the cast keeps negative values out where wchar_t is signed, and needs no
      // test that is always true where it is unsigned (aarch64).
      bytes += static_cast<char>(c);
    } else {
      std::mbstate_t state{};
      const std::size_t size = std::wcrtomb(encoded.data(), c, &state);
      if (size == static_cast<std::size_t>(-1)) return std::nullopt;
      bytes.append(encoded.data(), size);
    }
  }
  return bytes;
}

}  // namespace veskan
