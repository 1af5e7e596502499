#include "platform/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>  // with glibc, also memrchr
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// True when the bytes at p make a further line: an ordinary character, or a line end.
bool lineFollows(const char* p, const char* end) {
  if (p == end) return false;
  if (*p == CARRIAGE_RETURN) return p + 1 != end && p[1] == LINE_FEED;
  return *p == LINE_FEED || !LineReader::isSpecialByte(*p);
}

// Just after the last line feed in [begin, end), which holds one.
const char* afterLastLineFeed(const char* begin, const char* end) {
  return static_cast<const char*>(
             ::memrchr(begin, LINE_FEED, static_cast<std::size_t>(end - begin))) +
         1;
}

#if defined(__x86_64__)
#define VESKAN_LINE_RUNS 1
#define VESKAN_AVX2 __attribute__((target("avx2,bmi,lzcnt,popcnt")))

// The places of the matching bytes of 32, as the low bits of a mask.
VESKAN_AVX2 std::uint64_t bits(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

// The bytes that a run looks for, each in all 32 places of a vector.
struct RunPatterns {
  __m256i line_feed;
  __m256i carriage_return;
  __m256i form_feed;
  __m256i ctrl_z;
  __m256i stop_a;
  __m256i stop_b;
};

// What 32 bytes hold for a run: where their line feeds are, as the low bits of a mask, and
// the bytes that end a run (0xFF in their places): form feeds, Ctrl-Z, carriage returns
// before no line feed, and line feeds before a stop character.
struct HalfBlock {
  std::uint64_t line_feeds;
  __m256i breaks;
};

VESKAN_AVX2 HalfBlock scanHalf(const char* at, const RunPatterns& patterns) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  const __m256i is_line_feed = _mm256_cmpeq_epi8(bytes, patterns.line_feed);
  const __m256i lone_carriage_returns =
      _mm256_andnot_si256(_mm256_cmpeq_epi8(next, patterns.line_feed),
                          _mm256_cmpeq_epi8(bytes, patterns.carriage_return));
  const __m256i before_stops =
      _mm256_and_si256(is_line_feed, _mm256_or_si256(_mm256_cmpeq_epi8(next, patterns.stop_a),
                                                     _mm256_cmpeq_epi8(next, patterns.stop_b)));
  const __m256i others = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, patterns.form_feed),
                                         _mm256_cmpeq_epi8(bytes, patterns.ctrl_z));
  return {bits(is_line_feed),
          _mm256_or_si256(others, _mm256_or_si256(lone_carriage_returns, before_stops))};
}

// Takes whole ordinary lines from begin on, 64 bytes at a time with AVX2: a block is passed
// by a few vector comparisons, however many lines it holds, where a test of each line or
// byte would cost many times more. Returns the end of the lines taken and adds their
// number to count. Each block needs one more byte after it in the buffer.
VESKAN_AVX2 const char* takeLines(const char* begin, const char* end, std::string_view stop_first,
                                  int capacity, int& count) {
  // The first line's first character has no line feed before it in the buffer.
  if (begin == end) return begin;
  for (const char c : stop_first) {
    if (*begin == c) return begin;
  }
  // A line of 191 bytes or more spans two whole blocks without a line feed, so two such
  // blocks in a row end the run, before a line that may not fit. Shorter pieces would need
  // a test of every line.
  if (capacity < 191) return begin;
  // A form feed ends every run anyway, so it stands in for a missing stop character.
  const RunPatterns patterns{
      _mm256_set1_epi8(LINE_FEED),
      _mm256_set1_epi8(CARRIAGE_RETURN),
      _mm256_set1_epi8(FORM_FEED),
      _mm256_set1_epi8(CTRL_Z),
      _mm256_set1_epi8(stop_first.empty() ? FORM_FEED : stop_first[0]),
      _mm256_set1_epi8(stop_first.size() < 2 ? FORM_FEED : stop_first[1]),
  };
  int blocks_without_line_feed = 0;
  int line_feeds_seen = 0;
  const char* stop = begin;  // where the lines taken end, at the latest
  for (const char* p = begin;; p += 64) {
    stop = p;
    if (end - p <= 64) break;
    const HalfBlock low = scanHalf(p, patterns);
    const HalfBlock high = scanHalf(p + 32, patterns);
    const std::uint64_t line_feeds = low.line_feeds | (high.line_feeds << 32);
    const __m256i breaks = _mm256_or_si256(low.breaks, high.breaks);
    if (_mm256_testz_si256(breaks, breaks) == 0) {
      // The lines that end before the first byte that ends the run are taken all the same.
      const std::uint64_t where = bits(low.breaks) | (bits(high.breaks) << 32);
      line_feeds_seen += static_cast<int>(_mm_popcnt_u64(line_feeds & ((where & -where) - 1)));
      stop = p + _tzcnt_u64(where);
      break;
    }
    blocks_without_line_feed = line_feeds == 0 ? blocks_without_line_feed + 1 : 0;
    if (blocks_without_line_feed == 2) break;
    line_feeds_seen += static_cast<int>(_mm_popcnt_u64(line_feeds));
  }
  // The run ends with the last line feed before stop.
  if (line_feeds_seen == 0) return begin;
  const char* taken = afterLastLineFeed(begin, stop);
  // The last line taken must be followed by a further line, or it might be the empty last
  // line that endOfFile hides; if none follows, that line is left to read().
  if (!lineFollows(taken, end)) {
    if (--line_feeds_seen == 0) return begin;
    taken = afterLastLineFeed(begin, taken - 1);
  }
  count += line_feeds_seen;
  return taken;
}
#endif
}  // namespace

