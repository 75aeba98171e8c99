#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <fstream>

#include "codec/TextCodec.h"
#include "platform/DesktopRecent.h"
#include "platform/UserStore.h"
#include "res/Config.h"
#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::Sj;
using test::TempDir;
using test::WorkspaceTest;

std::string EditText(CWorkspaceWnd& w) { return w.EditPane().GetWholeText(); }

// EUC-JP "ン" (A5 F3) makes the detection decide for EUC-JP.
const std::string kEucScript = "print \"\xA5\xF3\";\nexit;\n";
const std::string kSjisOfEuc = "print \"\x83\x93\";\r\nexit;\r\n";

TEST_F(WorkspaceTest, StartsWithTheQuotedFileOfTheCommandLine) {
  const std::string path = m_dir.Write("a b.cgi", "print 1;\n");
  Create("\"" + path + "\"");
  EXPECT_EQ(m_wnd->PathName().Bytes(), path);
  EXPECT_EQ(m_frame.title, "Morvane - [" + path + "]");
  EXPECT_EQ(m_wnd->CurrentPaneIndex(), PANE_EDIT);
  EXPECT_TRUE(test::Prompts().Messages().empty());
}

TEST_F(WorkspaceTest, StartsWithANewScriptWhenTheFileIsMissing) {
  const std::string path = m_dir.File("missing.cgi");
  Create(path);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, path + " を開くことができませんでした。");
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_TRUE(m_wnd->PathName().empty());
  EXPECT_EQ(m_frame.title, "Morvane");
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
}

TEST_F(WorkspaceTest, WhiteSpaceOnlyArgumentIsNoArgument) {
  Create(" \t ");
  EXPECT_TRUE(test::Prompts().Messages().empty());
  EXPECT_TRUE(m_wnd->PathName().empty());
}

TEST_F(WorkspaceTest, EucScriptOpensConvertedAndSavesBackAsEucWithLf) {
  const std::string path = m_dir.Write("e.cgi", kEucScript);
  Create(path);
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  EXPECT_EQ(EditText(*m_wnd), kSjisOfEuc);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("#\x82\xA0\r\n");  // あ
  ASSERT_TRUE(m_wnd->EditPane().GetModify());
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), kEucScript + "#\xA4\xA2\n");
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
}

TEST_F(WorkspaceTest, SaveAsShiftJisKeepsTheLineEndsReadAndMakesItTheCode) {
  const std::string path = m_dir.Write("e.cgi", kEucScript);
  Create(path);
  const std::string target = m_dir.File("s.pl");
  test::Prompts().QueueFile(target, codec::CharSet::Sjis);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(target), "print \"\x83\x93\";\nexit;\n");  // read with LF
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
  EXPECT_EQ(m_wnd->PathName().Bytes(), target);
  EXPECT_EQ(m_wnd->Settings().DefaultExt, "pl");
  const auto requests = test::Prompts().FileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].bOpen);
  EXPECT_EQ(requests[0].nCharSet, codec::CharSet::Euc);  // preset with the current code
  EXPECT_EQ(requests[0].strDefaultExt, "txt");
}

TEST_F(WorkspaceTest, AutomaticAndExplicitEucReadsGiveTheSameText) {
  // A long file so that characters straddle the reader's blocks.
  std::string euc;
  for (int i = 0; i < 40000; ++i) euc += (i % 7 == 0) ? "a\n" : "\xA5\xF3";
  const std::string path = m_dir.Write("big.txt", euc);
  Create(path);
  const std::string automatic = EditText(*m_wnd);
  test::Prompts().QueueFile(path, codec::CharSet::Euc);
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(EditText(*m_wnd), automatic);
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
}

TEST_F(WorkspaceTest, EmptyAndAsciiFilesGetCodeFourAndSaveUnchanged) {
  const std::string empty = m_dir.Write("empty.txt", "");
  Create(empty);
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Ascii);
  EXPECT_EQ(EditText(*m_wnd), "");
  const std::string ascii = m_dir.Write("a.txt", "a\r\nb\r\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(ascii)));
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Ascii);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(ascii), "a\r\nb\r\n");
}

