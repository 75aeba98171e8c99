#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "codec/TextCodec.h"
#include "editor/PaneStrip.h"
#include "exec/ThreadCommand.h"
#include "shell/SettingDlg.h"
#include "support/Iconv.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::Sj;
using test::WorkspaceTest;

// A CGI.pm script that prints what the process received: its environment, its input and the
// parameters CGI.pm parsed.
const char* kCgiScript =
    "use strict; use CGI;\n"
    "binmode STDOUT;\n"
    "my @env = map { \"$_=$ENV{$_}\" } sort keys %ENV;\n"
    "print 'ENV[', join('|', @env), \"]\\n\";\n"
    "my $in = ''; if (($ENV{REQUEST_METHOD} // '') eq 'POST') {\n"
    "  binmode STDIN; read(STDIN, $in, $ENV{CONTENT_LENGTH});\n"
    "  my $q = CGI->new($in); print 'PARAMS[', join('|', map { $_ . '=' . $q->param($_) } sort $q->param), \"]\\n\";\n"
    "} else {\n"
    "  my $q = CGI->new; print 'PARAMS[', join('|', map { $_ . '=' . $q->param($_) } sort $q->param), \"]\\n\";\n"
    "}\n"
    "print \"IN[$in]\\n\";\n"
    "use Cwd; print 'CWD[', getcwd(), \"]\\n\";\n";

class WorkspaceRun : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    m_script = m_dir.Write("run.cgi", kCgiScript);
    Create(m_script);
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl");
  }
  // Selects the Run pane and waits for the run's output.
  std::string Run() {
    exec::CThreadCommand& thread = m_wnd->CommandThread();
    const uint64_t before = thread.CompletedRuns();
    m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
    EXPECT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
    return m_wnd->CommandPane().GetWholeText();
  }
  std::string m_script;
};

TEST_F(WorkspaceRun, PostPassesTheEncodedStreamOnStandardInput) {
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  EXPECT_EQ(Field(ids::IDC_SET_RUNLINE), "/usr/bin/perl \"" + m_script + "\"");
  const std::string out = Run();
  EXPECT_NE(out.find("ENV[CONTENT_LENGTH=7|CONTENT_TYPE=application/x-www-form-urlencoded|"
                     "REQUEST_METHOD=POST]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("IN[a=1&b=2]"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAMS[a=1|b=2]"), std::string::npos) << out;
  EXPECT_NE(out.find("CWD[" + m_dir.Path().string() + "]"), std::string::npos) << out;
}

TEST_F(WorkspaceRun, GetPassesTheQueryAndNoInput) {
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "POST");
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "a=1\r\nb=2");
  Run();
  m_wnd->SetFieldText(ids::IDC_SET_METHOD, "GET");
  const std::string out = Run();
  EXPECT_NE(out.find("ENV[CONTENT_TYPE=application/x-www-form-urlencoded|QUERY_STRING=a=1&b=2|"
                     "REQUEST_METHOD=GET]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("IN[]"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAMS[a=1|b=2]"), std::string::npos) << out;
}

TEST_F(WorkspaceRun, JapaneseStreamIsEncodedInTheScriptsCode) {
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, Sj("あ=1"));
  std::string out = Run();
  EXPECT_NE(out.find("QUERY_STRING=%82%A0=1"), std::string::npos) << out;
  // The same script stored in EUC-JP: the stream is converted before it is encoded.
  const std::string euc = m_dir.Write("euc.cgi", std::string(kCgiScript) + "# \xA5\xF3\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(euc)));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  out = Run();
  EXPECT_NE(out.find("QUERY_STRING=%A4%A2=1"), std::string::npos) << out;
}

