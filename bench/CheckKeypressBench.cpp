// A keypress in the Edit pane of the real main frame (offscreen) holding a 50 MB Perl script,
// with the syntax check while typing off and on, to the painted pane, beside a bare
// QsciScintilla holding the same text; five repetitions and more of each, in one run.
//
// Each key comes after a pause longer than the check's quiet time: with the check on, the
// pane's text has just been handed to the check thread and perl is compiling it on another
// core when the key arrives, so the key also ends that check. The window thread's share of a
// check (taking the text for the worker) is reported beside it as handover_ms: a key pressed
// in that moment waits for the slice being taken.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ConfigHome.h"
#include "NoPrompts.h"
#include "SjisScript.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"
#include "workspace/TypingCheck.h"

namespace {

using B = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

constexpr size_t kScriptBytes = 50 * 1024 * 1024;
constexpr int kPauseMs = workspace::CTypingCheck::kQuietMs + 200;
constexpr int kPaintTimeoutMs = 60000;

class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  ~PaintWatch() override { m_widget->removeEventFilter(this); }
  bool WaitSince(int before) {
    QElapsedTimer t;
    t.start();
    while (m_nPaints == before) {
      if (t.elapsed() > kPaintTimeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  int Count() const { return m_nPaints; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++m_nPaints;
    return false;
  }

 private:
  QWidget* m_widget;
  int m_nPaints = 0;
};

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::unique_ptr<shell::CCgiApp> g_app;
std::string g_script;

workspace::CWorkspaceWnd& Workspace() { return g_app->MainFrame()->Workspace(); }

// The caret at the start of the third line from the end.
void NearTheEnd(QsciScintillaBase& sci) {
  const long lines = sci.SendScintilla(B::SCI_GETLINECOUNT);
  sci.SendScintilla(B::SCI_GOTOPOS,
                    static_cast<unsigned long>(sci.SendScintilla(
                        B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 3))));
}

// Keys through the window, each after the pause, to the pane's next paint.
// `beforeKey` and `afterKey` run outside the timed region.
void Type(benchmark::State& state, QsciScintillaBase& pane, const std::function<void()>& beforeKey,
          const std::function<void()>& afterKey) {
  QWidget* window = pane.window();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) std::abort();
  pane.setFocus();
  PaintWatch watch(pane.viewport());
  QTest::keyClick(window->windowHandle(), 'x');
  for (auto _ : state) {
    Settle(kPauseMs);
    beforeKey();
    const int before = watch.Count();
    const auto start = Clock::now();
    QTest::keyClick(window->windowHandle(), 'x');
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
    afterKey();
  }
}

void Keypress_Frame(benchmark::State& state, bool check) {
  workspace::CWorkspaceWnd& ws = Workspace();
  ws.SetFieldNative(ids::IDC_SET_CHECKTYPING, check ? "1" : "0");
  editor::CScriptEdit& pane = ws.EditPane();
  NearTheEnd(pane);
  int inFlight = 0;
  double handover = 0;
  Type(
      state, pane, [&] { inFlight += ws.TypingCheck().IsChecking() ? 1 : 0; },
      [&] { handover = std::max(handover, ws.TypingCheck().LongestSliceUs() / 1000.0); });
  // Keys that came while perl was checking, and the window thread's longest hand-over.
  state.counters["check_in_flight"] = inFlight;
  state.counters["handover_ms"] = handover;
  ws.SetFieldNative(ids::IDC_SET_CHECKTYPING, "0");
}

void BM_Keypress_Frame_CheckOff(benchmark::State& state) { Keypress_Frame(state, false); }
void BM_Keypress_Frame_CheckOn(benchmark::State& state) { Keypress_Frame(state, true); }

// The accessible of the bare widget: a plain one, not QScintilla's, which keeps a copy of the
// text up to date at each change (the panes have none while no accessibility client runs).
QAccessibleInterface* LeanAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || !object->property("lean").toBool()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::EditableText);
}

// The fastest plain way: no modification notifications, no accessible of QScintilla's.
void BM_Keypress_Reference_BareScintilla(benchmark::State& state) {
  static std::unique_ptr<QsciScintilla> sci;
  if (!sci) {
    sci = std::make_unique<QsciScintilla>();
    sci->setProperty("lean", true);
    sci->SendScintilla(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
    sci->SendScintilla(B::SCI_SETMODEVENTMASK, 0UL);
    sci->setFont(Workspace().EditPane().font());
    sci->resize(Workspace().EditPane().size());
    const std::string text = codec::Cp932ToUtf8(bench::SjisScript(kScriptBytes));
    sci->SendScintilla(B::SCI_SETTEXT, 0UL, text.c_str());
    NearTheEnd(*sci);
  }
  sci->show();
  Type(
      state, *sci, [] {}, [] {});
  sci->hide();
}

// The window thread's share of one check: the longest slice of the text taken for the worker
// (a key waits for at most one), timed by the check itself when its quiet time ends after a
// key; all slices together as a counter.
void BM_HandOver_Frame(benchmark::State& state) {
  workspace::CWorkspaceWnd& ws = Workspace();
  ws.SetFieldNative(ids::IDC_SET_CHECKTYPING, "1");
  editor::CScriptEdit& pane = ws.EditPane();
  QWidget* window = pane.window();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) std::abort();
  pane.setFocus();
  double total = 0;
  for (auto _ : state) {
    QTest::keyClick(window->windowHandle(), 'x');
    Settle(kPauseMs);
    state.SetIterationTime(ws.TypingCheck().LongestSliceUs() / 1e6);
    total = std::max(total, ws.TypingCheck().LastHandOverUs() / 1000.0);
  }
  state.counters["all_slices_ms"] = total;
  ws.SetFieldNative(ids::IDC_SET_CHECKTYPING, "0");
}

// The plainest hand-over: one copy of the widget's text.
void BM_HandOver_Reference_Copy(benchmark::State& state) {
  editor::CScriptEdit& pane = Workspace().EditPane();
  for (auto _ : state) {
    const auto start = Clock::now();
    auto copy = std::make_shared<const std::string>(pane.WidgetText());
    benchmark::DoNotOptimize(copy->data());
    state.SetIterationTime(Seconds(start));
  }
}

#define MORVANE_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(15)

MORVANE_BENCH(BM_Keypress_Frame_CheckOff);
MORVANE_BENCH(BM_Keypress_Frame_CheckOn);
MORVANE_BENCH(BM_Keypress_Reference_BareScintilla);
MORVANE_BENCH(BM_HandOver_Frame);
MORVANE_BENCH(BM_HandOver_Reference_Copy);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  QAccessible::installFactory(LeanAccessible);
  g_script = home.Path() + "/big.cgi";
  std::ofstream(g_script, std::ios::binary) << bench::SjisScript(kScriptBytes);
  g_app = std::make_unique<shell::CCgiApp>();
  if (!g_app->InitInstance("")) return 2;
  g_app->MainFrame()->resize(1024, 768);
  if (!Workspace().OpenFile(codec::FsPath(g_script))) return 3;
  Settle(300);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_app.reset();
  return 0;
}