TEST_F(WorkspaceTest, ScriptsKeepTheLineEndsTheyWereReadWith) {
  // Each file is opened with detection and saved over itself; then a line is added in the pane
  // (which hands out CR LF) and it is saved again.
  const std::string kEucCrLf = "print \"\xA5\xF3\";\r\nexit;\r\n";
  struct Case {
    const char* name;
    std::string file;
    int code;
    std::string saved;
    const char* lineEnd;
  } cases[] = {
      {"Shift-JIS, LF", "print \"\x82\xA0\";\nexit;\n", 3, "print \"\x82\xA0\";\nexit;\n", "\n"},
      {"Shift-JIS, CR LF", "print \"\x82\xA0\";\r\nexit;\r\n", 3,
       "print \"\x82\xA0\";\r\nexit;\r\n", "\r\n"},
      {"ASCII, LF", "a\nb\n", 4, "a\nb\n", "\n"},
      {"ASCII, CR LF", "a\r\nb\r\n", 4, "a\r\nb\r\n", "\r\n"},
      // The first line break decides; a CR in a file with LF line ends is the text's own.
      {"the first line break decides", "a\nb\r\n", 4, "a\nb\r\n", "\n"},
      {"a stray CR stays", "a\rb\nc\r\n", 4, "a\rb\nc\r\n", "\n"},
      {"no line break", "a", 4, "a", "\n"},
      {"EUC-JP, LF", kEucScript, 2, kEucScript, "\n"},
      {"EUC-JP, CR LF, is written with LF", kEucCrLf, 2, kEucScript, "\n"},
  };
  Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.Write("l.cgi", c.file);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    EXPECT_EQ(static_cast<int>(m_wnd->FileCharSet()), c.code);
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_EQ(TempDir::Read(path), c.saved);
    m_wnd->EditPane().SetSel(-1, -1);
    m_wnd->EditPane().ReplaceSel("#x\r\n");
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_EQ(TempDir::Read(path), c.saved + "#x" + c.lineEnd);
  }
}

// Automatic detection: valid UTF-8 beyond ASCII is UTF-8; everything else is told apart by the
// Japanese detection as always (its own cases are unchanged).
TEST_F(WorkspaceTest, DetectionTellsUtf8FromShiftJisEucJpAndAscii) {
  struct Case {
    const char* name;
    std::string bytes;
    codec::CharSet code;
  } cases[] = {
      {"UTF-8 é", "print \"caf\xC3\xA9\";\n", codec::CharSet::Utf8},
      {"UTF-8 kana and kanji", "# かな漢字\n", codec::CharSet::Utf8},
      {"UTF-8 Hangul and beyond U+FFFF", "# 한글 𠀋 😀\n", codec::CharSet::Utf8},
      {"UTF-8 after a long ASCII start", std::string(100000, 'a') + "\xE2\x82\xAC",
       codec::CharSet::Utf8},
      {"Shift-JIS あ", "# \x82\xA0\n", codec::CharSet::Sjis},
      {"Shift-JIS 漢字", "# \x8A\xBF\x8E\x9A\n", codec::CharSet::Sjis},
      {"Shift-JIS E0 9F", "\xE0\x9F", codec::CharSet::Sjis},
      {"EUC-JP ン", "# \xA5\xF3\n", codec::CharSet::Euc},
      {"EUC-JP F0 A1", "\xF0\xA1", codec::CharSet::Euc},
      {"EUC-JP あ alone decides nothing", "\xA4\xA2", codec::CharSet::Ascii},
      {"EUC-JP あ then a letter",
       "\xA4\xA2"
       "a",
       codec::CharSet::Sjis},
      {"ASCII", "print 1;\n", codec::CharSet::Ascii},
      {"empty", "", codec::CharSet::Ascii},
      // One byte that is no UTF-8 and the whole file is left to the Japanese detection.
      {"UTF-8 but one stray byte", "caf\xC3\xA9 \x82\xA0", codec::CharSet::Sjis},
  };
  Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_dir.Write("d.txt", c.bytes))));
    EXPECT_EQ(m_wnd->FileCharSet(), c.code);
    const codec::TextCode pane = codec::TextCodeOf(c.code);
    EXPECT_EQ(m_wnd->EditPane().GetTextCode(), pane);
    EXPECT_EQ(m_wnd->CommandPane().GetTextCode(), pane);
    EXPECT_EQ(m_wnd->ServerPane().GetTextCode(), pane);
  }
}

// Every character a UTF-8 script holds comes back from open, typing and save, byte for byte,
// with the line ends it was read with.
TEST_F(WorkspaceTest, Utf8ScriptRoundTripsByteForByte) {
  const std::string body = "#!/usr/bin/perl\nprint \"ASCII かな漢字 é 한글 𠀋 😀 e\xCC\x81\\n\";\n";
  for (const char* lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd);
    std::string file = body;
    if (std::string(lineEnd) == "\r\n")
      for (size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 2))
        file.replace(at, 1, "\r\n");
    const std::string path = m_dir.Write("u.cgi", file);
    m_wnd = std::make_unique<workspace::CWorkspaceWnd>(&m_frame, &m_panes);
    Create(path);
    ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
    EXPECT_EQ(m_wnd->EditPane().text().toStdString(), body);  // shown as it is
    // Typed at the end: keys, and an input method's commit for what no key gives.
    editor::CScriptEdit& edit = m_wnd->EditPane();
    edit.setFocus();
    edit.SetSel(-1, -1);
    QTest::keyClicks(&edit, QStringLiteral("# "));
    for (const char* key : {"é", "한"})
      QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString::fromUtf8(key),
                          Qt::NoModifier);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("𠀋😀e\xCC\x81"));
    QApplication::sendEvent(&edit, &commit);
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_TRUE(edit.GetModify());
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_EQ(TempDir::Read(path), file + "# é한𠀋😀e\xCC\x81" + lineEnd);
    EXPECT_TRUE(test::Prompts().Messages().empty());
    EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
    m_wnd->CanClose();
  }
}

