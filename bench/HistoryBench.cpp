// The history as the user waits for it, through the real main frame (offscreen), each beside its
// reference in the same run:
//
// - F5 of a tiny script (`perl -wc`) to the painted Run pane with the history kept, against the
//   same F5 with the history off, in turns, 30 repetitions;
// - 表示 → 履歴 with 1,000 entries to the panel's list painted, against the plainest way to show
//   the same rows: one SQLite query and a bare QTreeWidget filled and painted;
// - すべて表示 of a 64 MB run output (Shift-JIS) to its window painted, against reading the same
//   body from SQLite, iconv to UTF-8 and a bare QsciScintilla's set-text and paint.
#include <sqlite3.h>

#include <Qsci/qsciscintilla.h>

#include <QTreeWidget>

#include <string>

#include "BenchIconv.h"
#include "FrameBench.h"
#include "exec/ThreadCommand.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryPath.h"
#include "res/Ids.h"
#include "shell/HistoryWnd.h"

namespace {

using B = QsciScintillaBase;
using bench::Clock;

constexpr int kPaintLimitMs = 60000;
std::string g_folder;

const std::string& ScriptPath() {
  static const std::string path = [] {
    const std::string p = g_folder + "/tiny.cgi";
    std::ofstream(p) << "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n";
    return p;
  }();
  return path;
}

// Counts the paints of the widgets `match` picks, wherever they appear (a new window's too).
class Paints : public QObject {
 public:
  explicit Paints(std::function<bool(QObject*)> match) : m_match(std::move(match)) {
    qApp->installEventFilter(this);
  }
  ~Paints() override { qApp->removeEventFilter(this); }
  // Runs the event loop until one of them has painted since `before`, then lets it finish.
  bool WaitSince(int before) {
    QElapsedTimer t;
    t.start();
    while (m_nPaints == before) {
      if (t.elapsed() > kPaintLimitMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    return true;
  }
  int Count() const { return m_nPaints; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_match(object)) ++m_nPaints;
    return false;
  }

 private:
  std::function<bool(QObject*)> m_match;
  int m_nPaints = 0;
};

// A thousand entries of every kind, a kilobyte each, as weeks of work leave them.
void FillHistory() {
  history::CHistoryDatabase db;
  if (db.Open(history::DefaultHistoryPath()).opened == history::CHistoryDatabase::Opened::Failed)
    std::abort();
  for (int i = 0; i < 1000; ++i) {
    history::Entry e;
    e.kind = static_cast<history::Kind>(i % 4);
    e.strScript = g_folder + "/script" + std::to_string(i % 7) + ".cgi";
    e.end = e.kind == history::Kind::Request ? history::End::Answered : history::End::Exited;
    e.nStatus = e.kind == history::Kind::Request ? 200 : 0;
    e.strStatusLine = e.kind == history::Kind::Request ? "HTTP/1.1 200 OK" : "";
    e.body = std::string(1000, 'x');
    e.nSize = e.body.size();
    e.nWhenMs = 1767225600000 + i * 1000;
    if (!db.Insert(e)) std::abort();
  }
}

struct Program {
  Program() : app(bench::StartProgram(ScriptPath())), frame(*app->MainFrame()) {
    watch = std::make_unique<bench::FinalPaint>(Ws().CommandPane(), "");
    Idle();
    bench::PressKey(frame, Qt::Key_F5);
    while (Ws().CommandThread().CompletedRuns() == 0) bench::Settle(5);
    bench::Settle(100);
    watch->SetFinal(Ws().CommandPane().GetWholeText());
  }
  workspace::CWorkspaceWnd& Ws() { return frame.Workspace(); }
  void Idle() {
    while (Ws().CommandThread().GetState() != exec::CThreadCommand::State::Idle) bench::Settle(5);
  }
  double Run(bool keep) {
    Ws().SetKeepHistory(keep);
    Idle();
    // What the last repetition handed over is written first: each F5 is timed alone.
    Ws().History()->Flush();
    watch->Blank();
    bench::Settle(50);
    watch->Arm();
    const auto t0 = Clock::now();
    bench::PressKey(frame, Qt::Key_F5);
    if (!watch->Wait(20000)) std::abort();
    return bench::Millis(Clock::now() - t0);
  }

  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame& frame;
  std::unique_ptr<bench::FinalPaint> watch;
};

std::unique_ptr<Program> g_program;

Program& TheProgram() {
  if (!g_program) {
    FillHistory();
    g_program = std::make_unique<Program>();
  }
  return *g_program;
}

void BM_HistoryRun_Frame(benchmark::State& state) {
  Program& p = TheProgram();
  bench::Paired paired(state);
  for (auto _ : state) paired.Repetition([&] { return p.Run(true); }, [&] { return p.Run(false); });
  p.Ws().SetKeepHistory(true);
}
BENCHMARK(BM_HistoryRun_Frame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30);

bool InPanel(QObject* object) {
  auto* list = qobject_cast<QTreeWidget*>(object->parent());
  return list && qobject_cast<shell::CHistoryWnd*>(list->window());
}

// The panel made afresh by the command, to its list painted.
double OpenPanel(Program& p, Paints& paints) {
  delete p.frame.HistoryWindow();
  bench::Settle(100);
  const int before = paints.Count();
  const auto t0 = Clock::now();
  p.frame.OnCommand(ids::ID_VIEW_HISTORY);
  if (!paints.WaitSince(before)) std::abort();
  const double ms = bench::Millis(Clock::now() - t0);
  if (p.frame.HistoryWindow()->List()->topLevelItemCount() != 1000) std::abort();
  return ms;
}

// The same rows by the plainest way: one query, a bare list filled and shown.
double BarePanel(Paints& paints) {
  bench::Settle(100);
  const int before = paints.Count();
  const auto t0 = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(history::DefaultHistoryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id,at_ms,kind,script,end_kind,status,status_line,size,millis FROM "
                     "entries ORDER BY id DESC",
                     -1, &s, nullptr);
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setProperty("bare", true);
  auto* list = new QTreeWidget(window);
  list->setColumnCount(6);
  list->setUniformRowHeights(true);
  list->resize(860, 420);
  QList<QTreeWidgetItem*> rows;
  while (sqlite3_step(s) == SQLITE_ROW) {
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < 6; ++c)
      item->setText(c, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
    rows.append(item);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  list->addTopLevelItems(rows);
  window->resize(860, 420);
  window->show();
  if (!paints.WaitSince(before)) std::abort();
  const double ms = bench::Millis(Clock::now() - t0);
  delete window;
  return ms;
}

void BM_HistoryPanel_Frame(benchmark::State& state) {
  Program& p = TheProgram();
  p.Ws().History()->Flush();
  Paints ours(InPanel);
  Paints bare([](QObject* o) {
    auto* list = qobject_cast<QTreeWidget*>(o->parent());
    return list && list->window()->property("bare").toBool();
  });
  bench::Paired paired(state);
  for (auto _ : state)
    paired.Repetition([&] { return OpenPanel(p, ours); }, [&] { return BarePanel(bare); });
  state.counters["goal_ms"] = 100;
  delete p.frame.HistoryWindow();
}
BENCHMARK(BM_HistoryPanel_Frame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);

// A run whose 64 MB of Shift-JIS output the history keeps whole.
void MakeBigRun(Program& p) {
  const std::string script = g_folder + "/big.cgi";
  std::ofstream(script) << "#!/usr/bin/perl\nbinmode STDOUT;\n"
                           "print \"\\x82\\xa0\" x 49, \"x\\n\" for 1 .. 671088;\n";
  p.Ws().OpenFile(codec::FsPath(script));
  p.Ws().SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");  // a run, not a check
  p.Ws().Settings().WaitTime = -1;
  p.Idle();
  const uint64_t before = p.Ws().CommandThread().CompletedRuns();
  bench::PressKey(p.frame, Qt::Key_F5);
  while (p.Ws().CommandThread().CompletedRuns() == before) bench::Settle(20);
  p.Ws().History()->Flush();
  if (!p.Ws().OffersWholeOutput(res::PANE_COMMAND)) std::abort();
}

bool InWholeView(QObject* object) {
  auto* edit = qobject_cast<editor::CScriptEdit*>(object->parent());
  return edit && edit->GetDlgCtrlID() == ids::IDC_WHOLE_OUTPUT;
}

double OpenWhole(Program& p, Paints& paints) {
  bench::Settle(200);
  const int before = paints.Count();
  const auto t0 = Clock::now();
  p.frame.OnCommand(ids::ID_VIEW_WHOLE_OUTPUT);
  if (!paints.WaitSince(before)) std::abort();
  const double ms = bench::Millis(Clock::now() - t0);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* edit = qobject_cast<editor::CScriptEdit*>(w);
        edit && edit->GetDlgCtrlID() == ids::IDC_WHOLE_OUTPUT) {
      if (edit->GetTextLength() < 671088 * 50) std::abort();
      delete edit;
    }
  return ms;
}

// The newest body read from the database, iconv, a bare widget's set-text, shown and painted.
double BareWhole(Program& p, Paints& paints) {
  bench::Settle(200);
  const int before = paints.Count();
  const auto t0 = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(history::DefaultHistoryPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT body FROM bodies ORDER BY entry_id DESC LIMIT 1", -1, &s, nullptr);
  sqlite3_step(s);
  const std::string body(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  const std::string utf8 = bench::Iconv("UTF-8", "CP932", body, 2);
  auto* sci = new QsciScintilla;
  sci->setProperty("bare", true);
  sci->SendScintilla(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
  sci->setFont(p.Ws().CommandPane().font());
  sci->SendScintilla(B::SCI_SETUNDOCOLLECTION, 0UL);
  sci->SendScintilla(B::SCI_SETTEXT, 0UL, utf8.c_str());
  sci->resize(p.Ws().CommandPane().size());
  sci->show();
  if (!paints.WaitSince(before)) std::abort();
  const double ms = bench::Millis(Clock::now() - t0);
  delete sci;
  return ms;
}

void BM_WholeOutput_Frame(benchmark::State& state) {
  Program& p = TheProgram();
  MakeBigRun(p);
  Paints ours(InWholeView);
  Paints bare([](QObject* o) {
    auto* sci = qobject_cast<QsciScintilla*>(o->parent());
    return sci && sci->property("bare").toBool();
  });
  bench::Paired paired(state);
  for (auto _ : state)
    paired.Repetition([&] { return OpenWhole(p, ours); }, [&] { return BareWhole(p, bare); });
}
BENCHMARK(BM_WholeOutput_Frame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  g_folder = home.Path();
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_program) {
    g_program->watch.reset();
    g_program->app.reset();
  }
  return 0;
}
