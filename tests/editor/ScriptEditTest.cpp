#include "editor/ScriptEdit.h"

#include <gtest/gtest.h>

#include <Qsci/qscilexerperl.h>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "editor/PaneWriter.h"
#include "platform/QtGate.h"
#include "res/Ids.h"
#include "support/ScriptedPrompts.h"

namespace {

using editor::CScriptEdit;
using test::Sj;

struct Host : editor::IScriptEditHost {
  std::vector<std::string> doubleClicks;  // the pane's selection when the click arrived
  int contextMenus = 0;
  std::vector<std::string> dropped;
  void OnPaneDoubleClick(CScriptEdit& pane) override { doubleClicks.push_back(pane.GetSelText()); }
  void OnPaneContextMenu(CScriptEdit&) override { ++contextMenus; }
  void OnPaneDropFiles(const std::vector<std::string>& paths) override { dropped = paths; }
};

// The three panes as the workspace window makes them.
struct Panes : ::testing::Test {
  QWidget window;
  Host host;
  CScriptEdit edit, run, server;
  void SetUp() override {
    ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
    ASSERT_TRUE(run.Create(ids::IDC_COMMAND, &window, &host));
    ASSERT_TRUE(server.Create(ids::IDC_SERVER, &window, &host));
  }
  void ShowOnly(CScriptEdit& pane) {
    window.resize(400, 300);
    pane.setGeometry(0, 0, 400, 300);
    pane.show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane.SetFocus();
  }
};

TEST_F(Panes, CreationGivesEachPaneItsProperties) {
  EXPECT_FALSE(edit.isReadOnly());
  EXPECT_TRUE(run.isReadOnly());
  EXPECT_TRUE(server.isReadOnly());
  EXPECT_EQ(edit.GetLimitText(), 0x10000000);
  EXPECT_EQ(run.GetLimitText(), 32767);
  EXPECT_EQ(server.GetLimitText(), 32767);
  EXPECT_TRUE(edit.acceptDrops());
  EXPECT_FALSE(run.acceptDrops());
  EXPECT_FALSE(edit.isVisible());
  EXPECT_EQ(edit.parentWidget(), &window);
  EXPECT_EQ(run.GetDlgCtrlID(), ids::IDC_COMMAND);
  EXPECT_EQ(edit.wrapMode(), QsciScintilla::WrapNone);
  EXPECT_EQ(run.wrapMode(), QsciScintilla::WrapNone);
  // Only the Edit pane numbers its lines.
  EXPECT_GT(edit.marginWidth(0), 0);
  EXPECT_EQ(run.marginWidth(0), 0);
  EXPECT_EQ(server.marginWidth(0), 0);
  EXPECT_EQ(edit.SearchFrom(), -1);
  EXPECT_EQ(edit.SearchTo(), -1);
  CScriptEdit other;
  EXPECT_FALSE(other.Create(ids::IDC_BROWSER, &window, &host));
}

TEST_F(Panes, TextOperations) {
  EXPECT_EQ(edit.SetText("first"), 5);
  EXPECT_EQ(edit.SetTextBytes("", 0), 0);
  EXPECT_EQ(edit.GetTextLength(), 0);
  edit.SetText(Sj("一行目\r\n").c_str());
  edit.SetText("");
  EXPECT_EQ(edit.GetTextLength(), 0);

  // Appends go to the end whatever is selected, and leave the caret there.
  EXPECT_EQ(run.SetText(Sj("Msg: しばらくおまちください。\r\n").c_str()), 18);
  run.SetSel(0, 3);
  EXPECT_EQ(run.AppendText("line 12\r\n"), 8);
  EXPECT_EQ(run.AppendBytes("xyz", 2), 2);
  EXPECT_EQ(run.GetWholeText(), Sj("Msg: しばらくおまちください。\r\nline 12\r\nxy"));
  int s = 0, e = 0;
  run.GetSel(s, e);
  EXPECT_EQ(s, run.GetTextLength());
  EXPECT_EQ(e, s);
}

// A text handed over whole comes in as SetTextBytes takes it: across the widget's read blocks,
// half-width kana, CR LF and the capacity's cut alike.
TEST_F(Panes, TakenTextComesInAsSetTextBytesTakesIt) {
  std::string longText;
  while (longText.size() < 300000) longText += Sj("ｶﾅ と 漢字\r\n");
  const struct {
    CScriptEdit* pane;
    std::string text;
  } cases[] = {{&edit, ""},
               {&edit, Sj("一行目\r\n二行目")},
               {&edit, longText},
               {&run, std::string(40000, 'z')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    const int set = c.pane->SetTextBytes(c.text.data(), static_cast<int>(c.text.size()));
    const std::string expected = c.pane->GetWholeText();
    c.pane->SetText("before");
    EXPECT_EQ(c.pane->TakeTextBytes(c.text), set);
    EXPECT_EQ(c.pane->GetWholeText(), expected);
  }
}

TEST_F(Panes, OutputPanesStopAtTheirCapacity) {
  const std::string full(32767, 'x');
  EXPECT_EQ(run.SetTextBytes(full.data(), static_cast<int>(full.size())), 32767);
  EXPECT_EQ(run.AppendText("more"), 0);
  EXPECT_EQ(run.GetTextLength(), 32767);

  const std::string almost(32760, 'y');
  server.SetTextBytes(almost.data(), static_cast<int>(almost.size()));
  EXPECT_EQ(server.AppendText("0123456789"), 7);
  EXPECT_EQ(server.GetWholeText(), almost + "0123456");

  const std::string big(40000, 'z');
  EXPECT_EQ(server.SetTextBytes(big.data(), static_cast<int>(big.size())), 32767);
  // The Edit pane's capacity is far beyond that.
  EXPECT_EQ(edit.SetTextBytes(big.data(), static_cast<int>(big.size())), 40000);
}

// A run's output arrives block by block and far beyond the pane's capacity: the pane fills up to
// it, and its length is what it holds (a count left behind let the pane stop short, and misled
// printing and the selection of the last line).
TEST_F(Panes, ALongRunFillsTheRunPaneAndItsLengthIsWhatItHolds) {
  // Lines of 16 bytes and 11 positions, Shift-JIS, which the widget holds in UTF-8 (more bytes
  // than positions); blocks of whole lines, as the run's reader hands them over.
  const std::string word = Sj("出力の行");
  std::string output;
  for (int i = 0; output.size() < 300000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    output += word + number + "\r\n";
  }
  for (size_t at = 0; at < output.size(); at += 4096) {
    const size_t n = std::min<size_t>(4096, output.size() - at);
    run.AppendBytes(output.data() + at, static_cast<int>(n));
  }
  // 2978 whole lines, then the word and five digits of the next.
  const std::string held = run.GetWholeText();
  EXPECT_EQ(held.size(), 2978u * 16 + 8 + 5);
  // Each block went to the end: the text is the output's start, up to its last byte.
  const size_t same = static_cast<size_t>(
      std::mismatch(held.begin(), held.end(), output.begin()).first - held.begin());
  EXPECT_EQ(same, held.size());
  EXPECT_EQ(run.GetTextLength(), 32767);
}

TEST_F(Panes, WorkerWritesThroughTheGateWhileTheWindowThreadRuns) {
  auto gate = platform::MakeQtWindowGate();
  editor::CPaneWriter writer(gate, &run);
  std::atomic<bool> done{false};
  std::vector<bool> results;
  std::thread worker([&] {
    results.push_back(writer.SetText(Sj("Msg: しばらくおまちください。\r\n")));
    for (int i = 1; i <= 50; ++i)
      results.push_back(writer.AppendText("line " + std::to_string(i) + "\r\n"));
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
  worker.join();
  EXPECT_EQ(results, std::vector<bool>(51, true));
  EXPECT_EQ(run.GetLineCount(), 52);
  EXPECT_EQ(run.GetLine(50, 127), "line 50");

  // Once the window is going, a worker's write does nothing and says so.
  gate->Close();
  bool late = true;
  std::thread after([&] { late = writer.AppendText("late"); });
  after.join();
  EXPECT_FALSE(late);
  EXPECT_EQ(run.GetLine(51, 127), "");
}

TEST_F(Panes, FontChangesKeepModifiedFlagAndSelection) {
  edit.SetText("some script text");
  for (bool modified : {false, true}) {
    edit.SetModify(modified);
    edit.SetSel(5, 11);
    edit.SetPointSize(14);
    EXPECT_EQ(edit.GetModify(), modified);
    edit.SetFaceName(Sj("ＭＳ ゴシック"));
    EXPECT_EQ(edit.GetModify(), modified);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 11);
    EXPECT_EQ(edit.GetSelText(), "script");
  }
  EXPECT_DOUBLE_EQ(edit.font().pointSizeF(), 14.0);
  EXPECT_EQ(edit.font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
  EXPECT_TRUE(edit.font().families().contains(QStringLiteral("Noto Sans Mono CJK JP")));
  EXPECT_EQ(edit.font().styleHint(), QFont::Monospace);
  // The face stays through a size change and the other way round.
  EXPECT_EQ(edit.GetPointSize(), 14);
  EXPECT_EQ(edit.GetFaceName(), Sj("ＭＳ ゴシック"));
}

TEST_F(Panes, PointSizeComesBackAsSet) {
  for (int points : {9, 10, 12, 72, 1, 0, -3}) {
    edit.SetPointSize(points);
    EXPECT_EQ(edit.GetPointSize(), points);
    EXPECT_GE(edit.font().pointSizeF(), 1.0);  // what is shown stays showable
  }
  edit.SetPointSize(2000000000);  // no overflow of points x 20
  EXPECT_GT(edit.GetPointSize(), 0);
}

TEST_F(Panes, FaceNameIsCutTo31Bytes) {
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  ASSERT_EQ(forty.size(), 40u);
  edit.SetFaceName(forty);
  EXPECT_EQ(edit.GetFaceName(), forty.substr(0, 31));
  EXPECT_EQ(edit.font().families().value(0), QString::fromStdString(forty.substr(0, 31)));
  // A cut through a double-byte character drops its lone first byte.
  const std::string wide = std::string(30, 'a') + Sj("ゴ");
  edit.SetFaceName(wide);
  EXPECT_EQ(edit.GetFaceName(), std::string(30, 'a'));
}

struct IndentCase {
  const char* text;
  int selStart;
  int selEnd;
  const char* expected;
  int caret;
};

TEST_F(Panes, EnterIndentsWithTheLinesLeadingTabs) {
  ShowOnly(edit);
  const IndentCase cases[] = {
      {"\t\tab", 4, 4, "\t\tab\r\n\t\t", 7},
      {"  ab", 4, 4, "  ab\r\n", 5},              // spaces are not counted
      {"\t \tab", 5, 5, "\t \tab\r\n\t", 7},      // only up to the first non-TAB
      {"\t\tab", 1, 1, "\t\r\n\t\t\tab", 4},      // inside the TABs: the full count again
      {"x\r\n\tabc", 4, 6, "x\r\n\ta\r\n\t", 6},  // the selection is replaced
      {"", 0, 0, "\r\n", 1},
  };
  for (const IndentCase& c : cases) {
    edit.SetText(c.text);
    edit.SetSel(c.selStart, c.selEnd);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.GetWholeText(), c.expected) << c.text;
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, c.caret) << c.text;
    EXPECT_EQ(e, c.caret) << c.text;
    EXPECT_TRUE(edit.GetModify());
    EXPECT_TRUE(edit.hasFocus());
    edit.Undo();  // the break and its indent are one step
    EXPECT_EQ(edit.GetWholeText(), c.text) << c.text;
    EXPECT_FALSE(edit.CanUndo()) << c.text;
  }
  edit.SetText("\tx");
  edit.SetSel(-1, -1);
  QTest::keyClick(&edit, Qt::Key_Enter);  // the keypad's Enter too
  EXPECT_EQ(edit.GetWholeText(), "\tx\r\n\t");
}

TEST_F(Panes, EnterInReadOnlyPanesChangesNothing) {
  for (CScriptEdit* pane : {&run, &server}) {
    ShowOnly(*pane);
    pane->SetText("\tline");
    pane->SetSel(-1, -1);
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->GetWholeText(), "\tline");
    EXPECT_FALSE(pane->GetModify());
  }
}

TEST_F(Panes, DoubleClickSelectsTheWordFirstThenTellsTheHost) {
  ShowOnly(run);
  run.SetText("test.pl line 12, near");
  using B = QsciScintillaBase;
  const int x =
      static_cast<int>(run.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, 14L));  // inside "12"
  const int y = static_cast<int>(run.SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, 14L));
  const int h = static_cast<int>(run.SendScintilla(B::SCI_TEXTHEIGHT, 0UL, 0L));
  // What a mouse sends: a click, then the second press as a double-click.
  const QPoint at(x + 2, y + h / 2);
  QTest::mouseClick(run.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(run.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(run.viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(host.doubleClicks.size(), 1u);
  EXPECT_EQ(host.doubleClicks[0], "12");
  EXPECT_EQ(CScriptEdit::LineNumberFromText(host.doubleClicks[0]), 12);
}

TEST_F(Panes, RightReleaseGoesToTheHostWithoutTheWidgetsMenu) {
  ShowOnly(edit);
  edit.SetText("text");
  QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(host.contextMenus, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(host.contextMenus, 1);
}

TEST_F(Panes, DroppedFilesGoToTheHostFromTheEditPaneOnly) {
  ShowOnly(edit);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/スクリプト.pl")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/b.cgi"))});
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit.viewport(), &drop);
  EXPECT_EQ(host.dropped, (std::vector<std::string>{"/tmp/スクリプト.pl", "/tmp/b.cgi"}));
  EXPECT_EQ(edit.GetTextLength(), 0);  // the drop is no text
  // The Run pane takes no drops: they are left to the window behind it.
  EXPECT_FALSE(run.acceptDrops());
  EXPECT_FALSE(run.viewport()->acceptDrops());
}