// UTF-8 chosen in the open dialog takes the bytes as they are, also those that are no UTF-8,
// and gives them back the same.
TEST_F(WorkspaceTest, Utf8ChosenInTheDialogKeepsEveryByte) {
  const std::string bytes = "a\xFF\xC3 \xE3\x81\x82\n\x82\xA0\n";
  const std::string path = m_dir.Write("raw.txt", bytes);
  Create();
  test::Prompts().QueueFile(path, codec::CharSet::Utf8);
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  EXPECT_EQ(EditText(*m_wnd), "a\xFF\xC3 \xE3\x81\x82\r\n\x82\xA0\r\n");
  m_wnd->EditPane().SetModify(true);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), bytes);
}

// Bytes Shift-JIS cannot read (a stray A0, 80 and FD, a lead byte before a line end or before a
// byte that cannot follow it) and NEC's and IBM's duplicates, which CP932 would write in their
// other form, are written back as they were read, around what the user typed, with no question.
TEST_F(WorkspaceTest, BytesShiftJisCannotReadAreWrittenBackAsRead) {
  const std::string file = Sj("print \"漢字\";") + "\xA0 \x80\xFD\n# \x82\n# \x82!" +
                           "\xFA\x4A \x87\x90 \xED\x40\n" + Sj("# かな\n");
  const std::string path = m_dir.Write("stray.cgi", file);
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
  editor::CScriptEdit& edit = m_wnd->EditPane();
  const int length = edit.GetTextLength();
  // Each such byte is one character of the pane, shown as a mark.
  EXPECT_EQ(length, 38);
  edit.setFocus();
  edit.SetSel(-1, -1);
  QTest::keyClicks(&edit, QStringLiteral("ab"));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  ASSERT_TRUE(edit.GetModify());
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), file + "a");
  EXPECT_TRUE(test::Prompts().Messages().empty());
  // Saved as EUC-JP they are lost, and the question counts them.
  const std::string euc = m_dir.File("stray.euc");
  test::Prompts().QueueFile(euc, codec::CharSet::Euc);
  test::Prompts().QueueAnswer(platform::IDNO);
  EXPECT_FALSE(m_wnd->SaveFileAs());
  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            euc + " を EUC で保存すると、9 文字が「?」に置き換わります。保存しますか？");
}

// A file with NUL bytes, or mostly bytes its set cannot read, opens only after a question; No
// leaves the script as it was, Yes opens it, and a save writes every byte back.
TEST_F(WorkspaceTest, BinaryFileOpensOnlyAfterAQuestionAndSavesBackUnchanged) {
  const std::string kept = m_dir.Write("kept.cgi", "print 1;\n");
  const std::string elf = m_dir.Write("true.bin", TempDir::Read("/bin/true"));
  std::string noise;
  for (int i = 0; i < 300; ++i) noise += i % 3 ? "ab" : "\xA0";
  const std::string stray = m_dir.Write("noise.txt", noise);
  Create(kept);
  for (const std::string& path : {elf, stray}) {
    SCOPED_TRACE(path);
    const std::string bytes = TempDir::Read(path);
    test::Prompts().Clear();
    test::Prompts().QueueAnswer(platform::IDNO);
    EXPECT_FALSE(m_wnd->OpenFile(codec::FsPath(path)));
    ASSERT_FALSE(test::Prompts().Messages().empty());
    EXPECT_EQ(test::Prompts().Messages()[0].text,
              path + " はテキストファイルではないようです。開きますか？");
    EXPECT_EQ(test::Prompts().Messages()[0].type,
              platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(m_wnd->PathName().Bytes(), kept);
    EXPECT_EQ(EditText(*m_wnd), "print 1;\r\n");

    test::Prompts().Clear();
    test::Prompts().QueueAnswer(platform::IDYES);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    EXPECT_EQ(test::Prompts().Messages().size(), 1u);
    EXPECT_EQ(m_wnd->PathName().Bytes(), path);
    m_wnd->EditPane().SetModify(true);
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_TRUE(TempDir::Read(path) == bytes);
    EXPECT_EQ(test::Prompts().Messages().size(), 1u);  // no lossy-save question
    test::Prompts().QueueAnswer(platform::IDYES);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(kept)));
  }
  // A few stray bytes in a short script ask nothing.
  const std::string few = m_dir.Write("few.cgi",
                                      "a\xA0"
                                      "b\x80\n");
  test::Prompts().Clear();
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(few)));
  EXPECT_TRUE(test::Prompts().Messages().empty());
}

