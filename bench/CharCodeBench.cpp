// The in-place EUC-JP / Shift_JIS converters and the streaming converters of the file and
// process boundaries on 50 MB of script-like text, side by side with memcpy, iconv and a plain
// byte-at-a-time walk over the same bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/CharCode.h"
#include "codec/EucConverter.h"
#include "codec/TextCodec.h"

namespace {

// Measures conversion throughput over one shared text that is built on first use and kept for the
// life of the process. The Shift_JIS text comes first, and the EUC-JP text is derived from a copy
// of it. Converters that overwrite their input go through RunInPlace, which restores the bytes
// before each pass, while the streaming ones go through RunStream, which appends to a reused
// output string. All cases report bytes of source per second, so their rates compare directly. The
// size, 52,428,800 bytes, fits the int counts that the in-place converters take.
constexpr size_t kSize = 50u << 20;

// A Perl CGI script with Japanese comments and messages, repeated to 50 MB (Shift_JIS).
const std::string& SjisText() {
  static const std::string text = [] {
    const std::string lines = codec::Utf8ToCp932(
        "#!/usr/bin/perl\r\n"
        "# フォームの内容を受け取って確認画面を表示する\r\n"
        "use strict;\r\nuse warnings;\r\nuse CGI;\r\n"
        "my $q = CGI->new;\r\n"
        "my $name = $q->param('name') || '';   # お名前\r\n"
        "my $count = $q->param('count') || 0;  # 注文数\r\n"
        "print $q->header(-type => 'text/html', -charset => 'Shift_JIS');\r\n"
        "print \"<html><head><title>ご注文の確認</title></head><body>\\n\";\r\n"
        "if ($count > 10) {\r\n"
        "  print \"<p>申し訳ありません。在庫が足りません。</p>\\n\";\r\n"
        "} else {\r\n"
        "  print \"<p>$name 様、ご注文ありがとうございました。</p>\\n\";\r\n"
        "}\r\n"
        "print \"</body></html>\\n\";\r\n");
    std::string t;
    // The loop overshoots kSize by less than one copy of the script, so this capacity is enough
    // and the text is not reallocated as it grows.
    t.reserve(kSize + lines.size());
    while (t.size() < kSize) t += lines;
    t.resize(kSize);
    // Do not end inside a character.
    while (!t.empty() && static_cast<unsigned char>(t.back()) >= 0x80) t.pop_back();
    // The last byte is now below 0x80: plain ASCII or the second byte of a finished pair. The text
    // can therefore be a few bytes shorter than kSize.
    return t;
  }();
  return text;
}

const std::string& EucText() {
  static const std::string text = [] {
    std::string t = SjisText();
    // Converted within the string's own storage, so the length stays that of the Shift_JIS text.
    codec::SjisToEucBuffer(t.data(), static_cast<int>(t.size()));
    return t;
  }();
  return text;
}

// The plain walk: one byte at a time, the same arithmetic.
unsigned char NaiveEucToSjis(char* bytes, int count) {
  unsigned char* p = reinterpret_cast<unsigned char*>(bytes);
  for (int i = 0; i < count; ++i) {
    if (p[i] < 0x81 || p[i] == 0xFF) continue;
    // Stops before p[i + 1] would be read past the end; the lone byte stays unconverted.
    if (i + 1 == count) return p[i];
    codec::EucToSjisPair(p[i], p[i + 1]);
    // Together with the loop's own step this passes the second byte: after a pair at 10 and 11,
    // the next byte examined is 12.
    ++i;
  }
  return 0;
}

template <class Fn>
void RunInPlace(benchmark::State& state, const std::string& source, Fn fn) {
  std::string work = source;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous pass left converted text in the buffer, so without this copy later passes would
    // convert their own output. It runs with the clock paused and is not part of the result.
    std::memcpy(work.data(), source.data(), source.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(fn(work.data(), static_cast<int>(work.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_EucToSjisBuffer(benchmark::State& state) {
  RunInPlace(state, EucText(), codec::EucToSjisBuffer);
}
void BM_SjisToEucBuffer(benchmark::State& state) {
  RunInPlace(state, SjisText(), codec::SjisToEucBuffer);
}
void BM_NaiveEucToSjis(benchmark::State& state) { RunInPlace(state, EucText(), NaiveEucToSjis); }

void BM_Memcpy(benchmark::State& state) {
  const std::string& source = EucText();
  std::string work(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(work.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_IconvEucToSjis(benchmark::State& state) {
  const std::string& source = EucText();
  // A two-byte EUC-JP character stays two bytes in Shift_JIS, so room for the source length
  // suffices for this text.
  std::vector<char> out(source.size() + 16);
  iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  for (auto _ : state) {
    // iconv advances the pointers and counts down the lengths it is given, so all four are set
    // afresh for each pass.
    char* in = const_cast<char*>(source.data());
    size_t inLeft = source.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // With null buffers iconv puts the descriptor back in its initial state, so no pass starts
    // from what the last one left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &dst, &dstLeft));
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

// The streaming converter in blocks of 4096 bytes, as the block writer and the Run pane use it.
void RunStream(benchmark::State& state, const std::string& source,
               codec::CEucConverter::Direction direction) {
  std::string out;
  out.reserve(2 * source.size() + 16);
  for (auto _ : state) {
    // Clearing keeps the capacity, so the reserved memory serves every pass.
    out.clear();
    codec::CEucConverter converter(direction);
    // The 4096-byte steps ignore character borders, so a pair may be split between two calls; one
    // converter must therefore see all 12,800 blocks in order, with Finish after the last.
    for (size_t pos = 0; pos < source.size(); pos += 4096)
      converter.Convert(source.data() + pos, std::min<size_t>(4096, source.size() - pos), out);
    converter.Finish(out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_EucConverterFromEuc(benchmark::State& state) {
  RunStream(state, EucText(), codec::CEucConverter::FromEuc);
}
void BM_EucConverterToEuc(benchmark::State& state) {
  RunStream(state, SjisText(), codec::CEucConverter::ToEuc);
}
void BM_EucToSjisInPlace(benchmark::State& state) {
  RunInPlace(state, EucText(), [](char* bytes, int count) {
    return codec::EucToSjisInPlace(bytes, static_cast<size_t>(count));
  });
}

BENCHMARK(BM_EucToSjisBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EucToSjisInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EucConverterFromEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EucConverterToEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SjisToEucBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveEucToSjis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