TEST_F(Panes, ClipboardCommandsSentToThePane) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  edit.SetText("abc def");
  edit.SetSel(0, 4);
  EXPECT_TRUE(edit.OnCommand(ids::ID_EDIT_CUT));
  EXPECT_EQ(clipboard->text(), QStringLiteral("abc "));
  EXPECT_EQ(edit.GetWholeText(), "def");
  edit.SetSel(-1, -1);
  EXPECT_TRUE(edit.OnCommand(ids::ID_EDIT_PASTE));
  EXPECT_EQ(edit.GetWholeText(), "defabc ");
  EXPECT_TRUE(edit.OnCommand(ids::ID_EDIT_UNDO));
  EXPECT_EQ(edit.GetWholeText(), "def");
  EXPECT_FALSE(edit.OnCommand(ids::ID_FILE_PRINT));

  // The read-only panes copy, but neither cut nor paste.
  run.SetText("Msg: ok");
  run.SetSel(0, 3);
  EXPECT_TRUE(run.OnCommand(ids::ID_EDIT_COPY));
  EXPECT_EQ(clipboard->text(), QStringLiteral("Msg"));
  run.OnCommand(ids::ID_EDIT_CUT);
  run.OnCommand(ids::ID_EDIT_PASTE);
  EXPECT_EQ(run.GetWholeText(), "Msg: ok");
}

