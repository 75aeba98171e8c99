#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <fstream>

#include "platform/TextCodec.h"
#include "platform/UserStore.h"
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
  Create("  \"" + path + "\"  ");
  EXPECT_EQ(m_wnd->PathName(), path);
  EXPECT_EQ(m_frame.title, "Morvane - [" + path + "]");
  EXPECT_EQ(m_wnd->CurrentPaneIndex(), PANE_EDIT);
  EXPECT_TRUE(test::Prompts().Messages().empty());
}

TEST_F(WorkspaceTest, StartsWithANewScriptWhenTheFileIsMissing) {
  const std::string path = m_dir.File("missing.cgi");
  Create(path);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, path + Sj(" を開くことができませんでした。"));
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_TRUE(m_wnd->PathName().empty());
  EXPECT_EQ(m_frame.title, "Morvane");
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_SJIS);
}

TEST_F(WorkspaceTest, WhiteSpaceOnlyArgumentIsNoArgument) {
  Create(" \t ");
  EXPECT_TRUE(test::Prompts().Messages().empty());
  EXPECT_TRUE(m_wnd->PathName().empty());
}

TEST_F(WorkspaceTest, EucScriptOpensConvertedAndSavesBackAsEucWithLf) {
  const std::string path = m_dir.Write("e.cgi", kEucScript);
  Create(path);
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_EUC);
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
  test::Prompts().QueueFile(target, ids::CHARSET_SJIS);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(target), "print \"\x83\x93\";\nexit;\n");  // read with LF
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_SJIS);
  EXPECT_EQ(m_wnd->PathName(), target);
  EXPECT_EQ(m_wnd->Settings().DefaultExt, "pl");
  const auto requests = test::Prompts().FileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].bOpen);
  EXPECT_EQ(requests[0].nCharSet, ids::CHARSET_EUC);  // preset with the current code
  EXPECT_EQ(requests[0].strDefaultExt, "txt");
}

TEST_F(WorkspaceTest, AutomaticAndExplicitEucReadsGiveTheSameText) {
  // A long file so that characters straddle the reader's blocks.
  std::string euc;
  for (int i = 0; i < 40000; ++i) euc += (i % 7 == 0) ? "a\n" : "\xA5\xF3";
  const std::string path = m_dir.Write("big.txt", euc);
  Create(path);
  const std::string automatic = EditText(*m_wnd);
  test::Prompts().QueueFile(path, ids::CHARSET_EUC);
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(EditText(*m_wnd), automatic);
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_EUC);
}

TEST_F(WorkspaceTest, EmptyAndAsciiFilesGetCodeFourAndSaveUnchanged) {
  const std::string empty = m_dir.Write("empty.txt", "");
  Create(empty);
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_ASCII);
  EXPECT_EQ(EditText(*m_wnd), "");
  const std::string ascii = m_dir.Write("a.txt", "a\r\nb\r\n");
  ASSERT_TRUE(m_wnd->OpenFile(ascii));
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_ASCII);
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
      {"the first line break decides", "a\nb\r\n", 4, "a\nb\n", "\n"},
      {"no line break", "a", 4, "a", "\n"},
      {"EUC-JP, LF", kEucScript, 2, kEucScript, "\n"},
      {"EUC-JP, CR LF, is written with LF", kEucCrLf, 2, kEucScript, "\n"},
  };
  Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.Write("l.cgi", c.file);
    ASSERT_TRUE(m_wnd->OpenFile(path));
    EXPECT_EQ(m_wnd->FileCharSet(), c.code);
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_EQ(TempDir::Read(path), c.saved);
    m_wnd->EditPane().SetSel(-1, -1);
    m_wnd->EditPane().ReplaceSel("#x\r\n");
    ASSERT_TRUE(m_wnd->SaveFile());
    EXPECT_EQ(TempDir::Read(path), c.saved + "#x" + c.lineEnd);
  }
}