LineReader::LineReader(std::size_t buffer_size)
    : buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      buffer_size_(buffer_size)
#if defined(VESKAN_LINE_RUNS)
      ,
      vector_runs_(__builtin_cpu_supports("avx2") != 0)
#endif
{
}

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
  // Nothing changes when the read fails: the bytes already taken are never taken again.
  const std::size_t filled = source_->readSome(buffer_.get(), buffer_size_);
  position_ = 0;
  end_ = filled;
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
  if (stop == limit) {
    // A full piece of plain characters leaves its line open, as readPieces would; anything
    // shorter has its end beyond the buffer.
    if (limit - begin != capacity) return false;
    line.length = static_cast<std::int16_t>(capacity);
    position_ += static_cast<std::size_t>(capacity);
    previous_ = Previous::OTHER;
    return true;
  }
  const char* after = stop;
  if (*after == CARRIAGE_RETURN && ++after == end) return false;
  if (*after != LINE_FEED) return false;
  line.length = static_cast<std::int16_t>(stop - begin);
  position_ = static_cast<std::size_t>(after + 1 - buffer_.get());
  previous_ = Previous::LINE_FEED;
  return true;
}

LineRun LineReader::readLineRun(std::string_view stop_first, int capacity) {
  LineRun run;
#if defined(VESKAN_LINE_RUNS)
  if (queued_count_ != 0 || !vector_runs_) return run;
  const char* const begin = buffer_.get() + position_;
  const char* const taken = takeLines(begin, buffer_.get() + end_, stop_first, capacity, run.count);
  if (run.count == 0) return run;
  run.bytes = {begin, static_cast<std::size_t>(taken - begin)};
  position_ += run.bytes.size();
  previous_ = Previous::LINE_FEED;
#else
  (void)stop_first;
  (void)capacity;
#endif
  return run;
}

std::string_view LineReader::readRaw() {
  if (queued_count_ != 0) throw std::logic_error("raw read after a look ahead");
  if (position_ == end_ && !refill()) return {};
  const std::string_view bytes(buffer_.get() + position_, end_ - position_);
  position_ = end_;
  // The last byte that the line rules do not drop decides how the next byte is read.
  for (auto c = bytes.rbegin(); c != bytes.rend(); ++c) {
    if (*c == CARRIAGE_RETURN || *c == CTRL_Z) continue;
    previous_ = *c == LINE_FEED   ? Previous::LINE_FEED
                : *c == FORM_FEED ? Previous::FORM_FEED
                                  : Previous::OTHER;
    break;
  }
  return bytes;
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