TEST(ScriptEdit, LineNumberFromText) {
  const struct {
    const char* text;
    int number;
  } cases[] = {{"12", 12}, {"12,", 12}, {"line", 0}, {"-3", -3}, {" \t\r\n\v\f7x", 7},
               {"+5", 5},  {"", 0},     {"0", 0},    {"- 3", 0}, {"99999999999", 2147483647}};
  for (const auto& c : cases)
    EXPECT_EQ(CScriptEdit::LineNumberFromText(c.text), c.number) << c.text;
}

TEST(ScriptEdit, GoToLineRange) {
  CScriptEdit edit;
  edit.SetText("a\r\nbc\r\nd");
  int s = 0, e = 0;
  ASSERT_TRUE(edit.GetLineSelection(1, s, e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 4);  // up to one before the next line's start: the line without its break
  // The last line of a text without a final line break runs to the end of the text.
  ASSERT_TRUE(edit.GetLineSelection(2, s, e));
  EXPECT_EQ(s, 5);
  EXPECT_EQ(e, 6);
  EXPECT_FALSE(edit.GetLineSelection(3, s, e));  // past the end
  EXPECT_FALSE(edit.GetLineSelection(-2, s, e));
  edit.SetText("a\r\nb\r\n");
  EXPECT_FALSE(edit.GetLineSelection(2, s, e));  // the empty line after the final break
  ASSERT_TRUE(edit.GetLineSelection(1, s, e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 3);
}

TEST_F(Panes, LeftMarginAppliesAtTheNextResize) {
  ShowOnly(edit);
  edit.SetText("x");
  const int own = edit.TextLeftEdge();
  edit.SetLeftMargin(20);
  EXPECT_EQ(edit.TextLeftEdge(), own);  // not before the resize
  edit.resize(300, 200);
  EXPECT_EQ(edit.TextLeftEdge(), 20);
  edit.resize(350, 250);
  EXPECT_EQ(edit.TextLeftEdge(), 20);
  // With no margin the widget keeps its own edge.
  run.SetLeftMargin(0);
  ShowOnly(run);
  run.resize(300, 200);
  EXPECT_EQ(run.TextLeftEdge(), own);
}

TEST_F(Panes, UndoStepsBackOneEditAtATime) {
  ShowOnly(edit);
  edit.SetText("\tab");
  edit.SetSel(-1, -1);
  QTest::keyClicks(&edit, "x");
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClicks(&edit, "cd");
  ASSERT_EQ(edit.GetWholeText(), "\tabx\r\n\tcd");
  const char* const steps[] = {"\tabx\r\n\t", "\tabx", "\tab"};
  for (const char* step : steps) {
    ASSERT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.GetWholeText(), step);
  }
  EXPECT_FALSE(edit.CanUndo());
  EXPECT_TRUE(edit.GetModify());
}

TEST_F(Panes, UndoHistorySurvivesFontChangesAndSavesButNotANewText) {
  edit.SetText("abc");
  edit.SetSel(-1, -1);
  edit.ReplaceSel("d");
  edit.SetPointSize(14);
  edit.SetFaceName(Sj("ＭＳ ゴシック"));
  // A save: the text streamed out and the flag cleared.
  std::string saved;
  auto take = [&](const char* b, int n) {
    saved.append(b, static_cast<size_t>(n));
    return n;
  };
  ASSERT_EQ(edit.StreamOut(take), 4);
  edit.SetModify(false);
  ASSERT_TRUE(edit.CanUndo());
  edit.Undo();
  EXPECT_EQ(edit.GetWholeText(), "abc");
  edit.SetSel(-1, -1);
  edit.ReplaceSel("e");
  edit.SetTextBytes("new", 3);  // new, open and reload
  EXPECT_FALSE(edit.CanUndo());
  edit.Undo();
  EXPECT_EQ(edit.GetWholeText(), "new");
}

TEST_F(Panes, InputMethodCompositionEndsInTheText) {
  ShowOnly(edit);
  edit.SetText("x");
  edit.SetSel(-1, -1);
  QInputMethodEvent preedit(QString::fromUtf8("にほんご"), {});
  QApplication::sendEvent(&edit, &preedit);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("日本語"));
  QApplication::sendEvent(&edit, &commit);
  EXPECT_EQ(edit.GetWholeText(), Sj("x日本語"));
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 4);
  EXPECT_TRUE(edit.GetModify());
}