TEST_F(WorkspaceTest, NewScriptIsWrittenWithLf) {
  const std::string crlf = m_dir.Write("crlf.cgi", "a\r\n");
  Create(crlf);
  ASSERT_TRUE(m_wnd->NewFile());  // forgets the CR LF of the script before
  m_wnd->EditPane().ReplaceSel("a\r\nb\r\n");
  const std::string path = m_dir.File("new.cgi");
  test::Prompts().QueueFile(path, ids::CHARSET_SJIS);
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
  const std::string euc = "print \"\xA5\xF3\";\n# \x8E\xB1" "a \x8F\xB0\xA1 z\n";
  const std::string path = m_dir.Write("k.cgi", euc);
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), ids::CHARSET_EUC);
  const std::string shown = "print \"\x83\x93\";\r\n# \xB1" "a ? z\r\n";
  EXPECT_EQ(EditText(*m_wnd), shown);
  test::Prompts().QueueFile(path, ids::CHARSET_EUC);  // the same through the block reader
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_EQ(EditText(*m_wnd), shown);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(TempDir::Read(path), "print \"\xA5\xF3\";\n# \x8E\xB1" "a ? z\n");

  // Shift-JIS ｱ followed by a letter, saved as EUC-JP.
  const std::string sjis = m_dir.Write("s.cgi", "x=\xB1" "a\n");
  ASSERT_TRUE(m_wnd->OpenFile(sjis));
  ASSERT_EQ(m_wnd->FileCharSet(), ids::CHARSET_SJIS);
  const std::string target = m_dir.File("e.cgi");
  test::Prompts().QueueFile(target, ids::CHARSET_EUC);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(target), "x=\x8E\xB1" "a\n");
}

TEST_F(WorkspaceTest, CharactersAcrossTheReaderAndWriterBlocksStayWhole) {
  // Lines of 9 bytes in EUC-JP and 7 in CP932: over many blocks of 4096 or 65536 bytes every
  // kind of character is cut at every place.
  std::string euc, sjis, saved;
  for (int i = 0; i < 80000; ++i) {
    euc += "\x8E\xB1" "a\x8F\xB0\xA1\xA4\xA2\n";
    sjis += "\xB1" "a?\x82\xA0\r\n";
    saved += "\x8E\xB1" "a?\xA4\xA2\n";
  }
  const std::string path = m_dir.Write("big.cgi", euc);
  Create();
  test::Prompts().QueueFile(path, ids::CHARSET_EUC);
  ASSERT_TRUE(m_wnd->OpenFileWithDialog());
  EXPECT_TRUE(EditText(*m_wnd) == sjis);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_TRUE(TempDir::Read(path) == saved);
}

TEST_F(WorkspaceTest, SaveQuestionComesBeforeTheOpenDialog) {
  Create();
  m_wnd->EditPane().ReplaceSel("x");
  test::Prompts().QueueAnswer(platform::IDCANCEL);
  EXPECT_FALSE(m_wnd->OpenFileWithDialog());
  EXPECT_TRUE(test::Prompts().FileRequests().empty());
  EXPECT_EQ(test::Prompts().Messages().back().text, Sj("新規ファイルの内容を保存しますか？"));
  EXPECT_TRUE(m_wnd->EditPane().GetModify());

  const std::string other = m_dir.Write("o.txt", "other");
  test::Prompts().QueueAnswer(platform::IDNO);
  test::Prompts().QueueFile(other, ids::CHARSET_ASCII);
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
  test::Prompts().QueueFile(impossible, ids::CHARSET_EUC);
  EXPECT_FALSE(m_wnd->SaveFileAs());
  EXPECT_EQ(test::Prompts().Messages().back().text,
            impossible + Sj(" を保存することができませんでした。"));
  EXPECT_EQ(m_wnd->PathName(), path);
  EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_ASCII);
  EXPECT_TRUE(m_wnd->EditPane().GetModify());
  EXPECT_EQ(EditText(*m_wnd), "old\r\nnew");
  EXPECT_EQ(TempDir::Read(path), "old\r\n");
}

TEST_F(WorkspaceTest, FailedReadLeavesTheEditPaneAlone) {
  const std::string path = m_dir.Write("keep.txt", "kept");
  Create(path);
  EXPECT_FALSE(m_wnd->OpenFile(m_dir.File("nope.txt")));
  EXPECT_EQ(EditText(*m_wnd), "kept");
  EXPECT_EQ(m_wnd->PathName(), path);
}

TEST_F(WorkspaceTest, RecentEntryOfADeletedFileIsReportedAndRemoved) {
  const std::string gone = m_dir.Write("gone.txt", "g");
  const std::string open = m_dir.Write("open.txt", "o");
  Create(gone);
  ASSERT_TRUE(m_wnd->OpenFile(open));
  ASSERT_EQ(m_wnd->RecentFiles()->GetSize(), 2);
  EXPECT_EQ((*m_wnd->RecentFiles())[1], gone);
  std::filesystem::remove(gone);
  test::Prompts().Clear();
  m_wnd->OpenRecentFile(1);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, gone + Sj(" を開くことができませんでした。"));
  EXPECT_EQ(shown[1].text, Sj("ファイルを開くのを中止しました。") + open + " ");
  EXPECT_EQ(m_wnd->RecentFiles()->GetSize(), 1);
  EXPECT_EQ(m_wnd->PathName(), open);
}