// What the frame's states follow: a run's start when it is handed over and its end once its
// output is shown, and the script's changes of path or code, each signalled once.
TEST_F(WorkspaceRun, RunsAndScriptChangesAreSignalledAsTheyHappen) {
  QSignalSpy started(m_wnd.get(), &CWorkspaceWnd::RunStarted);
  QSignalSpy ended(m_wnd.get(), &CWorkspaceWnd::RunEnded);
  QSignalSpy changed(m_wnd.get(), &CWorkspaceWnd::FileChanged);
  exec::CThreadCommand& thread = m_wnd->CommandThread();
  const uint64_t before = thread.CompletedRuns();
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(ended.count(), 0);  // the end comes through the window's event loop
  ASSERT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
  EXPECT_EQ(ended.count(), 1);
  m_wnd->SetFieldText(ids::IDC_SET_RUNLINE, "");
  EXPECT_FALSE(m_wnd->RunCommand());
  EXPECT_EQ(started.count(), 1);  // nothing was started

  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(m_wnd->NewFile());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(m_wnd->OpenFile(codec::FsPath(m_dir.File("missing.cgi"))));
  EXPECT_EQ(changed.count(), 1);
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_script)));
  EXPECT_EQ(changed.count(), 2);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(WorkspaceRun, RunNeedsASavedScriptAndACommandLine) {
  ASSERT_TRUE(m_wnd->NewFile());
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "");
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  EXPECT_EQ(m_wnd->CommandPane().GetWholeText(), Sj("Msg: ファイルを保存してください。"));
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_script)));
  m_wnd->SetFieldText(ids::IDC_SET_RUNLINE, "");
  EXPECT_FALSE(m_wnd->RunCommand());
  EXPECT_EQ(m_wnd->CommandPane().GetWholeText(), Sj("Msg: コマンドラインを入力してください。"));
}