TEST_F(Panes, LineNumbersTakeTheDigitsOfTheLineCount) {
  edit.SetText("1\r\n2\r\n3");
  const int few = edit.marginWidth(0);
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "line\r\n";
  edit.SetText(many.c_str());
  EXPECT_GT(edit.marginWidth(0), few);
  edit.SetText("");
  EXPECT_EQ(edit.marginWidth(0), few);
}

TEST(ScriptEdit, PerlScriptsByExtensionOrFirstLine) {
  const struct {
    const char* path;
    const char* firstLine;
    bool perl;
  } cases[] = {{"/cgi/a.cgi", "", true},
               {"/cgi/a.pl", "", true},
               {"/cgi/Lib.PM", "", true},
               {"/cgi/a.txt", "", false},
               {"/cgi/a.txt", "#!/usr/bin/perl -w", true},
               {"/cgi/run", "#!/usr/bin/env perl", true},
               {"", "#!C:\\Perl\\bin\\Perl.exe", true},
               {"/cgi/run", "#!/bin/sh", false},
               {"/cgi/run", "# perl", false},
               {"/cgi.pl/readme", "", false},
               {"", "", false}};
  for (const auto& c : cases)
    EXPECT_EQ(CScriptEdit::IsPerlScript(c.path, c.firstLine), c.perl)
        << c.path << " " << c.firstLine;
}

TEST_F(Panes, PerlColouringInTheEditPaneOnly) {
  edit.SetText("# note\r\nmy $x = 1;\r\n");
  edit.SetPointSize(12);
  edit.SetScriptSyntax("/cgi/a.cgi", "");
  ASSERT_NE(edit.lexer(), nullptr);
  EXPECT_STREQ(edit.lexer()->language(), "Perl");
  using B = QsciScintillaBase;
  edit.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
  EXPECT_EQ(edit.SendScintilla(B::SCI_GETSTYLEAT, 0UL, 0L), QsciLexerPerl::Comment);
  EXPECT_EQ(edit.SendScintilla(B::SCI_GETSTYLEAT, 8UL, 0L), QsciLexerPerl::Keyword);  // my
  // The lexer's own fonts do not stay: the pane's face and size do.
  char family[64] = {};
  edit.SendScintilla(B::SCI_STYLEGETFONT, static_cast<unsigned long>(QsciLexerPerl::Keyword),
                     static_cast<void*>(family));
  EXPECT_STREQ(family, "Noto Sans Mono CJK JP");
  EXPECT_EQ(
      edit.SendScintilla(B::SCI_STYLEGETSIZE, static_cast<unsigned long>(QsciLexerPerl::Keyword)),
      12);
  EXPECT_FALSE(edit.GetModify());

  edit.SetScriptSyntax("/cgi/a.txt", "print 1;");
  EXPECT_EQ(edit.lexer(), nullptr);
  run.SetScriptSyntax("/cgi/a.cgi", "");
  EXPECT_EQ(run.lexer(), nullptr);
}