// An EUC-JP script's bytes of no character, and its JIS X 0212 characters, are '?' in the pane:
// every save until the next read says so in its question.
TEST_F(WorkspaceTest, BytesEucJpCannotReadAreCountedInTheSaveQuestion) {
  const std::string euc = "print \"\xA5\xF3\";\n# \x80 \x8F\xB0\xA1 \xA5\n";
  const std::string path = m_dir.Write("e.cgi", euc);
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  EXPECT_EQ(EditText(*m_wnd), "print \"\x83\x93\";\r\n# ? ? ?\r\n");
  test::Prompts().Clear();
  test::Prompts().QueueAnswer(platform::IDNO);
  EXPECT_FALSE(m_wnd->SaveFile());
  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            path + " を EUC で保存すると、3 文字が「?」に置き換わります。保存しますか？");
  EXPECT_EQ(TempDir::Read(path), euc);
  test::Prompts().QueueAnswer(platform::IDYES);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), "print \"\xA5\xF3\";\n# ? ? ?\n");
  // The file now holds what the pane shows: the next save has nothing to ask.
  test::Prompts().Clear();
  m_wnd->EditPane().SetModify(true);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_TRUE(test::Prompts().Messages().empty());
}

// Save As changes the code and with it the panes' code; the text and its undo history stay.
TEST_F(WorkspaceTest, SaveAsToAnotherCodeKeepsTheTextAndItsUndo) {
  const std::string path = m_dir.Write("u.cgi", "print \"漢字\";\n");
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("# かな\r\n");
  const std::string sjis = m_dir.File("s.cgi");
  test::Prompts().QueueFile(sjis, codec::CharSet::Sjis);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(sjis), Sj("print \"漢字\";\n# かな\n"));
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
  EXPECT_EQ(m_wnd->EditPane().GetTextCode(), codec::TextCode::Cp932);
  EXPECT_EQ(m_wnd->CommandPane().GetTextCode(), codec::TextCode::Cp932);
  EXPECT_EQ(EditText(*m_wnd), Sj("print \"漢字\";\r\n# かな\r\n"));
  m_wnd->EditPane().Undo();
  EXPECT_EQ(EditText(*m_wnd), Sj("print \"漢字\";\r\n"));
  // And back to UTF-8.
  const std::string utf8 = m_dir.File("u8.cgi");
  test::Prompts().QueueFile(utf8, codec::CharSet::Utf8);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(utf8), "print \"漢字\";\n");
  EXPECT_EQ(m_wnd->EditPane().GetTextCode(), codec::TextCode::Utf8);
  EXPECT_EQ(EditText(*m_wnd), "print \"漢字\";\r\n");
}

TEST_F(WorkspaceTest, NewScriptIsWrittenWithLf) {
  const std::string crlf = m_dir.Write("crlf.cgi", "a\r\n");
  Create(crlf);
  ASSERT_TRUE(m_wnd->NewFile());  // forgets the CR LF of the script before
  m_wnd->EditPane().ReplaceSel("a\r\nb\r\n");
  const std::string path = m_dir.File("new.cgi");
  test::Prompts().QueueFile(path, codec::CharSet::Sjis);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), "a\nb\n");
}

TEST_F(WorkspaceTest, SavedShellScriptStillRunsAsACommand) {
  const std::string path = m_dir.Write("x.cgi", "#!/bin/sh\necho one\n");
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  Create(path);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("echo two\r\n");
  ASSERT_TRUE(m_wnd->SaveFile());
  // Run as a user would, by its name: the kernel reads the #! line, which must end in LF.
  const std::string command = "cd '" + m_dir.Path().string() + "' && ./x.cgi 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(p), 0) << out;
  EXPECT_EQ(out, "one\ntwo\n");
}

// Half-width katakana (EUC-JP 8E xx, CP932 one byte) and JIS X 0212 (8F xx yy, none in CP932)
// are each one character: neither they nor their neighbours change on the way in and out.
TEST_F(WorkspaceTest, HalfWidthKatakanaAndThreeByteEucRoundTripThroughTheFile) {
  const std::string euc =
      "print \"\xA5\xF3\";\n# \x8E\xB1"
      "a \x8F\xB0\xA1 z\n";
  const std::string path = m_dir.Write("k.cgi", euc);
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);
  const std::string shown =
      "print \"\x83\x93\";\r\n# \xB1"
      "a ? z\r\n";
  EXPECT_EQ(EditText(*m_wnd), shown);
  test::Prompts().QueueFile(path, codec::CharSet::Euc);  // the same through the block reader
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(EditText(*m_wnd), shown);
  test::Prompts().QueueAnswer(platform::IDYES);  // the JIS X 0212 character is lost
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path),
            "print \"\xA5\xF3\";\n# \x8E\xB1"
            "a ? z\n");

  // Shift-JIS ｱ followed by a letter, saved as EUC-JP.
  const std::string sjis = m_dir.Write("s.cgi",
                                       "x=\xB1"
                                       "a\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(sjis)));
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
  const std::string target = m_dir.File("e.cgi");
  test::Prompts().QueueFile(target, codec::CharSet::Euc);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(target),
            "x=\x8E\xB1"
            "a\n");
}