TEST_F(WorkspaceRun, HalfWidthKatakanaCrossesAnEucRunAsOneCharacter) {
  // The stream ｱ=1 reaches the process in EUC-JP; CGI.pm's parameter and the script's own
  // EUC-JP bytes come back to the Run pane in CP932.
  const std::string euc =
      m_dir.Write("kana.cgi", std::string(kCgiScript) +
                                  "# \xA5\xF3\nprint \"[\\x8E\\xB1a\\x8F\\xB0\\xA1b]\\n\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(euc)));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "\xB1=1");
  const std::string out = Run();
  EXPECT_NE(out.find("QUERY_STRING=%8E%B1=1"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAMS[\xB1=1]"), std::string::npos) << out;
  EXPECT_NE(out.find("[\xB1"
                     "a?b]"),
            std::string::npos)
      << out;
}

TEST_F(WorkspaceRun, AModifiedScriptIsSavedBeforeItRuns) {
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("print \"SAVED\\n\";\r\n");
  const std::string out = Run();
  EXPECT_NE(out.find("SAVED"), std::string::npos) << out;
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
}

TEST_F(WorkspaceRun, EditedRunLineIsUsedUntilThePathChanges) {
  m_wnd->SetFieldText(ids::IDC_SET_RUNLINE, "/bin/echo edited");
  EXPECT_EQ(Run(), "edited\r\n");
  const std::string other = m_dir.Write("other.cgi", "print 1;");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(other)));
  EXPECT_EQ(Field(ids::IDC_SET_RUNLINE), "/usr/bin/perl \"" + other + "\"");
}

// The real Run pane: output it cannot hold ends with one line, shown whole, saying how much of
// the output is not shown; output that fits is shown as it is.
TEST_F(WorkspaceRun, OutputBeyondThePaneEndsWithALineSayingHowMuchIsNotShown) {
  const std::string head = Sj("Msg: 出力が大きすぎるため、");
  const std::string tail = Sj(" バイトを表示していません。\r\n");
  struct Case {
    const char* name;
    const char* script;
    size_t bytes;  // printed
    bool cut;
  } cases[] = {
      {"10 MB of numbered lines", "printf \"%06d %s\\n\", $_, 'x' x 93 for 1..100001;\n", 10100101,
       true},
      {"exactly the capacity", "print 'a' x 32767;\n", 32767, false},
      {"one character more", "print 'a' x 32768;\n", 32768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        m_wnd->OpenFile(codec::FsPath(m_dir.Write(std::string(c.name) + ".cgi", c.script))));
    const std::string text = Run();
    const int length = m_wnd->CommandPane().GetTextLength();
    EXPECT_LE(length, 32767);
    if (!c.cut) {
      EXPECT_EQ(length, 32767);
      EXPECT_EQ(text, std::string(32767, 'a'));
      continue;
    }
    const size_t line = text.rfind("\r\n" + head);
    ASSERT_NE(line, std::string::npos);
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    const size_t from = line + 2 + head.size();
    const std::string count = text.substr(from, text.size() - tail.size() - from);
    // Both cut inside a line, so a line break leads the line; the pane gives back its line
    // breaks as CR LF where the script printed LF.
    const size_t shown =
        line - static_cast<size_t>(std::count(text.begin(), text.begin() + line, '\r'));
    EXPECT_EQ(count, std::to_string(c.bytes - shown));
    EXPECT_GT(shown, 32767u - 80u);  // cut no earlier than the line needs
  }
}

// The characters of a UTF-8 script's test, Shift-JIS holding few of them: ASCII, kana and
// kanji, é, Hangul, 𠀋 (U+2000B), an emoji and a combining mark.
const char* const kAll = "ASCII かな漢字 é 한글 𠀋 😀 e\xCC\x81";

// A UTF-8 script's run: the stream goes out as UTF-8, percent-encoded; the process's output,
// the decoded query and the script's own line, comes back to the Run pane whole.
TEST_F(WorkspaceRun, Utf8ScriptRunsWithEveryCharacterIntact) {
  const std::string script =
      "binmode STDOUT; binmode STDIN;\n"
      "my $q = $ENV{REQUEST_METHOD} eq 'POST' ? do { local $/; <STDIN> } : $ENV{QUERY_STRING};\n"
      "print \"RAW[$q]\\n\";\n"
      "$q =~ s/%([0-9A-F]{2})/chr(hex($1))/ge;\n"
      "print \"Q[$q]\\n\";\n"
      "print \"S[" +
      std::string(kAll) + "]\\n\";\n";
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write("u.cgi", script))));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  ASSERT_EQ(m_wnd->CommandPane().GetTextCode(), codec::TextCode::Utf8);
  m_wnd->SetFieldNative(ids::IDC_SET_STREAM, std::string("k=") + kAll + "\r\nn=2");
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    m_wnd->SetFieldText(ids::IDC_SET_METHOD, method);
    const std::string out = Run();
    EXPECT_NE(out.find("RAW[k=ASCII%20%E3%81%8B%E3%81%AA%E6%BC%A2%E5%AD%97%20%C3%A9%20"
                       "%ED%95%9C%EA%B8%80%20%F0%A0%80%8B%20%F0%9F%98%80%20e%CC%81&n=2]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string("Q[k=") + kAll + "&n=2]\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("S[") + kAll + "]\r\n"), std::string::npos) << out;
    EXPECT_NE(m_wnd->CommandPane().text().indexOf(QString::fromUtf8(kAll)), -1);
  }
}

// Scripts with any name run as themselves: the command line and the folder are the name's bytes.
TEST_F(WorkspaceRun, ScriptsWithAnyNameRun) {
  std::filesystem::create_directory(m_dir.Path() / "dir é");
  for (const char* name : {"café.cgi", "한글.cgi", "x\xFF.cgi"}) {
    SCOPED_TRACE(name);
    const std::string path = m_dir.Write(std::string("dir é/") + name,
                                         "use Cwd; print 'ran ', unpack('H*', $0), ' in ', "
                                         "unpack('H*', getcwd()), \"\\n\";\n");
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    auto hex = [](const std::string& s) {
      std::string out;
      char b[3];
      for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
      }
      return out;
    };
    EXPECT_EQ(Run(), "ran " + hex(path) + " in " + hex((m_dir.Path() / "dir é").string()) + "\r\n");
  }
}