double Luminance(QColor c) {
  auto linear = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor FromBgr(long bgr) { return QColor(bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF); }

TEST_F(Panes, PerlColoursAreReadableOnLightAndDarkPaper) {
  edit.SetScriptSyntax("/cgi/a.pl", "");
  ASSERT_NE(edit.lexer(), nullptr);
  using B = QsciScintillaBase;
  for (const auto& [base, text] : {std::pair{QColor(Qt::white), QColor(Qt::black)},
                                   std::pair{QColor(0x2B, 0x2B, 0x2B), QColor(0xE8, 0xE8, 0xE8)}}) {
    QPalette p = edit.palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    edit.setPalette(p);
    for (int style = 0; style < 128; ++style) {
      if (edit.lexer()->description(style).isEmpty()) continue;
      const QColor fore =
          FromBgr(edit.SendScintilla(B::SCI_STYLEGETFORE, static_cast<unsigned long>(style)));
      const QColor back =
          FromBgr(edit.SendScintilla(B::SCI_STYLEGETBACK, static_cast<unsigned long>(style)));
      EXPECT_EQ(back, base) << style;
      const double lf = Luminance(fore), lb = Luminance(back);
      EXPECT_GE((std::max(lf, lb) + 0.05) / (std::min(lf, lb) + 0.05), 4.5)
          << "style " << style << " on " << base.name().toStdString();
    }
  }
}

// --- Error marks ----------------------------------------------------------------------------

bool Reddish(const QColor& c) {
  return c.red() > 150 && c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

// The share of red in the mark margin on `line` (0-based) as the pane paints it, and the
// colour of the margin's corner there.
std::pair<double, QColor> MarkCell(CScriptEdit& pane, int line) {
  using B = QsciScintillaBase;
  const QImage shot = pane.viewport()->grab().toImage();
  const int left = static_cast<int>(pane.SendScintilla(B::SCI_GETMARGINWIDTHN, 0UL));
  const int width = static_cast<int>(pane.SendScintilla(B::SCI_GETMARGINWIDTHN, 1UL));
  const long pos = pane.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const int top = static_cast<int>(pane.SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int height = static_cast<int>(pane.SendScintilla(B::SCI_TEXTHEIGHT, 0UL));
  int red = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) red += Reddish(shot.pixelColor(x, y)) ? 1 : 0;
  return {static_cast<double>(red) / (width * height), shot.pixelColor(left, top)};
}

TEST_F(Panes, ErrorMarksStandOutInTheEditPanesMarginOnLightAndDarkPaper) {
  ShowOnly(edit);
  edit.SetText("a\r\nb\r\nc\r\nd");
  EXPECT_GT(edit.marginWidth(1), 0);
  EXPECT_EQ(run.marginWidth(1), 0);
  edit.MarkErrorLines({2, 4, 9, 0, -1});  // lines the text does not have are left out
  EXPECT_EQ(edit.ErrorLines(), (std::vector<int>{2, 4}));
  for (const auto& [window, base] :
       {std::pair{QColor(0xEF, 0xEF, 0xEF), QColor(Qt::white)},
        std::pair{QColor(0x35, 0x35, 0x35), QColor(0x1E, 0x1E, 0x1E)}}) {
    QPalette p = edit.palette();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    edit.setPalette(p);
    SCOPED_TRACE(base.name().toStdString());
    EXPECT_GT(MarkCell(edit, 1).first, 0.25);
    EXPECT_GT(MarkCell(edit, 3).first, 0.25);
    EXPECT_EQ(MarkCell(edit, 0).first, 0.0);
    EXPECT_EQ(MarkCell(edit, 0).second, window);  // the margin's own colour
  }
  // Marks go with their lines as the text changes, and a new text has none.
  edit.SetSel(0, 0);
  edit.ReplaceSel("new\r\n");
  EXPECT_EQ(edit.ErrorLines(), (std::vector<int>{3, 5}));
  edit.MarkErrorLines({1});
  EXPECT_EQ(edit.ErrorLines(), (std::vector<int>{1}));
  edit.SetText("x\r\ny");
  EXPECT_TRUE(edit.ErrorLines().empty());
  run.SetText("x\r\ny");
  run.MarkErrorLines({1});
  EXPECT_TRUE(run.ErrorLines().empty());
}

// --- Standard error in the Run pane ----------------------------------------------------------

// Pixels of `line` (0-based) of the pane's text area near `colour`, as the pane paints it.
int PixelsNear(CScriptEdit& pane, int line, const QColor& colour) {
  using B = QsciScintillaBase;
  const QImage shot = pane.viewport()->grab().toImage();
  const long pos = pane.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const int top = static_cast<int>(pane.SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int height = static_cast<int>(pane.SendScintilla(B::SCI_TEXTHEIGHT, 0UL));
  int n = 0;
  for (int y = top; y < std::min(top + height, shot.height()); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
               std::abs(c.blue() - colour.blue()) <
           40;
    }
  return n;
}

TEST_F(Panes, TheRunPaneDrawsStandardErrorInAColourOfItsOwn) {
  ShowOnly(run);
  run.SetText("out\r\n");
  run.AppendErrorBytes("warn \x82\xA0 at x line 2.\r\n", 22);
  run.AppendBytes("body", 4);  // joins the stretch of standard error, without its colour
  EXPECT_EQ(run.GetWholeText(), "out\r\nwarn \x82\xA0 at x line 2.\r\nbody");
  EXPECT_EQ(run.ErrorTexts(), std::vector<std::string>{"warn あ at x line 2.\n"});
  using B = QsciScintillaBase;
  for (const auto& [base, text] : {std::pair{QColor(Qt::white), QColor(Qt::black)},
                                   std::pair{QColor(0x1E, 0x1E, 0x1E), QColor(0xE8, 0xE8, 0xE8)}}) {
    SCOPED_TRACE(base.name().toStdString());
    QPalette p = run.palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    run.setPalette(p);
    const QColor fore = FromBgr(run.SendScintilla(B::SCI_INDICGETFORE, 8UL));
    EXPECT_EQ(fore, CScriptEdit::ErrorTextColour(base.lightness() < 128));
    const double lf = Luminance(fore), lb = Luminance(base);
    EXPECT_GE((std::max(lf, lb) + 0.05) / (std::min(lf, lb) + 0.05), 4.5);
    EXPECT_GT(PixelsNear(run, 1, fore), 20);  // the warning
    EXPECT_EQ(PixelsNear(run, 0, fore), 0);   // the output around it
    EXPECT_EQ(PixelsNear(run, 2, fore), 0);
  }
  // As the output comes, and gone with the text it was on.
  run.ShowLiveBytes("w\r\n", 3, true, true);
  run.ShowLiveBytes("x", 1, false, false);
  run.ShowLiveBytes("e", 1, false, true);
  EXPECT_EQ(run.GetWholeText(), "w\r\nxe");
  EXPECT_EQ(run.ErrorTexts(), (std::vector<std::string>{"w\n", "e"}));
  run.SetText("plain");
  EXPECT_TRUE(run.ErrorTexts().empty());
  // The Server pane has no standard error of its own to tell apart.
  server.AppendErrorBytes("e", 1);
  EXPECT_EQ(server.GetWholeText(), "e");
  EXPECT_TRUE(server.ErrorTexts().empty());
}

// --- Typing in a long text --------------------------------------------------------------------

// What must keep working now that QScintilla hears of no insertion or deletion while no
// accessibility client is active: the modified flag, undo, the line-number margin.
TEST_F(Panes, TypedEditsSetTheFlagAndTheLineNumbersFollowThem) {
  ShowOnly(edit);
  edit.SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  const int nine = edit.marginWidth(0);
  EXPECT_FALSE(edit.GetModify());
  edit.SetSel(-1, -1);
  QTest::keyClicks(&edit, "x");
  EXPECT_TRUE(edit.GetModify());
  QTest::keyClick(&edit, Qt::Key_Return);  // ten lines
  EXPECT_GT(edit.marginWidth(0), nine);
  QTest::keyClick(&edit, Qt::Key_Backspace);  // the widget's own deletion: nine again
  EXPECT_EQ(edit.marginWidth(0), nine);
  EXPECT_EQ(edit.GetWholeText(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9x");
  // Pasting lines with the widget's key; the margin is right before the next paint.
  QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_GT(edit.marginWidth(0), nine);
  // Undo (the command, not a key) is a change like any other.
  edit.SetModify(false);
  edit.Undo();
  QApplication::processEvents();
  EXPECT_EQ(edit.marginWidth(0), nine);
  EXPECT_TRUE(edit.GetModify());
  EXPECT_EQ(edit.GetWholeText(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9x");
  // A key the capacity refuses changes nothing, the flag included.
  edit.SetModify(false);
  edit.LimitText(edit.GetTextLength());
  QTest::keyClicks(&edit, "y");
  EXPECT_FALSE(edit.GetModify());
  EXPECT_EQ(edit.GetWholeText(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9x");
}

// An accessibility client gets QScintilla's own accessible, with the text; without one the
// panes have a plain one and QScintilla hears of no insertion.
TEST_F(Panes, QScintillasAccessibleOnlyWhileAClientIsActive) {
  using B = QsciScintillaBase;
  struct Client {
    Client() { QAccessible::setActive(true); }
    ~Client() { QAccessible::setActive(false); }
  };
  ShowOnly(edit);
  edit.SetText(Sj("日本語").c_str());
  auto told = [&] {
    return (edit.SendScintilla(B::SCI_GETMODEVENTMASK) & B::SC_MOD_INSERTTEXT) != 0;
  };
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&edit)->textInterface(), nullptr);
  EXPECT_FALSE(told());
  {
    Client client;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->textInterface(), nullptr);
    EXPECT_EQ(iface->textInterface()->text(0, 3), QString::fromUtf8("日本語"));
    EXPECT_TRUE(told());
    edit.SetModify(false);
    edit.SetSel(-1, -1);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(edit.GetModify());
    EXPECT_EQ(edit.GetLineCount(), 2);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&edit)->textInterface(), nullptr);
  EXPECT_FALSE(told());
}

// An input method asks for the text around the caret: the caret's line, with positions in
// UTF-16 units, and no more than a few thousand bytes of a long one.
TEST_F(Panes, InputMethodQueriesTellOfTheCaretsLine) {
  ShowOnly(edit);
  auto query = [&](Qt::InputMethodQuery q) {
    QInputMethodQueryEvent e(q);
    QApplication::sendEvent(&edit, &e);
    return e.value(q);
  };
  edit.SetText(Sj("一行目\r\nあいう\r\n末").c_str());
  edit.SetSel(5, 6);  // "い", the caret behind it
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("あいう"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 2);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 1);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));  // two units
  edit.SetSel(4, 4);
  edit.Paste();
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 2);
  const std::string longLine(100000, 'a');
  edit.SetText(longLine.c_str());
  edit.SetSel(50000, 50000);
  const QString around = query(Qt::ImSurroundingText).toString();
  EXPECT_GE(around.size(), 4096);
  EXPECT_LE(around.size(), 8192);
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 4096);
}