TEST_F(WorkspaceTest, CharactersAcrossTheReaderAndWriterBlocksStayWhole) {
  // Lines of 9 bytes in EUC-JP and 7 in CP932: over many blocks of 4096 or 65536 bytes every
  // kind of character is cut at every place.
  std::string euc, sjis, saved;
  for (int i = 0; i < 80000; ++i) {
    euc +=
        "\x8E\xB1"
        "a\x8F\xB0\xA1\xA4\xA2\n";
    sjis +=
        "\xB1"
        "a?\x82\xA0\r\n";
    saved +=
        "\x8E\xB1"
        "a?\xA4\xA2\n";
  }
  const std::string path = m_dir.Write("big.cgi", euc);
  Create();
  test::Prompts().QueueFile(path, codec::CharSet::Euc);
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_TRUE(EditText(*m_wnd) == sjis);
  test::Prompts().QueueAnswer(platform::IDYES);  // the JIS X 0212 characters are lost
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_TRUE(TempDir::Read(path) == saved);
}

TEST_F(WorkspaceTest, SaveQuestionComesBeforeTheOpenDialog) {
  Create();
  m_wnd->EditPane().ReplaceSel("x");
  test::Prompts().QueueAnswer(platform::IDCANCEL);
  EXPECT_FALSE(m_wnd->OpenFileWithDialog());
  EXPECT_TRUE(test::Prompts().FileRequests().empty());
  EXPECT_EQ(test::Prompts().Messages().back().text, "新規ファイルの内容を保存しますか？");
  EXPECT_TRUE(m_wnd->EditPane().GetModify());

  const std::string other = m_dir.Write("o.txt", "other");
  test::Prompts().QueueAnswer(platform::IDNO);
  test::Prompts().QueueFile(other, codec::CharSet::Ascii);
  EXPECT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(EditText(*m_wnd), "other");
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
}

TEST_F(WorkspaceTest, NewScriptSaveShowsTheDialogAndCancelChangesNothing) {
  Create();
  m_wnd->EditPane().ReplaceSel("x");
  test::Prompts().QueueFileCancel();
  EXPECT_FALSE(m_wnd->SaveFile());
  EXPECT_EQ(test::Prompts().FileRequests().size(), 1u);
  EXPECT_TRUE(m_wnd->PathName().empty());
  EXPECT_TRUE(m_wnd->EditPane().GetModify());
}

TEST_F(WorkspaceTest, FailedSaveKeepsTheScriptStateAndTheFile) {
  const std::string path = m_dir.Write("keep.txt", "old\r\n");
  Create(path);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("new");
  // A path below a regular file can never be created, even by root.
  const std::string impossible = path + "/x.txt";
  test::Prompts().QueueFile(impossible, codec::CharSet::Euc);
  EXPECT_FALSE(m_wnd->SaveFileAs());
  EXPECT_EQ(test::Prompts().Messages().back().text,
            impossible + " を保存することができませんでした。");
  EXPECT_EQ(m_wnd->PathName().Bytes(), path);
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Ascii);
  EXPECT_TRUE(m_wnd->EditPane().GetModify());
  EXPECT_EQ(EditText(*m_wnd), "old\r\nnew");
  EXPECT_EQ(TempDir::Read(path), "old\r\n");
}

// For the scope of one call, the program acts as another user: effective user and group
// become nobody's, the saved ones stay root's to come back with.
class ActingAsNobody {
 public:
  ActingAsNobody() { m_ok = ::setresgid(-1, 65534, -1) == 0 && ::setresuid(-1, 65534, -1) == 0; }
  ~ActingAsNobody() {
    EXPECT_EQ(::setresuid(-1, 0, -1), 0);
    EXPECT_EQ(::setresgid(-1, 0, -1), 0);
  }
  bool Ok() const { return m_ok; }

 private:
  bool m_ok;
};

// A save the file's permissions allow, refused to keep the file whole and its owner: the
// failure message says why, and the file and the script's state stay as they were.
TEST_F(WorkspaceTest, RefusedSaveSaysWhyAndLeavesTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ::chmod(m_dir.Path().c_str(), 0755);
  struct Case {
    const char* folder;
    mode_t mode;  // the folder's
    uid_t owner;  // the file's, also its group
    const char* reason;
  } cases[] = {
      {"closed", 0555, 65534,
       "フォルダーに新しいファイルを作ることができないため、元のファイルを壊さずに保存すること"
       "ができません。"},
      {"shared", 0777, 4321, "ファイルの所有者とグループを変えずに保存することができません。"}};
  Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::create_directories(m_dir.Path() / c.folder);
    const std::string path = m_dir.Write(std::string(c.folder) + "/s.cgi", "print 1;\n");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    ::chmod(path.c_str(), 0666);
    ::chmod((m_dir.Path() / c.folder).c_str(), c.mode);
    m_wnd->EditPane().SetModify(false);
    ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
    m_wnd->EditPane().SetSel(-1, -1);
    m_wnd->EditPane().ReplaceSel("#x");
    test::Prompts().Clear();
    {
      ActingAsNobody nobody;
      ASSERT_TRUE(nobody.Ok());
      EXPECT_FALSE(m_wnd->SaveFile());
    }
    const auto shown = test::Prompts().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, path + " を保存することができませんでした。\n" + c.reason);
    EXPECT_EQ(TempDir::Read(path), "print 1;\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_TRUE(m_wnd->EditPane().GetModify());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path() / c.folder),
                            std::filesystem::directory_iterator()),
              1);
  }
  m_wnd->EditPane().SetModify(false);
}

