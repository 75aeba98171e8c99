// Finding every match and replacing all over a 10 MB script, against a plain scan of the same
// text: QString::indexOf and std::u16string_view::find for finding, std::string_view::find
// (counting, and a plain replace loop) for replacing. The widget's own search (Scintilla's
// search in target) is shown as what it would cost.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>
#include <string_view>

#include "SjisScript.h"
#include "codec/TextCodec.h"
#include "editor/ScriptEdit.h"
#include "editor/SearchText.h"
#include "res/Ids.h"

namespace {

const std::string& TenMegabytes() {
  static const std::string text = bench::SjisScript(10 * 1024 * 1024);
  return text;
}

editor::CScriptEdit& Pane() {
  static editor::CScriptEdit* pane = [] {
    auto* p = new editor::CScriptEdit;
    p->Create(ids::IDC_EDITER, nullptr, nullptr);
    p->SetTextBytes(TenMegabytes().data(), static_cast<int>(TenMegabytes().size()));
    return p;
  }();
  return *pane;
}

const QString& WidgetText() {
  static const QString text = Pane().text();
  return text;
}

void Report(benchmark::State& state, int64_t matches, size_t bytes) {
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Our find, the pane's own text: every match through the widget's find operation.
void BM_FindAll_Ours(benchmark::State& state) {
  const editor::CScriptEdit& pane = Pane();
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    int s = 0, e = 0, from = 0;
    while (pane.FindText(from, -1, "param", s, e)) {
      ++n;
      from = e;
    }
  }
  Report(state, n, TenMegabytes().size());
}
BENCHMARK(BM_FindAll_Ours)->Unit(benchmark::kMillisecond);

// What a user's presses do: FindFirst, then FindNext to the end, selecting each match.
void BM_FindAll_OursWithSelection(benchmark::State& state) {
  editor::CScriptEdit& pane = Pane();
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (bool found = pane.FindFirst("param"); found; found = pane.FindNext("param")) ++n;
  }
  Report(state, n, TenMegabytes().size());
}
BENCHMARK(BM_FindAll_OursWithSelection)->Unit(benchmark::kMillisecond);

void BM_FindAll_Reference_QStringIndexOfNoCase(benchmark::State& state) {
  const QString& text = WidgetText();
  const QString pattern = QStringLiteral("param");
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (qsizetype at = text.indexOf(pattern, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(pattern, at + pattern.size(), Qt::CaseInsensitive))
      ++n;
  }
  Report(state, n, TenMegabytes().size());
}
BENCHMARK(BM_FindAll_Reference_QStringIndexOfNoCase)->Unit(benchmark::kMillisecond);

void BM_FindAll_Reference_PlainScanExactCase(benchmark::State& state) {
  const QString& q = WidgetText();
  const std::u16string_view text(reinterpret_cast<const char16_t*>(q.utf16()),
                                 static_cast<size_t>(q.size()));
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (size_t at = text.find(u"param"); at != text.npos; at = text.find(u"param", at + 5)) ++n;
  }
  Report(state, n, TenMegabytes().size());
}
BENCHMARK(BM_FindAll_Reference_PlainScanExactCase)->Unit(benchmark::kMillisecond);

void BM_FindAll_Reference_WidgetSearch(benchmark::State& state) {
  using B = QsciScintillaBase;
  editor::CScriptEdit& pane = Pane();
  const long length = pane.SendScintilla(B::SCI_GETLENGTH);
  pane.SendScintilla(B::SCI_SETSEARCHFLAGS, 0UL, 0L);
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (long from = 0;;) {
      pane.SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), length);
      if (pane.SendScintilla(B::SCI_SEARCHINTARGET, 5UL, "param") < 0) break;
      ++n;
      from = pane.SendScintilla(B::SCI_GETTARGETEND);
    }
  }
  Report(state, n, TenMegabytes().size());
}
BENCHMARK(BM_FindAll_Reference_WidgetSearch)->Unit(benchmark::kMillisecond);

// Replacing all over the widget's bytes: the rules (never inside a character) against a plain
// replace loop and a plain count of the same text.
void BM_ReplaceAll_Ours(benchmark::State& state) {
  static const std::string text = codec::Cp932ToUtf8(TenMegabytes());
  int n = 0;
  for (auto _ : state) {
    std::string out = editor::ReplaceAllUtf8(text, "param", "PARAMETER", &n);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, n, text.size());
}
BENCHMARK(BM_ReplaceAll_Ours)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll_Reference_PlainReplace(benchmark::State& state) {
  const std::string_view text = TenMegabytes();
  int n = 0;
  for (auto _ : state) {
    n = 0;
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    for (size_t at = text.find("param"); at != text.npos; at = text.find("param", copied)) {
      out.append(text.data() + copied, at - copied);
      out.append("PARAMETER");
      copied = at + 5;
      ++n;
    }
    out.append(text.data() + copied, text.size() - copied);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, n, text.size());
}
BENCHMARK(BM_ReplaceAll_Reference_PlainReplace)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll_Reference_PlainScan(benchmark::State& state) {
  const std::string_view text = TenMegabytes();
  int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (size_t at = text.find("param"); at != text.npos; at = text.find("param", at + 5)) ++n;
  }
  Report(state, n, text.size());
}
BENCHMARK(BM_ReplaceAll_Reference_PlainScan)->Unit(benchmark::kMillisecond);

// The whole command on the pane: read the text out, replace, put it back as one undo step.
void BM_ReplaceAll_OursOnThePane(benchmark::State& state) {
  editor::CScriptEdit pane;
  pane.Create(ids::IDC_EDITER, nullptr, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    pane.SetTextBytes(TenMegabytes().data(), static_cast<int>(TenMegabytes().size()));
    state.ResumeTiming();
    pane.ReplaceAll("param", "PARAMETER");
  }
  Report(state, 0, TenMegabytes().size());
}
BENCHMARK(BM_ReplaceAll_OursOnThePane)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