TEST_F(WorkspaceRun, ANameHoldingQuotesRunsThatScriptAndNoOther) {
  m_dir.Write("x", "print 'decoy';\n");
  const std::string script = m_dir.Write("x\" \"y.cgi ", "print \"ran $0\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(script)));
  EXPECT_EQ(Field(ids::IDC_SET_RUNLINE),
            "/usr/bin/perl \"" + m_dir.File("x\\\" \\\"y.cgi ") + "\"");
  EXPECT_EQ(Run(), "ran " + script);
}

// Two lines that perl -wc names: "Global symbol ... at PATH line 2." and "... line 4.".
const char* kBroken = "use strict;\n$x = 1;\nprint \"ok\\n\";\n$y = 2;\n";

TEST_F(WorkspaceRun, TheLinesARunNamesAreMarkedUntilTheNextRunStarts) {
  m_dir.Write("Mod.pm", "package Mod;\n1;\n1 1;\n");
  const struct {
    const char* name;
    const char* script;
    const char* runLine;  // empty: the one composed from the command and the path
    std::vector<int> marked;
  } cases[] = {
      {"the path as the command line passes it", kBroken, "", {2, 4}},
      {"a name relative to the script's folder", kBroken, "/usr/bin/perl -wc ./broken.cgi", {2, 4}},
      {"a module's lines are not the script's", "use lib '.';\nuse Mod;\n", "", {2}},
      {"a clean script", "print 1;\n", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_wnd->OpenFile(
        codec::FsPath(m_dir.Write(c.script == kBroken ? "broken.cgi" : "other.cgi", c.script))));
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl -wc");
    if (*c.runLine) m_wnd->SetFieldText(ids::IDC_SET_RUNLINE, c.runLine);
    const std::string out = Run();
    EXPECT_EQ(m_wnd->EditPane().ErrorLines(), c.marked) << out;
  }
  // The marks stay until the next run starts, then that run's output decides.
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write("broken.cgi", kBroken))));
  Run();
  ASSERT_EQ(m_wnd->EditPane().ErrorLines(), (std::vector<int>{2, 4}));
  m_wnd->SelectPane(m_wnd->Pane(PANE_EDIT));
  EXPECT_EQ(m_wnd->EditPane().ErrorLines(), (std::vector<int>{2, 4}));
  m_wnd->EditPane().SetText("use strict;\r\nmy $x = 1;\r\nprint \"ok\\n\";\r\n$y = 2;\r\n");
  m_wnd->EditPane().SetModify(true);
  exec::CThreadCommand& thread = m_wnd->CommandThread();
  const uint64_t before = thread.CompletedRuns();
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  EXPECT_TRUE(m_wnd->EditPane().ErrorLines().empty());
  ASSERT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_wnd->EditPane().ErrorLines(), (std::vector<int>{4}));
}

// The interpreter names the script with the file system's bytes; the Run pane shows them as it
// shows all output, for a Shift-JIS and an EUC-JP script alike.
TEST_F(WorkspaceRun, AScriptInAJapaneseFolderHasItsLinesMarked) {
  const std::filesystem::path folder = m_dir.Path() / "掲示板";
  std::filesystem::create_directory(folder);
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl -wc");
  const struct {
    const char* name;
    const char* comment;
    codec::CharSet code;
  } cases[] = {
      {"表示.cgi", "# \x95\\\x8E\xA6\n", codec::CharSet::Sjis},
      {"euc.cgi", "# \xA5\xF3\xA5\xC8\n", codec::CharSet::Euc},
      {"表示", "# \x95\\\x8E\xA6\n", codec::CharSet::Sjis},  // ends in a Japanese character
      {"エラー", "# \xA5\xF3\xA5\xC8\n", codec::CharSet::Euc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.name).string();
    std::ofstream(path, std::ios::binary) << c.comment << kBroken;
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    ASSERT_EQ(m_wnd->FileCharSet(), c.code);
    const std::string out = Run();
    EXPECT_EQ(m_wnd->EditPane().ErrorLines(), (std::vector<int>{3, 5})) << out;
  }
}

