// The text panes of the real main frame (offscreen), each measurement beside its reference in
// the same run, five repetitions each, every time taken up to the frame painted with the result:
//
// - opening a 50 MB EUC-JP script, against read + iconv (EUC-JP to UTF-8) + a bare
//   QsciScintilla's set-text and paint (as it comes, and with its notifications and undo off,
//   the fastest plain way), and against the first build's path, which a bare QPlainTextEdit
//   stands for (read + iconv to UTF-16 + setPlainText + paint);
// - the memory the open script adds (resident and proportional set size with it open minus with
//   an empty script, and the peak resident size while it opens), each repetition in a fresh
//   process, against the same bare widgets;
// - replace-all over 1, 10 and 100 MB, against a plain memchr-based scan-and-copy of the same
//   bytes (and, to show where the time goes, a bare QsciScintilla taking that copy in), and over
//   50 MB of a Perl script coloured to its end, against the same text in a plain pane, both to
//   the paint that shows the result;
// - a keypress near the end of the 50 MB script, against a bare QsciScintilla, with and without
//   the queries a platform input method makes after a composition step.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchIconv.h"
#include "SjisScript.h"
#include "codec/TextCodec.h"
#include "platform/Prompts.h"
#include "res/Ids.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"

extern char** environ;

namespace {

using B = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

constexpr size_t kMegabyte = 1024 * 1024;
constexpr int kPaintTimeoutMs = 60000;

// A user who confirms replace-all and drops unsaved changes.
class Answers : public platform::IPrompts {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned type) override {
    if ((type & 0xF) == platform::MB_YESNO) return platform::IDYES;
    if ((type & 0xF) == platform::MB_YESNOCANCEL) return platform::IDNO;
    return platform::IDOK;
  }
  bool FileDialog(platform::FileDialogRequest&) override { return false; }
  bool PathDialog(platform::PathDialogRequest&) override { return false; }
};

// Counts the paint events of one widget.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  ~PaintWatch() override { m_widget->removeEventFilter(this); }
  int Count() const { return m_nPaints; }

  // Processes events until the widget has painted since `before`, then lets the frame finish.
  bool WaitSince(int before) {
    QElapsedTimer t;
    t.start();
    while (m_nPaints == before) {
      if (t.elapsed() > kPaintTimeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    return true;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++m_nPaints;
    return false;
  }

 private:
  QWidget* m_widget;
  int m_nPaints = 0;
};

// Lets queued work and painting run for `ms`.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// 50 MB of EUC-JP Perl lines mixing code and Japanese text ("ン" makes the detection decide).
const std::string& EucScript() {
  static const std::string text = [] {
    const std::string line =
        "print \"\xA5\xF3\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF\";  # sample\n";
    std::string t;
    t.reserve(50 * kMegabyte + line.size());
    while (t.size() < 50 * kMegabyte) t += line;
    return t;
  }();
  return text;
}

std::string g_folder;

const std::string& EucPath() {
  static const std::string path = [] {
    std::string p = g_folder + "/big.cgi";
    std::ofstream(p, std::ios::binary) << EucScript();
    return p;
  }();
  return path;
}

// The whole file, as a plain read gives it.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) std::abort();
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) std::abort();
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return bytes;
}

std::unique_ptr<shell::CCgiApp> g_app;

shell::CMainFrame& Frame() { return *g_app->MainFrame(); }
workspace::CWorkspaceWnd& Workspace() { return Frame().Workspace(); }

void StartFrame() {
  g_app = std::make_unique<shell::CCgiApp>();
  if (!g_app->InitInstance("")) std::abort();
  Frame().resize(1024, 768);
  Settle(300);
}

void Activate(QWidget* window) {
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) std::abort();
}

// The accessible of a bare widget marked lean: a plain one, not QScintilla's.
QAccessibleInterface* LeanAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || !object->property("lean").toBool()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::EditableText);
}

