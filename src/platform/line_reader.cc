#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/failure.h"

namespace veskan::platform {
namespace {

constexpr char LINE_FEED = 10;
constexpr char FORM_FEED = 12;
constexpr char CARRIAGE_RETURN = 13;
constexpr char CTRL_Z = 26;

#if defined(__SSE2__)
// The special bytes of one block of sixteen, as a bit mask. Every special byte is at most
// 26, so a block without such low bytes is passed by one comparison.
int specialMask(__m128i bytes) {
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(CTRL_Z)), bytes);
  if (_mm_movemask_epi8(low) == 0) return 0;
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(LINE_FEED)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(FORM_FEED)));
  const __m128i dropped = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(CARRIAGE_RETURN)),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(CTRL_Z)));
  return _mm_movemask_epi8(_mm_or_si128(ends, dropped));
}
#endif

// Copies the bytes of [p, limit) to dst up to the first byte that the line rules treat
// specially, and returns its place (or limit). Text is mostly plain bytes, so blocks of
// sixteen are tested and copied at once where the processor allows; dst may then receive
// up to fifteen bytes past the returned place, never more than limit - p bytes in all.
const char* copyPlain(const char* p, const char* limit, char* dst) {
#if defined(__SSE2__)
  for (; limit - p >= 16; p += 16, dst += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
    const int mask = specialMask(bytes);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p != limit && !LineReader::isSpecialByte(*p); ++p) *dst++ = *p;
  return p;
}

}  // namespace

LineReader::LineReader(std::size_t buffer_size)
    : buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)), buffer_size_(buffer_size) {}

void LineReader::start(ByteSource& source) {
  source_ = &source;
  position_ = end_ = 0;
  source_done_ = false;
  final_line_ended_ = false;
  previous_ = Previous::NOTHING;
  queued_count_ = 0;
}

bool LineReader::refill() {
  if (source_done_) return false;
  position_ = 0;
  end_ = source_->readSome(buffer_.get(), buffer_size_);
  if (end_ == 0) source_done_ = true;
  return end_ != 0;
}

LineReader::Event LineReader::nextEvent() {
  for (;;) {
    if (position_ == end_ && !refill()) {
      const bool last_line_open = previous_ == Previous::OTHER;
      if (!final_line_ended_ && last_line_open) {
        final_line_ended_ = true;
        return {Kind::LINE_END, 0};
      }
      final_line_ended_ = true;
      return {Kind::END, 0};
    }
    const char c = buffer_[position_++];
    switch (c) {
      case CARRIAGE_RETURN:
      case CTRL_Z:
        continue;
      case LINE_FEED:
        previous_ = Previous::LINE_FEED;
        return {Kind::LINE_END, 0};
      case FORM_FEED: {
        const bool after_line_feed = previous_ == Previous::LINE_FEED;
        previous_ = Previous::FORM_FEED;
        if (after_line_feed) continue;
        return {Kind::LINE_END, 0};
      }
      default:
        previous_ = Previous::OTHER;
        return {Kind::CHAR, c};
    }
  }
}

const LineReader::Event& LineReader::peek(int index) {
  while (queued_count_ <= index) queued_[static_cast<std::size_t>(queued_count_++)] = nextEvent();
  return queued_[static_cast<std::size_t>(index)];
}

void LineReader::pop() {
  queued_[0] = queued_[1];
  --queued_count_;
}

// Copies the ordinary bytes at the read position straight from the buffer into line,
// stopping at the first byte that the line rules treat specially.
int LineReader::copyPlainRun(Line& line, int room) {
  const char* begin = buffer_.get() + position_;
  const char* limit = begin + std::min(end_ - position_, static_cast<std::size_t>(room));
  const char* p = copyPlain(begin, limit, line.chars.data() + line.length);
  const auto copied = static_cast<int>(p - begin);
  if (copied > 0) {
    line.length = static_cast<std::int16_t>(line.length + copied);
    position_ += static_cast<std::size_t>(copied);
    previous_ = Previous::OTHER;
  }
  return copied;
}

bool LineReader::readPlainLine(Line& line, int capacity) {
  const char* begin = buffer_.get() + position_;
  const char* end = buffer_.get() + end_;
  const char* limit = begin + std::min(end - begin, static_cast<std::ptrdiff_t>(capacity));
  const char* stop = copyPlain(begin, limit, line.chars.data());
  if (stop == limit) return false;  // no line end within reach, or a full piece
  const char* after = stop;
  if (*after == CARRIAGE_RETURN && ++after == end) return false;
  if (*after != LINE_FEED) return false;
  line.length = static_cast<std::int16_t>(stop - begin);
  position_ = static_cast<std::size_t>(after + 1 - buffer_.get());
  previous_ = Previous::LINE_FEED;
  return true;
}

void LineReader::readPieces(Line& line, int capacity) {
  line.length = 0;
  while (line.length < capacity) {
    if (queued_count_ == 0 && copyPlainRun(line, capacity - line.length) > 0) continue;
    const Event event = peek(0);
    if (event.kind == Kind::END) {
      if (line.length == 0) throw EndError();
      return;
    }
    if (event.kind == Kind::LINE_END) {
      // Fewer than capacity characters were delivered, so the line end is consumed.
      pop();
      return;
    }
    line.chars[static_cast<std::size_t>(line.length++)] = event.c;
    pop();
  }
}

bool LineReader::endOfFileAfterPeeking() {
  const Kind first = peek(0).kind;
  if (first != Kind::LINE_END) return first == Kind::END;
  return peek(1).kind == Kind::END;
}

}  // namespace veskan::platform