TEST_F(WorkspaceTest, FailedReadLeavesTheEditPaneAlone) {
  const std::string path = m_dir.Write("keep.txt", "kept");
  Create(path);
  EXPECT_FALSE(m_wnd->OpenFile(codec::FsPath(m_dir.File("nope.txt"))));
  EXPECT_EQ(EditText(*m_wnd), "kept");
  EXPECT_EQ(m_wnd->PathName().Bytes(), path);
}

TEST_F(WorkspaceTest, RecentEntryOfADeletedFileIsReportedAndRemoved) {
  const std::string gone = m_dir.Write("gone.txt", "g");
  const std::string open = m_dir.Write("open.txt", "o");
  Create(gone);
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(open)));
  ASSERT_EQ(m_wnd->RecentFiles()->GetSize(), 2);
  EXPECT_EQ((*m_wnd->RecentFiles())[1].Bytes(), gone);
  std::filesystem::remove(gone);
  test::Prompts().Clear();
  m_wnd->OpenRecentFile(1);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, gone + " を開くことができませんでした。");
  EXPECT_EQ(shown[1].text, "ファイルを開くのを中止しました。" + open + " ");
  EXPECT_EQ(m_wnd->RecentFiles()->GetSize(), 1);
  EXPECT_EQ(m_wnd->PathName().Bytes(), open);
}

// Beside the program's own list, the desktop's: the list file choosers and launchers show.
TEST_F(WorkspaceTest, OpenedAndSavedScriptsReachTheDesktopsRecentList) {
  const std::string list = platform::RecentlyUsedPath();
  std::filesystem::remove(list);
  const std::string opened = m_dir.Write("opened.cgi", "print 1;\n");
  const std::string saved = m_dir.File("saved as.cgi");
  Create();
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(opened)));
  test::Prompts().QueueFile(saved, codec::CharSet::Sjis);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  ASSERT_TRUE(m_wnd->CanClose());
  m_wnd.reset();  // its writer finishes first
  const std::string text = TempDir::Read(list);
  for (const std::string& path : {opened, saved})
    EXPECT_NE(text.find("<bookmark href=\"" + platform::RecentlyUsedUri(path) + "\""),
              std::string::npos)
        << path << "\n"
        << text;
}

TEST_F(WorkspaceTest, DroppingFilesOpensTheFirstOnly) {
  Create();
  const std::string a = m_dir.Write("a.txt", "A");
  const std::string b = m_dir.Write("b.txt", "B");
  m_wnd->OnPaneDropFiles({a, b, m_dir.File("c.txt")});
  EXPECT_EQ(m_wnd->PathName().Bytes(), a);
  EXPECT_EQ(EditText(*m_wnd), "A");
}

TEST_F(WorkspaceTest, CancelAtCloseKeepsEverythingAndWritesNoSettings) {
  Create();
  m_wnd->EditPane().ReplaceSel("x");
  test::Prompts().QueueAnswer(platform::IDCANCEL);
  EXPECT_FALSE(m_wnd->CanClose());
  EXPECT_FALSE(std::filesystem::exists(platform::StoreFilePath()) &&
               TempDir::Read(platform::StoreFilePath()).find("Stream") != std::string::npos);
  EXPECT_FALSE(m_wnd->CommandThread().IsBreak());  // the threads still run
  m_wnd->EditPane().SetModify(false);
}

TEST_F(WorkspaceTest, GoToLineSelectsTheLineAndReachesTheLastOne) {
  const std::string path = m_dir.Write("l.txt", "one\r\ntwo\r\nthree");
  Create(path);
  m_wnd->GoToLine(1);
  int s = 0, e = 0;
  m_wnd->EditPane().GetSel(s, e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 7);
  m_wnd->GoToLine(2);  // no final line break
  m_wnd->EditPane().GetSel(s, e);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 13);
  m_wnd->SelectPane(m_wnd->Pane(PANE_SETTING));
  m_wnd->GoToLine(7);  // past the end: nothing, not even a pane switch
  EXPECT_EQ(m_wnd->CurrentPaneIndex(), PANE_SETTING);
}

// Names as the file system has them, each beside a decoy: the file that a conversion of the
// name (to CP932, or of a raw byte to U+FFFD and back) would name instead. The named file is
// opened, saved and watched; no other file ever is.
class AnyNameTest : public WorkspaceTest {
 protected:
  struct Name {
    std::string script;  // full path, the file system's bytes
    std::string decoy;   // full path of the file a lossy conversion would name
  };