// --- Search and replace -------------------------------------------------------------------

struct Search : Panes {
  void Expect(CScriptEdit& pane, int start, int end) {
    int s = 0, e = 0;
    pane.GetSel(s, e);
    EXPECT_EQ(s, start);
    EXPECT_EQ(e, end);
  }
};

TEST_F(Search, FindRunsForwardWithoutWrapping) {
  edit.SetText("abc ABC abc");
  EXPECT_FALSE(edit.HasMatch());
  EXPECT_FALSE(edit.FindNext("abc"));  // no search yet
  ASSERT_TRUE(edit.FindFirst("abc"));
  Expect(edit, 0, 3);
  EXPECT_EQ(edit.SearchFrom(), 3);
  EXPECT_EQ(edit.SearchTo(), -1);
  EXPECT_TRUE(edit.HasMatch());
  ASSERT_TRUE(edit.FindNext("abc"));
  Expect(edit, 4, 7);
  EXPECT_EQ(edit.GetSelText(), "ABC");
  EXPECT_FALSE(edit.ReplaceMatch("abc", "x"));  // found without case, replaced only exactly
  EXPECT_EQ(edit.GetWholeText(), "abc ABC abc");
  ASSERT_TRUE(edit.FindNext("abc"));
  Expect(edit, 8, 11);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(edit.FindNext("abc"));
    EXPECT_EQ(edit.SearchFrom(), -1);
    EXPECT_EQ(edit.SearchTo(), -1);
  }
  ASSERT_TRUE(edit.FindFirst("abc"));  // from the top again, wherever the caret is
  Expect(edit, 0, 3);
  EXPECT_FALSE(edit.FindFirst("zzz"));
  EXPECT_FALSE(edit.HasMatch());
}

