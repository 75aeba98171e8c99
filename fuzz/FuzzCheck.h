// What every fuzz target shares: a property check that stops the run (libFuzzer then keeps the
// input that broke it), and a plain reader of the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

// The input's bytes front to back; past the end every read gives zeros or nothing.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  // Up to `count` bytes (fewer at the end).
  std::string Bytes(size_t count) {
    const size_t n = count < m_size - m_at ? count : m_size - m_at;
    std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return out;
  }
  // A text of up to 255 bytes, its length first.
  std::string Text() { return Bytes(Byte()); }
  std::string Rest() { return Bytes(m_size - m_at); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Block lengths for a stream: a small generator seeded from the input, so that the same input
// always splits the same way.
class Splits {
 public:
  explicit Splits(uint32_t seed) : m_state(seed * 2654435761u + 1) {
    if (m_state == 0) m_state = 1;  // the one state the generator never leaves
  }
  // 0 to `most` bytes, short ones more often than long ones.
  size_t Next(size_t most) {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    const size_t limit = (m_state & 3) == 0 ? most : (m_state & 3) == 1 ? 8 : 3;
    return (m_state >> 8) % ((limit < most ? limit : most) + 1);
  }

 private:
  uint32_t m_state;
};

}  // namespace fuzz

// A yardstick of a target's own, not code under test: the fuzzer follows none of its branches,
// and a slow plain walk costs no coverage tracing.
#define FUZZ_PLAIN __attribute__((no_sanitize("coverage")))

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(#cond, __FILE__, __LINE__))