  void SetUp() override {
    WorkspaceTest::SetUp();
    std::filesystem::create_directory(m_dir.Path() / "names");
    m_folder = (m_dir.Path() / "names").string();
    const std::pair<const char*, const char*> names[] = {
        {"café.cgi", "caf??.cgi"},  // é has no CP932 form
        {"〜.cgi", "～.cgi"},       // CP932 takes the wave dash back as a full-width tilde
        {"한글.cgi", "??.cgi"},
        {"x\xFF.cgi", "x\xEF\xBF\xBD.cgi"},  // a byte that is no UTF-8, and its U+FFFD
    };
    for (auto [name, decoy] : names) {
      Name n{m_folder + "/" + name, m_folder + "/" + decoy};
      std::ofstream(n.script) << "print 'named';\n";
      std::ofstream(n.decoy) << "print 'decoy';\n";
      m_names.push_back(n);
    }
    m_held = m_dir.Write("held.cgi", "print 'held';");
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(m_watch, m_folder.c_str(),
                                IN_OPEN | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_ATTRIB),
              0);
  }
  void TearDown() override {
    close(m_watch);
    WorkspaceTest::TearDown();
  }

  static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

  // Names in the folder that were opened, made or changed since the last call.
  std::vector<std::string> Touched() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = read(m_watch, buffer, sizeof buffer)) > 0)
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        names.push_back(e->len ? e->name : ".");
        p += sizeof(inotify_event) + e->len;
      }
    return names;
  }

  // Since the last call nothing in the folder but `allowed` (file names) was opened, made or
  // changed, and every decoy is as it was made. The folder itself ("."), which the watcher
  // reads, and a save's temporary files (unnamed "#inode", or ".name.XXXXXX.tmp" beside the
  // named file) are the named file's own.
  void ExpectOnlyTouched(const std::vector<std::string>& allowed) {
    auto own = [&](const std::string& name) {
      if (name == "." || name[0] == '#') return true;
      for (const std::string& a : allowed)
        if (name == a || name.rfind("." + a + ".", 0) == 0) return true;
      return false;
    };
    for (const std::string& name : Touched())
      if (!own(name)) ADD_FAILURE() << "touched: " << name;
    for (const Name& n : m_names) EXPECT_EQ(TempDir::Read(n.decoy), "print 'decoy';\n");
  }

  std::string m_folder;
  std::vector<Name> m_names;
  std::string m_held;
  int m_watch = -1;
};

TEST_F(AnyNameTest, AtStartTheNamedFileOpens) {
  for (const Name& n : m_names) {
    SCOPED_TRACE(n.script);
    std::filesystem::remove(platform::StoreFilePath());
    m_wnd = std::make_unique<workspace::CWorkspaceWnd>(&m_frame, &m_panes);
    Touched();
    Create(n.script);
    EXPECT_TRUE(test::Prompts().Messages().empty());
    EXPECT_EQ(m_wnd->PathName().Bytes(), n.script);
    EXPECT_EQ(EditText(*m_wnd), "print 'named';\r\n");
    EXPECT_EQ(m_frame.title, "Morvane - [" + n.script + "]");
    ASSERT_EQ(m_wnd->RecentFiles()->GetSize(), 1);
    EXPECT_EQ((*m_wnd->RecentFiles())[0].Bytes(), n.script);
    m_wnd->CanClose();
    m_wnd.reset();
    ExpectOnlyTouched({NameOf(n.script)});
  }
}

TEST_F(AnyNameTest, AtStartARelativeNameInAFolderCp932CannotHoldOpensThere) {
  std::filesystem::create_directories(m_dir.Path() / "dé");
  std::filesystem::create_directories(m_dir.Path() / "d??");
  const std::string named = m_dir.Write("dé/x.cgi", "print 'named';\n");
  const std::string decoy = m_dir.Write("d?\?/x.cgi", "print 'decoy';\n");
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(m_dir.Path() / "dé");
  Create("x.cgi");
  EXPECT_EQ(m_wnd->PathName().Bytes(), named);
  EXPECT_EQ(EditText(*m_wnd), "print 'named';\r\n");
  m_wnd->CanClose();
  m_wnd.reset();
  std::filesystem::current_path(was);
  EXPECT_TRUE(test::Prompts().Messages().empty());
  EXPECT_EQ(TempDir::Read(decoy), "print 'decoy';\n");
  // The current directory is kept as it is named, for the next start.
  const std::string store = TempDir::Read(platform::StoreFilePath());
  EXPECT_NE(store.find("\"CurrentDirectory\"=\"" + (m_dir.Path() / "dé").string() + "\""),
            std::string::npos)
      << store;
}

TEST_F(AnyNameTest, TheOpenDialogsChoiceOpens) {
  Create(m_held);
  for (const Name& n : m_names) {
    SCOPED_TRACE(n.script);
    Touched();
    test::Prompts().Clear();
    test::Prompts().QueueFile(n.script, codec::CharSet::Ascii);
    EXPECT_TRUE(m_wnd->OpenFileWithDialog());
    EXPECT_TRUE(test::Prompts().Messages().empty());
    EXPECT_EQ(m_wnd->PathName().Bytes(), n.script);
    EXPECT_EQ(EditText(*m_wnd), "print 'named';\r\n");
    EXPECT_EQ(m_wnd->Settings().DefaultExt, "cgi");
    ExpectOnlyTouched({NameOf(n.script)});
  }
}