TEST_F(WorkspaceTest, DroppingFilesOpensTheFirstOnly) {
  Create();
  const std::string a = m_dir.Write("a.txt", "A");
  const std::string b = m_dir.Write("b.txt", "B");
  m_wnd->OnPaneDropFiles({a, b, m_dir.File("c.txt")});
  EXPECT_EQ(m_wnd->PathName(), a);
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

// Names that CP932 cannot hold exactly, each beside the file its CP932 form names: the decoy
// that a conversion to CP932 would open, save, run and watch instead.
class UnheldPathTest : public WorkspaceTest {
 protected:
  struct Name {
    std::string script;  // full path, UTF-8
    std::string decoy;   // full path of the file its CP932 form names
    std::string shown;   // the path as the messages show it (CP932)
  };

  void SetUp() override {
    WorkspaceTest::SetUp();
    std::filesystem::create_directory(m_dir.Path() / "names");
    m_folder = (m_dir.Path() / "names").string();
    for (auto [name, decoy] : {std::pair{"café.cgi", "caf??.cgi"}, {"〜.cgi", "～.cgi"}}) {
      Name n{m_folder + "/" + name, m_folder + "/" + decoy, Sj((m_folder + "/" + name).c_str())};
      std::ofstream(n.script) << "print 'named';\n";
      std::ofstream(n.decoy) << "print 'decoy';\n";
      ASSERT_EQ(platform::Cp932ToUtf8(n.shown), n.decoy);  // what a CP932 path would open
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

  // The folder is as it was made: the same names, each with its own content.
  void ExpectFolderUntouched() {
    EXPECT_EQ(Touched(), std::vector<std::string>{});
    size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_folder)) {
      (void)e;
      ++count;
    }
    EXPECT_EQ(count, 2 * m_names.size());
    for (const Name& n : m_names) {
      EXPECT_EQ(TempDir::Read(n.script), "print 'named';\n");
      EXPECT_EQ(TempDir::Read(n.decoy), "print 'decoy';\n");
    }
  }

  std::string m_folder;
  std::vector<Name> m_names;
  std::string m_held;
  int m_watch = -1;
};

TEST_F(UnheldPathTest, AtStartTheFileIsRefusedAndANewScriptBegins) {
  Create(m_names[0].script);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, m_names[0].shown + Sj(" を開くことができませんでした。"));
  EXPECT_EQ(m_wnd->PathName(), "");
  EXPECT_EQ(EditText(*m_wnd), "");
  EXPECT_EQ(m_frame.title, "Morvane");
  EXPECT_EQ(m_wnd->RecentFiles()->GetSize(), 0);
  ExpectFolderUntouched();
}

TEST_F(UnheldPathTest, AtStartARelativeNameInAFolderCp932CannotHoldIsRefused) {
  std::filesystem::create_directories(m_dir.Path() / "dé");
  std::filesystem::create_directories(m_dir.Path() / "d??");
  m_dir.Write("dé/x.cgi", "print 'named';\n");
  const std::string decoy = m_dir.Write("d?\?/x.cgi", "print 'decoy';\n");
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(m_dir.Path() / "dé");
  Create("x.cgi");
  m_wnd->CanClose();  // the settings keep no current directory that would come back as d??
  m_wnd.reset();
  std::filesystem::current_path(was);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, decoy + Sj(" を開くことができませんでした。"));
  EXPECT_EQ(TempDir::Read(platform::StoreFilePath()).find("d??"), std::string::npos);
}

TEST_F(UnheldPathTest, TheOpenDialogsChoiceIsRefused) {
  Create(m_held);
  Touched();
  for (const Name& n : m_names) {
    SCOPED_TRACE(n.script);
    test::Prompts().Clear();
    test::Prompts().QueueFile(n.script, ids::CHARSET_ASCII);
    EXPECT_FALSE(m_wnd->OpenFileWithDialog());
    const auto shown = test::Prompts().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, n.shown + Sj(" を開くことができませんでした。"));
    EXPECT_EQ(m_wnd->PathName(), m_held);
    EXPECT_EQ(EditText(*m_wnd), "print 'held';");
    EXPECT_EQ(m_wnd->RecentFiles()->GetSize(), 1);
  }
  ExpectFolderUntouched();
}

