// Streaming a 50 MB script into the Edit pane against QPlainTextEdit::setPlainText of the same,
// already converted, content; the conversion alone is shown too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdlib>
#include <string>

#include "codec/TextCodec.h"
#include "codec/WidgetText.h"
#include "editor/ScriptEdit.h"
#include "res/Ids.h"

namespace {

// Builds the shared CP932 input once, on the first call; later calls return the same string, so
// its construction never falls inside a timed loop.
const std::string& FiftyMegabytes() {
  static const std::string text = [] {
    const std::string block = codec::Utf8ToCp932(
        "my $value = $q->param('name');  # 入力された名前を受け取る\r\n"
        "print \"<p>こんにちは、$value さん</p>\\n\";\r\n"
        "\tforeach my $key (sort keys %ENV) { print \"$key=$ENV{$key}\\n\"; }\r\n");
    std::string s;
    // Whole blocks are appended until the size reaches 50 MiB, so the overshoot is less than one
    // block. Reserving that extra block avoids a reallocation, and no double-byte character or
    // CRLF is cut at the end.
    s.reserve(50 * 1024 * 1024 + block.size());
    while (s.size() < 50u * 1024 * 1024) s += block;
    return s;
  }();
  return text;
}

void BM_StreamIn_EditPane(benchmark::State& state) {
  const std::string& bytes = FiftyMegabytes();
  editor::CScriptEdit pane;
  pane.Create(ids::IDC_EDITER, nullptr, nullptr);
  int taken = 0;
  for (auto _ : state) taken = pane.SetTextBytes(bytes.data(), static_cast<int>(bytes.size()));
  state.counters["chars"] = taken;
  // The rate counts CP932 input bytes, as in the other benchmarks here, so their throughputs
  // compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamIn_EditPane)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reference_SetPlainText(benchmark::State& state) {
  const std::string& bytes = FiftyMegabytes();
  // Converted before the loop, so only setPlainText is timed. The edit is never shown, so no
  // painting is included.
  const QString text = QString::fromStdU16String(codec::Cp932ToUtf16(bytes));
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  for (auto _ : state) edit.setPlainText(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Reference_SetPlainText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reference_ConversionOnly(benchmark::State& state) {
  const std::string& bytes = FiftyMegabytes();
  for (auto _ : state) {
    // The result is created and destroyed in each iteration, so its allocation and release count
    // towards the time.
    std::string text = codec::ToWidget(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Reference_ConversionOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StreamOut_EditPane(benchmark::State& state) {
  const std::string& bytes = FiftyMegabytes();
  editor::CScriptEdit pane;
  pane.Create(ids::IDC_EDITER, nullptr, nullptr);
  pane.SetTextBytes(bytes.data(), static_cast<int>(bytes.size()));
  for (auto _ : state) {
    // The sink reports every chunk as fully taken and discards it, so no file writing is measured.
    int64_t n = pane.StreamOut([](const char*, int count) { return count; });
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamOut_EditPane)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin on construction; a value
  // already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Widgets need this object to exist first. It also removes the arguments Qt recognises before
  // the benchmark library parses the rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
