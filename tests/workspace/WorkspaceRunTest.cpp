#include <algorithm>
#include <fstream>

#include "editor/PaneStrip.h"

#include "exec/ThreadCommand.h"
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
  ASSERT_TRUE(m_wnd->OpenFile(euc));
  ASSERT_EQ(m_wnd->FileCharSet(), ids::CHARSET_EUC);
  out = Run();
  EXPECT_NE(out.find("QUERY_STRING=%A4%A2=1"), std::string::npos) << out;
}

TEST_F(WorkspaceRun, RunNeedsASavedScriptAndACommandLine) {
  ASSERT_TRUE(m_wnd->NewFile());
  m_wnd->SetFieldText(ids::IDC_SET_COMMAND, "");
  m_wnd->SelectPane(m_wnd->Pane(PANE_COMMAND));
  EXPECT_EQ(m_wnd->CommandPane().GetWholeText(), Sj("Msg: ファイルを保存してください。"));
  ASSERT_TRUE(m_wnd->OpenFile(m_script));
  m_wnd->SetFieldText(ids::IDC_SET_RUNLINE, "");
  EXPECT_FALSE(m_wnd->RunCommand());
  EXPECT_EQ(m_wnd->CommandPane().GetWholeText(), Sj("Msg: コマンドラインを入力してください。"));
}

TEST_F(WorkspaceRun, HalfWidthKatakanaCrossesAnEucRunAsOneCharacter) {
  // The stream ｱ=1 reaches the process in EUC-JP; CGI.pm's parameter and the script's own
  // EUC-JP bytes come back to the Run pane in CP932.
  const std::string euc = m_dir.Write(
      "kana.cgi", std::string(kCgiScript) + "# \xA5\xF3\nprint \"[\\x8E\\xB1a\\x8F\\xB0\\xA1b]\\n\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(euc));
  ASSERT_EQ(m_wnd->FileCharSet(), ids::CHARSET_EUC);
  m_wnd->SetFieldText(ids::IDC_SET_STREAM, "\xB1=1");
  const std::string out = Run();
  EXPECT_NE(out.find("QUERY_STRING=%8E%B1=1"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAMS[\xB1=1]"), std::string::npos) << out;
  EXPECT_NE(out.find("[\xB1" "a?b]"), std::string::npos) << out;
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
  ASSERT_TRUE(m_wnd->OpenFile(other));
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
      {"10 MB of numbered lines", "printf \"%06d %s\\n\", $_, 'x' x 93 for 1..100001;\n", 10100101, true},
      {"exactly the capacity", "print 'a' x 32767;\n", 32767, false},
      {"one character more", "print 'a' x 32768;\n", 32768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_wnd->OpenFile(m_dir.Write(std::string(c.name) + ".cgi", c.script)));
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
    const size_t shown = line - static_cast<size_t>(std::count(text.begin(), text.begin() + line, '\r'));
    EXPECT_EQ(count, std::to_string(c.bytes - shown));
    EXPECT_GT(shown, 32767u - 80u);  // cut no earlier than the line needs
  }
}

TEST_F(WorkspaceRun, ANameHoldingQuotesRunsThatScriptAndNoOther) {
  m_dir.Write("x", "print 'decoy';\n");
  const std::string script = m_dir.Write("x\" \"y.cgi ", "print \"ran $0\";\n");
  ASSERT_TRUE(m_wnd->OpenFile(script));
  EXPECT_EQ(Field(ids::IDC_SET_RUNLINE), "/usr/bin/perl \"" + m_dir.File("x\\\" \\\"y.cgi ") + "\"");
  EXPECT_EQ(Run(), "ran " + script);
}

// The real Run pane shows what the script prints while it still runs; at the end the run's own
// text, and the strip says how it ended.
TEST_F(WorkspaceRun, OutputShowsWhileTheScriptSleepsAndTheStripAtItsEnd) {
  const std::string go = m_dir.File("go");
  ASSERT_TRUE(m_wnd->OpenFile(m_dir.Write(
      "slow.cgi", "$| = 1; print \"first\\n\"; select undef, undef, undef, 0.05 until -e '" + go +
                      "'; print \"second\\n\"; exit 3;\n")));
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

}  // namespace