// A double-click on a message line of the Run pane, as a mouse gives it (press, release, a
// second press that Qt makes the double-click, release), on the real panes.
class RunPaneClicks : public WorkspaceRun {
 protected:
  void SetUp() override {
    WorkspaceRun::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write("broken.cgi", kBroken))));
    m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "/usr/bin/perl -wc");
    m_out = Run();
    // The Edit and Run panes together, so that a jump leaves the Run pane shown.
    if (m_wnd->Settings().SplitCommand == 0) m_wnd->ToggleSplit();
    m_wnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_wnd.get()));
  }
  // Double-clicks the character at `offset` of the first place `text` is found in the Run pane
  // (its output is ASCII: a position is a byte), scrolled into view, with the Edit pane's
  // selection at the top.
  void DoubleClick(const std::string& text, int offset) {
    using B = QsciScintillaBase;
    // A user's double-clicks come apart in time: the widget counts clicks by the clock, and
    // would take this one's first press for the third click of the one before.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
    editor::CScriptEdit& run = m_wnd->CommandPane();
    int s = 0, e = 0;
    ASSERT_TRUE(run.FindText(0, -1, text, s, e)) << text;
    m_wnd->EditPane().SetSel(0, 0);
    run.SetSel(s + offset, s + offset);  // brings it into view
    const unsigned long pos = static_cast<unsigned long>(s + offset);
    const QPoint at(static_cast<int>(run.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, pos)) + 2,
                    static_cast<int>(run.SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, pos)) +
                        static_cast<int>(run.SendScintilla(B::SCI_TEXTHEIGHT, 0UL)) / 2);
    QTest::mouseDClick(m_wnd->windowHandle(), Qt::LeftButton, {},
                       run.viewport()->mapTo(m_wnd.get(), at));
  }
  // The Edit pane's line (1-based) that is selected whole, 0 for none.
  int SelectedLine() {
    editor::CScriptEdit& edit = m_wnd->EditPane();
    int s = 0, e = 0, ls = 0, le = 0;
    edit.GetSel(s, e);
    const int line = edit.LineFromChar(s);
    return edit.GetLineSelection(line, ls, le) && s == ls && e == le && e > s ? line + 1 : 0;
  }
  std::string m_out;
};