TEST_F(Search, ReplaceLeavesNothingSelectedAndFindGoesOnAfterIt) {
  edit.SetText("a b a");
  ASSERT_TRUE(edit.FindFirst("a"));
  ASSERT_TRUE(edit.ReplaceMatch("a", "xyz"));
  EXPECT_EQ(edit.GetWholeText(), "xyz b a");
  EXPECT_TRUE(edit.GetModify());
  Expect(edit, 3, 3);  // the caret right after the replacement
  EXPECT_EQ(edit.SearchFrom(), 3);
  // A keystroke now only inserts: the rest of the script stays.
  edit.ReplaceSel("!");
  EXPECT_EQ(edit.GetWholeText(), "xyz! b a");
  ASSERT_TRUE(edit.FindNext("a"));
  Expect(edit, 7, 8);
  ASSERT_TRUE(edit.ReplaceMatch("a", "xyz"));
  Expect(edit, 10, 10);
  // Nothing is selected now: nothing to replace.
  EXPECT_FALSE(edit.ReplaceMatch("a", "xyz"));
  EXPECT_EQ(edit.GetWholeText(), "xyz! b xyz");
  EXPECT_FALSE(edit.FindNext("a"));
}

TEST_F(Search, AReplacementHoldingTheSearchTextIsNotFoundInsideItself) {
  edit.SetText(test::Sj("a あa").c_str());
  ASSERT_TRUE(edit.FindFirst("a"));
  ASSERT_TRUE(edit.ReplaceMatch("a", "aa"));
  ASSERT_TRUE(edit.FindNext("a"));
  Expect(edit, 4, 5);  // the 'a' after the double-byte character, not the inserted one
  ASSERT_TRUE(edit.ReplaceMatch("a", test::Sj("いa")));
  Expect(edit, 6, 6);  // positions count characters
  EXPECT_FALSE(edit.FindNext("a"));
  EXPECT_EQ(edit.GetWholeText(), test::Sj("aa あいa"));
}

TEST_F(Search, SingleReplaceIsOneUndoStep) {
  edit.SetText("a b a");
  edit.SetSel(-1, -1);
  edit.ReplaceSel("!");
  ASSERT_TRUE(edit.FindFirst("a"));
  ASSERT_TRUE(edit.ReplaceMatch("a", "xyz"));
  EXPECT_EQ(edit.GetWholeText(), "xyz b a!");
  edit.Undo();
  EXPECT_EQ(edit.GetWholeText(), "a b a!");
  edit.Undo();  // the history before the replace is still there
  EXPECT_EQ(edit.GetWholeText(), "a b a");
}

TEST_F(Search, ReplaceNeedsAnActiveSearch) {
  edit.SetText("abc");
  edit.SetSel(0, 3);
  EXPECT_FALSE(edit.ReplaceMatch("abc", "x"));
  EXPECT_EQ(edit.GetWholeText(), "abc");
}