TEST_F(AnyNameTest, SaveAsWritesTheNamedFile) {
  Create(m_held);
  for (const Name& n : m_names) {
    SCOPED_TRACE(n.script);
    m_wnd->EditPane().SetSel(-1, -1);
    m_wnd->EditPane().ReplaceSel("\r\nexit;");
    Touched();
    test::Prompts().Clear();
    test::Prompts().QueueFile(n.script, codec::CharSet::Euc);
    ASSERT_TRUE(m_wnd->SaveFileAs());
    EXPECT_TRUE(test::Prompts().Messages().empty());
    EXPECT_EQ(m_wnd->PathName().Bytes(), n.script);
    EXPECT_EQ(m_frame.title, "Morvane - [" + n.script + "]");
    EXPECT_FALSE(m_wnd->EditPane().GetModify());
    EXPECT_EQ(TempDir::Read(n.script).rfind("print 'held';\nexit;", 0), 0u);
    ExpectOnlyTouched({NameOf(n.script)});
  }
  EXPECT_EQ(TempDir::Read(m_held), "print 'held';");
}

TEST_F(AnyNameTest, ADroppedFileOpensOnThePaneAndOnTheWindow) {
  Create(m_held);
  auto drop = [](QWidget* target, const std::string& path) {
    QMimeData mime;
    // As a file manager hands it over: the path's bytes percent-encoded in a URI list.
    mime.setData(QStringLiteral("text/uri-list"),
                 "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  for (QWidget* target :
       {static_cast<QWidget*>(m_wnd->EditPane().viewport()), static_cast<QWidget*>(m_wnd.get())}) {
    for (const Name& n : m_names) {
      SCOPED_TRACE(n.script);
      ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(m_held)));
      Touched();
      test::Prompts().Clear();
      drop(target, n.script);
      EXPECT_TRUE(test::Prompts().Messages().empty());
      EXPECT_EQ(m_wnd->PathName().Bytes(), n.script);
      EXPECT_EQ(EditText(*m_wnd), "print 'named';\r\n");
      ExpectOnlyTouched({NameOf(n.script)});
    }
  }
}

TEST_F(AnyNameTest, RecentEntriesAreStoredExactlyAndOpenAfterARestart) {
  Create(m_held);
  for (const Name& n : m_names) ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(n.script)));
  ASSERT_TRUE(m_wnd->CanClose());
  m_wnd.reset();
  const std::string store = TempDir::Read(platform::StoreFilePath());
  EXPECT_NE(store.find("\"file1\"=\"" + m_folder + "/x\\xff.cgi\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"file2\"=\"" + m_folder + "/한글.cgi\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"file3\"=\"" + m_folder + "/〜.cgi\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"file4\"=\"" + m_folder + "/café.cgi\""), std::string::npos) << store;

  m_wnd = std::make_unique<workspace::CWorkspaceWnd>(&m_frame, &m_panes);
  Create();
  Touched();
  CRecentFileList& list = *m_wnd->RecentFiles();
  ASSERT_EQ(list.GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].Bytes(), m_names[3 - i].script);
  for (int i = 3; i >= 0; --i) {
    const std::string path = list[i].Bytes();
    m_wnd->OpenRecentFile(i);
    EXPECT_TRUE(test::Prompts().Messages().empty());
    EXPECT_EQ(m_wnd->PathName().Bytes(), path);
    EXPECT_EQ(EditText(*m_wnd), "print 'named';\r\n");
    EXPECT_EQ(list[0].Bytes(), path);
  }
  ExpectOnlyTouched({"café.cgi", "〜.cgi", "한글.cgi", "x\xFF.cgi"});
}

TEST_F(WorkspaceTest, PerlColouringFollowsThePathAndTheFirstLine) {
  Create(m_dir.Write("notes.txt", "plain text\n"));
  auto perl = [&] { return m_wnd->EditPane().lexer() != nullptr; };
  EXPECT_FALSE(perl());
  test::Prompts().QueueFile(m_dir.File("a.cgi"), codec::CharSet::Sjis);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_TRUE(perl());
  ASSERT_TRUE(m_wnd->NewFile());
  EXPECT_FALSE(perl());
  const std::string tool = m_dir.Write("tool", "#!/usr/bin/perl -w\nprint 1;\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(tool)));
  EXPECT_TRUE(perl());
  // The colouring is chosen before the text goes in; the text and its state are the file's.
  EXPECT_EQ(m_wnd->EditPane().GetWholeText(), "#!/usr/bin/perl -w\r\nprint 1;\r\n");
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
  EXPECT_FALSE(m_wnd->EditPane().CanUndo());
  m_dir.Write("tool", "#!/bin/sh\necho 1\n");
  ASSERT_TRUE(m_wnd->ReloadFile());
  EXPECT_FALSE(perl());
  EXPECT_EQ(m_wnd->EditPane().GetWholeText(), "#!/bin/sh\r\necho 1\r\n");
}

}  // namespace