TEST_F(RunPaneClicks, AnywhereOnAMessageLineGoesToTheLineItNames) {
  ASSERT_NE(m_out.find("\"$y\""), std::string::npos) << m_out;
  const struct {
    const char* name;
    std::string text;
    int offset;
    int line;  // 0: no jump
  } cases[] = {
      {"a word of the message naming line 4", "symbol \"$y\"", 2, 4},
      {"the first word of the message naming line 2", "Global symbol \"$x\"", 1, 2},
      {"the path in it", "/broken.cgi line 4", 3, 4},
      {"the number, as before", "line 4.", 5, 4},
      {"a line naming no line", " had compilation", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoubleClick(c.text, c.offset);
    EXPECT_EQ(SelectedLine(), c.line) << "[" << m_wnd->CommandPane().GetSelText() << "] focus "
                                      << m_wnd->CommandPane().hasFocus();
    EXPECT_EQ(m_wnd->CurrentPaneIndex(), PANE_COMMAND);
    if (c.line) {
      EXPECT_TRUE(m_wnd->EditPane().hasFocus());
    }
  }
  // The setting turns both off.
  m_wnd->Settings().DbClickEditGoLine = 0;
  DoubleClick("symbol \"$y\"", 2);
  EXPECT_EQ(SelectedLine(), 0);
  DoubleClick("line 4.", 5);
  EXPECT_EQ(SelectedLine(), 0);
}

// The real Run pane shows what the script prints while it still runs; at the end the run's own
// text, and the strip says how it ended.
TEST_F(WorkspaceRun, OutputShowsWhileTheScriptSleepsAndTheStripAtItsEnd) {
  const std::string go = m_dir.File("go");
  // The script waits at most a minute, and is let go on every way out of the test, so that a
  // failed wait leaves no process behind.
  struct LetGo {
    std::string path;
    ~LetGo() { std::ofstream(path).close(); }
  } letGo{go};
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write(
      "slow.cgi", "$| = 1; print \"first\\n\"; for (1..1200) { last if -e '" + go +
                      "'; select undef, undef, undef, 0.05 } print \"second\\n\"; exit 3;\n"))));
  exec::CThreadCommand& thread = m_wnd->CommandThread();
  const uint64_t before = thread.CompletedRuns();
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  ASSERT_TRUE(Pump([&] { return m_wnd->CommandPane().GetWholeText() == "first\r\n"; }));
  EXPECT_EQ(thread.CompletedRuns(), before);  // still sleeping
  std::ofstream(go).close();
  ASSERT_TRUE(Pump([&] { return thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_wnd->CommandPane().GetWholeText(), "first\r\nsecond\r\n");
  editor::CPaneStrip* strip = m_wnd->CommandPane().Strip();
  ASSERT_TRUE(Pump([&] { return strip->HasReport() && !strip->IsStale(); }));
  EXPECT_EQ(strip->Report().kind, editor::StripReport::Kind::Exited);
  EXPECT_EQ(strip->Report().nCode, 3);
  EXPECT_TRUE(strip->isVisible());
}

// Leaving the extra variables with refused lines names them in Japanese whatever the script's
// code: the message's own texts as written, each line as the script's code holds it (what a
// run of that script gets), each with why, the line without '=' included.
TEST_F(WorkspaceRun, TheRefusedLinesMessageReadsInJapaneseForEveryScriptsCode) {
  struct Case {
    const char* name;
    std::string script;
    codec::CharSet code;
    const char* beyondCp932;  // how the line with a character CP932 lacks is shown
  } cases[] = {
      {"ascii.cgi", "print 1;\n", codec::CharSet::Ascii, "X?=1"},
      {"utf8.cgi", "# 日本語のスクリプト\n", codec::CharSet::Utf8, "X😀=1"},
      {"sjis.cgi", Sj("# 日本語のスクリプト\n"), codec::CharSet::Sjis, "X?=1"},
      {"euc.cgi", test::Euc("# 日本語のスクリプト\n"), codec::CharSet::Euc, "X?=1"},
  };
  const std::string badName =
      "\r\n　名前に使えるのは英字、数字、_ だけで、数字では始められません。";
  auto* pane = dynamic_cast<shell::CSettingDlg*>(&m_wnd->SettingPane());
  ASSERT_NE(pane, nullptr);
  QWidget* field = pane->Control(ids::IDC_SET_EXTRAENV);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write(c.name, c.script))));
    ASSERT_EQ(m_wnd->FileCharSet(), c.code);
    m_wnd->SetFieldNative(ids::IDC_SET_EXTRAENV,
                          "A=1\r\nNO EQUALS\r\n1BAD=x\r\n名前=値\r\nX😀=1\r\nHTTP_HOST=h");
    m_wnd->SelectPane(m_wnd->Pane(PANE_SETTING));
    QApplication::setActiveWindow(m_wnd.get());
    field->setFocus(Qt::OtherFocusReason);
    test::Prompts().Clear();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(Pump([] { return !test::Prompts().Messages().empty(); }));
    const std::vector<test::ShownMessage> shown = test::Prompts().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text,
        "追加の環境変数に使えない行があります。これらの行は実行にもリクエストにも使われません。\r\n"
        "\r\n2 行目「NO EQUALS」\r\n　「名前=値」の形ではありません (= がありません)。"
        "\r\n3 行目「1BAD=x」" +
            badName + "\r\n4 行目「名前=値」" + badName + "\r\n5 行目「" + c.beyondCp932 + "」" +
            badName +
            "\r\n\r\n次の行はリクエストヘッダーとしては送られません。実行の環境変数には使われます。\r\n"
            "\r\n6 行目「HTTP_HOST=h」\r\n　リクエストの長さや接続を決めるヘッダー (Host、"
            "Content-Length、Transfer-Encoding、Connection、Upgrade、TE、Trailer、Expect、"
            "Keep-Alive、Proxy- で始まるもの) は送れません。");
    EXPECT_EQ(shown[0].caption, "Morvane");
  }
}

}  // namespace