TEST_F(Search, PositionsAreNotAdjustedForEditsBetweenPresses) {
  edit.SetText("abc abc");
  ASSERT_TRUE(edit.FindFirst("abc"));
  edit.SetSel(0, 0);
  edit.ReplaceSel("1234");  // the user types in front of the match
  ASSERT_TRUE(edit.FindNext("abc"));
  Expect(edit, 4, 7);  // searched from the stored 3
  edit.SetText("ab");
  EXPECT_FALSE(edit.FindNext("abc"));  // the stored start lies past the shorter text
}

TEST_F(Search, ReplaceAllIsOneUndoableStep) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
  } cases[] = {{"aaaa", "aa", "b", "bb"},
               {"aa", "a", "aa", "aaaa"},
               {"abc ABC abc", "abc", "x", "x ABC x"},
               {"l1\r\nl2", "\r\n", " ", "l1 l2"},
               {"nothing", "zz", "y", "nothing"},
               {"text", "", "y", "text"}};
  for (const auto& c : cases) {
    edit.SetText(c.text);
    ASSERT_FALSE(edit.GetModify());
    edit.FindFirst(c.search);
    EXPECT_TRUE(edit.ReplaceAll(c.search, c.replacement));
    EXPECT_EQ(edit.GetWholeText(), c.expected) << c.text;
    EXPECT_TRUE(edit.GetModify()) << "modified even when nothing changed";
    EXPECT_FALSE(edit.HasMatch());
    Expect(edit, edit.GetTextLength(), edit.GetTextLength());
    edit.Undo();
    EXPECT_EQ(edit.GetWholeText(), c.text) << "one undo restores";
  }
  // Shift-JIS text: a trail byte that equals the search text is left alone.
  edit.SetText(Sj("ア A").c_str());
  edit.ReplaceAll("A", "B");
  EXPECT_EQ(edit.GetWholeText(), Sj("ア B"));
}

// A Perl script long enough that its end lies far below the first screen: a here-document at
// the top, then statements that hold `param` in code, a string and a comment.
std::string LongPerlScript() {
  std::string text = "#!/usr/bin/perl\r\nprint <<END;\r\nparam in a here-document\r\nEND\r\n";
  for (int i = 0; i < 3000; ++i) text += "my $param = $q->param('param');  # param\r\n";
  return text + "print $param;\r\n";
}

TEST_F(Search, ReplaceAllInAColouredScriptColoursTheShownLinesFirstAndTheRestWhileIdle) {
  using B = QsciScintillaBase;
  ShowOnly(edit);
  edit.SetScriptSyntax("/cgi/a.cgi", "");
  edit.SetText(LongPerlScript().c_str());
  auto styledToEnd = [](CScriptEdit& pane) {
    return pane.SendScintilla(B::SCI_GETENDSTYLED) == pane.SendScintilla(B::SCI_GETLENGTH);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return styledToEnd(edit); }, 20000));

  ASSERT_TRUE(edit.ReplaceAll("param", "PARAMETER"));
  const long length = edit.SendScintilla(B::SCI_GETLENGTH);
  Expect(edit, edit.GetTextLength(), edit.GetTextLength());  // the caret at the end, as before
  // The lexer was not run down from the top: a line far above the screen is not coloured yet.
  const long top = edit.SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
  ASSERT_GT(top, 400);
  const long above = edit.SendScintilla(B::SCI_POSITIONFROMLINE, 5UL);
  EXPECT_EQ(edit.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(above)), 0);

  // A pane given the new text and coloured whole by the lexer: the colours it must end with.
  CScriptEdit fresh;
  ASSERT_TRUE(fresh.Create(ids::IDC_EDITER, &window, &host));
  fresh.SetScriptSyntax("/cgi/a.cgi", "");
  fresh.SetText(edit.GetWholeText().c_str());
  fresh.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
  auto styles = [](CScriptEdit& pane, long from, long to) {
    std::string out;
    for (long at = from; at < to; ++at)
      out +=
          static_cast<char>(pane.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
    return out;
  };
  // What is shown already has its colours.
  const long shownFrom =
      edit.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(top));
  const long shownTo = edit.SendScintilla(
      B::SCI_GETLINEENDPOSITION,
      static_cast<unsigned long>(top + edit.SendScintilla(B::SCI_LINESONSCREEN) - 1));
  EXPECT_EQ(styles(edit, shownFrom, shownTo), styles(fresh, shownFrom, shownTo));

  // Idle time colours the whole text, the here-document at the top too, as the lexer does.
  const std::string exact = styles(fresh, 0, length);
  EXPECT_TRUE(QTest::qWaitFor([&] { return styles(edit, 0, length) == exact; }, 20000));
  const long body = edit.SendScintilla(B::SCI_POSITIONFROMLINE, 2UL);
  EXPECT_EQ(edit.SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(body)),
            QsciLexerPerl::DoubleQuotedHereDocument);

  edit.Undo();  // one step back to the text before
  EXPECT_EQ(edit.GetWholeText(), LongPerlScript());
}

TEST_F(Search, FindSelectsAndFocusesThePane) {
  ShowOnly(run);
  edit.setGeometry(0, 0, 100, 100);
  edit.show();
  edit.SetFocus();
  ASSERT_TRUE(edit.hasFocus());
  run.SetText(Sj("エラー: syntax error at x.pl line 3").c_str());
  ASSERT_TRUE(run.FindFirst("LINE"));
  EXPECT_TRUE(run.hasFocus());
  EXPECT_EQ(run.GetSelText(), "line");
  // Search text with Japanese: found at the widget's own positions.
  ASSERT_TRUE(run.FindFirst(Sj("ラー")));
  Expect(run, 1, 3);
}

}  // namespace