TEST_F(UnheldPathTest, SaveAsToTheNameIsRefusedAndNothingIsWritten) {
  Create(m_held);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel("exit;\n");
  Touched();
  for (const Name& n : m_names) {
    SCOPED_TRACE(n.script);
    test::Prompts().Clear();
    test::Prompts().QueueFile(n.script, ids::CHARSET_EUC);
    EXPECT_FALSE(m_wnd->SaveFileAs());
    const auto shown = test::Prompts().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, n.shown + Sj(" を保存することができませんでした。"));
    EXPECT_EQ(m_wnd->PathName(), m_held);
    EXPECT_EQ(m_wnd->FileCharSet(), ids::CHARSET_ASCII);
    EXPECT_TRUE(m_wnd->EditPane().GetModify());
  }
  ExpectFolderUntouched();
  EXPECT_EQ(TempDir::Read(m_held), "print 'held';");
  m_wnd->EditPane().SetModify(false);
}

TEST_F(UnheldPathTest, ADroppedFileIsRefusedOnThePaneAndOnTheWindow) {
  Create(m_held);
  Touched();
  auto drop = [](QWidget* target, const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  for (QWidget* target : {static_cast<QWidget*>(m_wnd->EditPane().viewport()),
                          static_cast<QWidget*>(m_wnd.get())}) {
    for (const Name& n : m_names) {
      SCOPED_TRACE(n.script);
      test::Prompts().Clear();
      drop(target, n.script);
      const auto shown = test::Prompts().Messages();
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[0].text, n.shown + Sj(" を開くことができませんでした。"));
      EXPECT_EQ(shown[1].text, Sj("ファイルを開くのを中止しました。") + m_held + " ");
      EXPECT_EQ(m_wnd->PathName(), m_held);
      EXPECT_EQ(EditText(*m_wnd), "print 'held';");
    }
  }
  ExpectFolderUntouched();
  // A Japanese name that CP932 holds still opens.
  const std::string held = m_dir.Write("スクリプト.cgi", "print 'kana';");
  test::Prompts().Clear();
  drop(m_wnd->EditPane().viewport(), held);
  EXPECT_EQ(test::Prompts().Messages().size(), 0u);
  EXPECT_EQ(m_wnd->PathName(), Sj(held.c_str()));
  EXPECT_EQ(EditText(*m_wnd), "print 'kana';");
}

TEST_F(UnheldPathTest, ARecentEntryIsRefusedRemovedAndNeverWrittenBackAsAnotherName) {
  const std::string store = platform::StoreFilePath();
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  std::ofstream(store) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\"
                       << platform::Cp932ToUtf8(platform::ProfileKey()) << "\\Recent]\n"
                       << "\"file1\"=\"" << m_names[0].script << "\"\n"
                       << "\"file2\"=\"" << m_names[1].script << "\"\n"
                       << "\"file3\"=\"" << m_held << "\"\n";
  Create();
  Touched();
  CRecentFileList& list = *m_wnd->RecentFiles();
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list[0], m_names[0].shown);
  EXPECT_FALSE(list.IsExact(0));
  EXPECT_FALSE(list.IsExact(1));
  EXPECT_TRUE(list.IsExact(2));

  m_wnd->OpenRecentFile(0);
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, m_names[0].shown + Sj(" を開くことができませんでした。"));
  EXPECT_EQ(shown[1].text, Sj("ファイルを開くのを中止しました。 "));
  EXPECT_EQ(m_wnd->PathName(), "");
  ASSERT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list[0], m_names[1].shown);
  ExpectFolderUntouched();

  // At close the entry left is not written in its CP932 form, which names the decoy.
  ASSERT_TRUE(m_wnd->CanClose());
  m_wnd.reset();
  const std::string text = TempDir::Read(store);
  EXPECT_EQ(text.find("caf??"), std::string::npos);
  EXPECT_EQ(text.find("～"), std::string::npos);
  EXPECT_NE(text.find("\"file1\"=\"" + m_held + "\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\"file2\""), std::string::npos) << text;
}

TEST_F(WorkspaceTest, PerlColouringFollowsThePathAndTheFirstLine) {
  Create(m_dir.Write("notes.txt", "plain text\n"));
  auto perl = [&] { return m_wnd->EditPane().lexer() != nullptr; };
  EXPECT_FALSE(perl());
  test::Prompts().QueueFile(m_dir.File("a.cgi"), ids::CHARSET_SJIS);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_TRUE(perl());
  ASSERT_TRUE(m_wnd->NewFile());
  EXPECT_FALSE(perl());
  const std::string tool = m_dir.Write("tool", "#!/usr/bin/perl -w\nprint 1;\n");
  ASSERT_TRUE(m_wnd->OpenFile(tool));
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