// A bare QsciScintilla window of the Edit pane's size and font, in UTF-8. `quiet`: it sends no
// modification notifications, the fastest plain way to fill it; `lean`: and QScintilla's
// accessibility support has no accessible of it to keep up to date.
std::unique_ptr<QsciScintilla> BareScintilla(bool quiet, bool lean = false) {
  auto sci = std::make_unique<QsciScintilla>();
  sci->setProperty("lean", lean);
  sci->SendScintilla(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
  sci->setFont(Workspace().EditPane().font());
  if (quiet) sci->SendScintilla(B::SCI_SETMODEVENTMASK, 0UL);
  sci->resize(Workspace().EditPane().size());
  sci->show();
  return sci;
}

std::unique_ptr<QPlainTextEdit> BarePlainText() {
  auto edit = std::make_unique<QPlainTextEdit>();
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setFont(Workspace().EditPane().font());
  edit->resize(Workspace().EditPane().size());
  edit->show();
  return edit;
}

// Read + iconv + set-text of a bare QsciScintilla, undo kept out of it when `quiet`.
void FillScintilla(QsciScintilla& sci, const std::string& path, bool quiet) {
  std::string utf8 = bench::Iconv("UTF-8", "EUC-JP", ReadFile(path), 2);
  if (quiet) sci.SendScintilla(B::SCI_SETUNDOCOLLECTION, 0UL);
  sci.SendScintilla(B::SCI_SETTEXT, 0UL, utf8.c_str());
  if (quiet) {
    sci.SendScintilla(B::SCI_SETUNDOCOLLECTION, 1UL);
    sci.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
  }
}

void FillPlainText(QPlainTextEdit& edit, const std::string& path) {
  const std::string utf16 = bench::Iconv("UTF-16LE", "EUC-JP", ReadFile(path), 2);
  edit.setPlainText(QString(reinterpret_cast<const QChar*>(utf16.data()),
                            static_cast<qsizetype>(utf16.size() / 2)));
}

// ---- Opening

void BM_Open_Frame(benchmark::State& state) {
  EucPath();  // written before anything is timed
  workspace::CWorkspaceWnd& ws = Workspace();
  PaintWatch watch(ws.EditPane().viewport());
  for (auto _ : state) {
    ws.NewFile();
    Settle(300);
    const int before = watch.Count();
    const auto start = Clock::now();
    if (!ws.OpenFile(codec::FsPath(EucPath())) || !watch.WaitSince(before)) {
      state.SkipWithError("not opened or not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
  state.counters["chars"] = ws.EditPane().GetTextLength();
  ws.NewFile();
}

void BM_Open_Reference_BareScintilla(benchmark::State& state) {
  EucPath();
  const bool quiet = state.range(0) != 0;
  auto sci = BareScintilla(quiet);
  PaintWatch watch(sci->viewport());
  for (auto _ : state) {
    sci->SendScintilla(B::SCI_CLEARALL);
    sci->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    Settle(300);
    const int before = watch.Count();
    const auto start = Clock::now();
    FillScintilla(*sci, EucPath(), quiet);
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
}

void BM_Open_Reference_PlainTextEdit(benchmark::State& state) {
  EucPath();
  auto edit = BarePlainText();
  PaintWatch watch(edit->viewport());
  for (auto _ : state) {
    edit->clear();
    Settle(300);
    const int before = watch.Count();
    const auto start = Clock::now();
    FillPlainText(*edit, EucPath());
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
}

// ---- Memory, each repetition in a process of its own

struct Memory {
  long rss = 0;  // KiB
  long pss = 0;
  long peak = 0;  // VmHWM: the highest RSS since the last reset
};

// Starts the peak over from the present RSS.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

Memory MeasureSelf() {
  Memory m;
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmRSS:") status >> m.rss;
    if (key == "VmHWM:") status >> m.peak;
    std::string rest;
    std::getline(status, rest);
  }
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string key; rollup >> key;) {
    if (key == "Pss:") {
      rollup >> m.pss;
      break;
    }
    std::string rest;
    std::getline(rollup, rest);
  }
  return m;
}

// The child: the empty state, then the open script, each after the event loop has settled.
int MemoryChild(const std::string& kind, const std::string& path) {
  Memory empty;
  Memory open;
  if (kind == "frame") {
    StartFrame();
    PaintWatch watch(Workspace().EditPane().viewport());
    Settle(1000);
    empty = MeasureSelf();
    ResetPeak();
    const int before = watch.Count();
    if (!Workspace().OpenFile(codec::FsPath(path)) || !watch.WaitSince(before)) return 3;
    Settle(1000);
    open = MeasureSelf();
    Workspace().CanClose();
  } else {
    StartFrame();  // for the pane's size and font, the same in every child
    Frame().hide();
    Settle(300);
    if (kind == "bare") {
      auto sci = BareScintilla(true);
      PaintWatch watch(sci->viewport());
      Settle(1000);
      empty = MeasureSelf();
      ResetPeak();
      const int before = watch.Count();
      FillScintilla(*sci, path, true);
      if (!watch.WaitSince(before)) return 3;
      Settle(1000);
      open = MeasureSelf();
    } else {
      auto edit = BarePlainText();
      PaintWatch watch(edit->viewport());
      Settle(1000);
      empty = MeasureSelf();
      ResetPeak();
      const int before = watch.Count();
      FillPlainText(*edit, path);
      if (!watch.WaitSince(before)) return 3;
      Settle(1000);
      open = MeasureSelf();
    }
  }
  std::printf("%ld %ld %ld %ld %ld\n", empty.rss, empty.pss, open.rss, open.pss, open.peak);
  std::fflush(stdout);
  g_app.reset();
  return 0;
}

// Runs the child for `kind` and reads its four numbers.
bool RunMemoryChild(const char* kind, Memory& empty, Memory& open) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string path = EucPath();
  const char* argv[] = {self.c_str(), "--memory", kind, path.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, self.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return false;
  std::istringstream in(out);
  return static_cast<bool>(in >> empty.rss >> empty.pss >> open.rss >> open.pss >> open.peak);
}

void Memory_(benchmark::State& state, const char* kind) {
  Memory empty, open;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunMemoryChild(kind, empty, open)) {
      state.SkipWithError("the measuring process failed");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
  const double file = static_cast<double>(EucScript().size()) / kMegabyte;
  state.counters["file_MiB"] = file;
  state.counters["rss_added_MiB"] = (open.rss - empty.rss) / 1024.0;
  state.counters["pss_added_MiB"] = (open.pss - empty.pss) / 1024.0;
  // The open's transient peak over the empty state: what the machine must have free for it.
  state.counters["peak_added_MiB"] = (open.peak - empty.rss) / 1024.0;
  state.counters["rss_empty_MiB"] = empty.rss / 1024.0;
  state.counters["pss_empty_MiB"] = empty.pss / 1024.0;
}

void BM_Memory_Frame(benchmark::State& state) { Memory_(state, "frame"); }
void BM_Memory_Reference_BareScintilla(benchmark::State& state) { Memory_(state, "bare"); }
void BM_Memory_Reference_PlainTextEdit(benchmark::State& state) { Memory_(state, "plain"); }

// ---- Replace-all

// The Edit pane of the frame holding a script of `megabytes`, caret at the top.
const std::string& LoadReplaceScript(size_t megabytes) {
  static std::string text;
  static size_t loadedSize = 0;
  if (loadedSize != megabytes) {
    text = bench::SjisScript(megabytes * kMegabyte);
    loadedSize = megabytes;
  }
  editor::CScriptEdit& pane = Workspace().EditPane();
  pane.SetTextBytes(text.data(), static_cast<int>(text.size()));
  pane.SetSel(0, 0);
  return text;
}

// The widget's own bytes of that script.
std::string WidgetBytes(size_t megabytes) {
  LoadReplaceScript(megabytes);
  editor::CScriptEdit& pane = Workspace().EditPane();
  const long length = pane.SendScintilla(B::SCI_GETLENGTH);
  const char* p = reinterpret_cast<const char*>(pane.SendScintilla(B::SCI_GETCHARACTERPOINTER));
  return std::string(p, static_cast<size_t>(length));
}

void BM_ReplaceAll_Frame(benchmark::State& state) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  shell::CMainFrame& frame = Frame();
  workspace::CWorkspaceWnd& ws = Workspace();
  ws.NewFile();
  Activate(&frame);
  frame.SearchBar().SearchField()->setText(QStringLiteral("param"));
  frame.SearchBar().ReplaceField()->setText(QStringLiteral("PARAMETER"));
  PaintWatch watch(ws.EditPane().viewport());
  for (auto _ : state) {
    LoadReplaceScript(megabytes);
    Settle(300);
    const int before = watch.Count();
    const auto start = Clock::now();
    frame.OnCommand(ids::IDC_REPLACE_ALL);
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
  state.counters["bytes_after"] =
      static_cast<double>(ws.EditPane().SendScintilla(B::SCI_GETLENGTH));
  ws.NewFile();
}

// The Edit pane coloured as Perl (or plain) before its text is loaded, as an open sets it.
void UsePerl(bool perl) { Workspace().EditPane().SetScriptSyntax(perl ? "replace.cgi" : "", ""); }

// Lets idle styling colour the pane's whole text, as it is by the time a user replaces.
void StyleToEnd(QsciScintillaBase& pane) {
  QElapsedTimer t;
  t.start();
  while (pane.SendScintilla(B::SCI_GETENDSTYLED) < pane.SendScintilla(B::SCI_GETLENGTH) &&
         t.elapsed() < kPaintTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The style bytes of the lines on screen.
std::string ShownStyles(QsciScintillaBase& pane) {
  const long top = pane.SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
  const long from = pane.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(top));
  const long to =
      std::min(pane.SendScintilla(B::SCI_GETLENGTH),
               pane.SendScintilla(
                   B::SCI_GETLINEENDPOSITION,
                   static_cast<unsigned long>(top + pane.SendScintilla(B::SCI_LINESONSCREEN))));
  std::string styles;
  for (long at = from; at < to; ++at)
    styles +=
        static_cast<char>(pane.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
  return styles;
}

// Whether the lines on screen are coloured: each line of the sample has code, strings or a
// comment, so a line of nothing but the default style has not been coloured yet.
bool ShownColoured(QsciScintillaBase& pane) {
  const long top = pane.SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
  const long lines = std::min(pane.SendScintilla(B::SCI_LINESONSCREEN),
                              pane.SendScintilla(B::SCI_GETLINECOUNT) - 1 - top);
  for (long line = top; line < top + lines; ++line) {
    const auto l = static_cast<unsigned long>(line);
    const long from = pane.SendScintilla(B::SCI_POSITIONFROMLINE, l);
    const long to = pane.SendScintilla(B::SCI_GETLINEENDPOSITION, l);
    bool coloured = from == to;
    for (long at = from; at < to && !coloured; ++at)
      coloured = pane.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(at)) != 0;
    if (!coloured) return false;
  }
  return true;
}

// Runs Qt's event loop from a replace-all until the pane paints what it shows coloured (or
// plain, for a plain pane), as the run and request benchmarks wait: the loop returns once that
// paint is done, so work queued behind it is not counted.
class ShownPaint : public QObject {
 public:
  ShownPaint(QsciScintillaBase& pane, bool coloured) : m_pane(pane), m_bColoured(coloured) {
    m_pane.viewport()->installEventFilter(this);
  }
  ~ShownPaint() override { m_pane.viewport()->removeEventFilter(this); }

  // Issues `command` and waits (false after the time limit).
  template <typename Command>
  bool Wait(Command command) {
    m_bDone = false;
    m_bArmed = true;
    command();
    if (!m_bDone) {
      QEventLoop loop;
      m_pLoop = &loop;
      QTimer::singleShot(kPaintTimeoutMs, &loop, &QEventLoop::quit);
      loop.exec();
      m_pLoop = nullptr;
    }
    m_bArmed = false;
    return m_bDone;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The styles are what this paint, which runs after the filter, draws.
    if (event->type() != QEvent::Paint || !m_bArmed || m_bDone) return false;
    if (m_bColoured && !ShownColoured(m_pane)) return false;
    m_bDone = true;
    if (m_pLoop) m_pLoop->quit();
    return false;
  }

 private:
  QsciScintillaBase& m_pane;
  bool m_bColoured;
  bool m_bArmed = false;
  bool m_bDone = false;
  QEventLoop* m_pLoop = nullptr;
};

// Replace-all over 50 MB of a Perl script in the Edit pane coloured to its end, to the paint
// that shows the result coloured; argument 2 is 0 for the same text in a plain pane.
void BM_ReplaceAll_Coloured(benchmark::State& state) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const bool perl = state.range(1) != 0;
  shell::CMainFrame& frame = Frame();
  workspace::CWorkspaceWnd& ws = Workspace();
  ws.NewFile();
  Activate(&frame);
  frame.SearchBar().SearchField()->setText(QStringLiteral("param"));
  frame.SearchBar().ReplaceField()->setText(QStringLiteral("PARAMETER"));
  editor::CScriptEdit& pane = ws.EditPane();
  ShownPaint shown(pane, perl);
  for (auto _ : state) {
    pane.SetTextBytes("", 0);
    UsePerl(perl);
    LoadReplaceScript(megabytes);
    StyleToEnd(pane);
    Settle(300);
    const auto start = Clock::now();
    if (!shown.Wait([&] { frame.OnCommand(ids::IDC_REPLACE_ALL); })) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
    if (!perl) continue;
    // Untimed: how much of what was painted the colouring of the whole text changed after.
    const std::string painted = ShownStyles(pane);
    Settle(100);  // the colouring from the top starts once the screen is painted
    StyleToEnd(pane);
    const std::string exact = ShownStyles(pane);
    size_t changed = painted.size() != exact.size() ? painted.size() : 0;
    for (size_t i = 0; i < painted.size() && i < exact.size(); ++i)
      changed += painted[i] != exact[i];
    state.counters["shown_bytes"] = static_cast<double>(painted.size());
    state.counters["shown_recoloured_bytes"] = static_cast<double>(changed);
  }
  state.counters["bytes_after"] = static_cast<double>(pane.SendScintilla(B::SCI_GETLENGTH));
  pane.SetTextBytes("", 0);
  UsePerl(false);
  ws.NewFile();
}

// Every "param" replaced in a copy: memchr finds each candidate's first byte.
size_t ScanAndCopy(const std::string& text, std::string& out) {
  static constexpr std::string_view kFrom = "param";
  static constexpr std::string_view kTo = "PARAMETER";
  out.clear();
  out.reserve(text.size() + text.size() / 16);
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* copied = p;
  size_t n = 0;
  while (const void* hit = std::memchr(p, kFrom[0], static_cast<size_t>(end - p))) {
    const char* at = static_cast<const char*>(hit);
    if (static_cast<size_t>(end - at) >= kFrom.size() &&
        std::memcmp(at, kFrom.data(), kFrom.size()) == 0) {
      out.append(copied, static_cast<size_t>(at - copied));
      out.append(kTo);
      p = copied = at + kFrom.size();
      ++n;
    } else {
      p = at + 1;
    }
  }
  out.append(copied, static_cast<size_t>(end - copied));
  return n;
}

void BM_ReplaceAll_Reference_MemchrCopy(benchmark::State& state) {
  const std::string text = WidgetBytes(static_cast<size_t>(state.range(0)));
  Workspace().NewFile();
  std::string out;
  size_t n = 0;
  for (auto _ : state) {
    std::string().swap(out);
    const auto start = Clock::now();
    n = ScanAndCopy(text, out);
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(Seconds(start));
  }
  state.counters["matches"] = static_cast<double>(n);
  state.counters["bytes_after"] = static_cast<double>(out.size());
}

// Not a goal's reference: what a bare QsciScintilla costs to take the new text in as one
// whole-range replacement and paint it.
void BM_ReplaceAll_Reference_BareScintillaTakesCopy(benchmark::State& state) {
  const std::string text = WidgetBytes(static_cast<size_t>(state.range(0)));
  Workspace().NewFile();
  auto sci = BareScintilla(true);
  PaintWatch watch(sci->viewport());
  std::string out;
  for (auto _ : state) {
    sci->SendScintilla(B::SCI_SETUNDOCOLLECTION, 0UL);
    sci->SendScintilla(B::SCI_SETTEXT, 0UL, text.c_str());
    sci->SendScintilla(B::SCI_SETUNDOCOLLECTION, 1UL);
    sci->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    sci->SendScintilla(B::SCI_GOTOPOS, 0UL);
    Settle(300);
    const int before = watch.Count();
    const auto start = Clock::now();
    ScanAndCopy(text, out);
    sci->SendScintilla(B::SCI_BEGINUNDOACTION);
    sci->SendScintilla(B::SCI_SETTARGETRANGE, 0UL, static_cast<long>(text.size()));
    sci->SendScintilla(B::SCI_REPLACETARGET, out.size(), out.data());
    sci->SendScintilla(B::SCI_ENDUNDOACTION);
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
}

// ---- Keypress

// The caret at the start of the third line from the end.
long NearTheEnd(QsciScintillaBase& sci) {
  const long lines = sci.SendScintilla(B::SCI_GETLINECOUNT);
  return sci.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 3));
}

// One key (press and release through the window, as the window system delivers it) or one
// composition step of an input method (its event, then the queries a platform input context
// makes after it), to the painted frame. Google Benchmark calls this once per repetition; the
// script stays open between them and one key typed before any is timed.
void Type(benchmark::State& state, QsciScintillaBase& pane, bool inputMethod) {
  QWidget* window = pane.window();
  QWidget* viewport = pane.viewport();
  static const QString kReading = QString::fromUtf8("にほんご");
  PaintWatch watch(viewport);
  QTest::keyClick(window->windowHandle(), 'x');
  Settle(300);
  for (auto _ : state) {
    const int before = watch.Count();
    const auto start = Clock::now();
    if (inputMethod) {
      QWidget* focus = &pane;
      QInputMethodEvent compose(kReading, {});
      QApplication::sendEvent(focus, &compose);
      QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImSurroundingText |
                                   Qt::ImCursorPosition | Qt::ImAnchorPosition);
      QApplication::sendEvent(focus, &query);
      benchmark::DoNotOptimize(query.value(Qt::ImSurroundingText));
    } else {
      QTest::keyClick(window->windowHandle(), 'x');
    }
    if (!watch.WaitSince(before)) {
      state.SkipWithError("not painted");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
  if (inputMethod) {
    QInputMethodEvent commit;
    commit.setCommitString(kReading);
    QApplication::sendEvent(&pane, &commit);
  }
}

// The bare widgets typed into, kept from one repetition to the next.
std::unique_ptr<QsciScintilla> g_typing[3];

// The Edit pane holding the 50 MB script, coloured to its end, the caret near the end.
editor::CScriptEdit& OpenForTyping() {
  workspace::CWorkspaceWnd& ws = Workspace();
  editor::CScriptEdit& pane = ws.EditPane();
  if (ws.PathName().Bytes() != EucPath()) {
    if (!ws.OpenFile(codec::FsPath(EucPath()))) std::abort();
    pane.SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(NearTheEnd(pane)));
    // What the user sees at the end is coloured as the colouring reaches it, while idle.
    QElapsedTimer t;
    t.start();
    while (pane.SendScintilla(B::SCI_GETENDSTYLED) < pane.SendScintilla(B::SCI_GETLENGTH) &&
           t.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  Activate(&Frame());
  pane.SetFocus();
  return pane;
}

void BM_Keypress_Frame(benchmark::State& state) {
  editor::CScriptEdit& pane = OpenForTyping();
  Type(state, pane, state.range(0) != 0);
  state.counters["modified"] = pane.GetModify() ? 1 : 0;
}

// Arguments: 0 the widget as it comes, 1 without modification notifications, 2 also without
// QScintilla's accessible (as the panes are while no accessibility client is active); then
// whether an input method's composition step is typed.
void BM_Keypress_Reference_BareScintilla(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::unique_ptr<QsciScintilla>& sci = g_typing[kind];
  if (!sci) {
    sci = BareScintilla(kind != 0, kind == 2);
    FillScintilla(*sci, EucPath(), kind != 0);
    sci->SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(NearTheEnd(*sci)));
  }
  sci->show();
  Activate(sci.get());
  sci->setFocus();
  Type(state, *sci, state.range(1) != 0);
  sci->hide();
}

constexpr int kReps = 5;

#define MORVANE_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kReps)

MORVANE_BENCH(BM_Open_Frame);
MORVANE_BENCH(BM_Open_Reference_BareScintilla)->Arg(1)->Arg(0);
MORVANE_BENCH(BM_Open_Reference_PlainTextEdit);
MORVANE_BENCH(BM_Memory_Frame);
MORVANE_BENCH(BM_Memory_Reference_BareScintilla);
MORVANE_BENCH(BM_Memory_Reference_PlainTextEdit);
MORVANE_BENCH(BM_ReplaceAll_Frame)->Arg(1)->Arg(10)->Arg(100);
MORVANE_BENCH(BM_ReplaceAll_Coloured)->Args({50, 1})->Args({50, 0});
MORVANE_BENCH(BM_ReplaceAll_Reference_MemchrCopy)->Arg(1)->Arg(10)->Arg(100);
MORVANE_BENCH(BM_ReplaceAll_Reference_BareScintillaTakesCopy)->Arg(1)->Arg(10)->Arg(100);
// Argument: an input method's composition step instead of a key. A keypress takes about a
// millisecond: more repetitions keep its median steady on a busy machine.
MORVANE_BENCH(BM_Keypress_Frame)->Arg(0)->Arg(1)->Repetitions(3 * kReps);
MORVANE_BENCH(BM_Keypress_Reference_BareScintilla)
    ->Args({2, 0})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Args({1, 1})
    ->Repetitions(3 * kReps);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const bool child = argc == 4 && std::string(argv[1]) == "--memory";
  std::string config;
  if (!child) {
    config = (std::filesystem::temp_directory_path() / "morvane-bench-cfg-XXXXXX").string();
    g_folder = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(config.data()) || !mkdtemp(g_folder.data())) return 2;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", config.c_str(), 1);
  }
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<Answers>());
  if (child) return MemoryChild(argv[2], argv[3]);
  StartFrame();
  QAccessible::installFactory(LeanAccessible);  // after QScintilla's: asked first
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& sci : g_typing) sci.reset();
  g_app.reset();
  std::filesystem::remove_all(g_folder);
  std::filesystem::remove_all(config);
  return 0;
}
