#include <sys/stat.h>

#include "platform/TextCodec.h"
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

TEST_F(WorkspaceTest, SaveAsShiftJisWritesCrLfAndMakesItTheCode) {
  const std::string path = m_dir.Write("e.cgi", kEucScript);
  Create(path);
  const std::string target = m_dir.File("s.pl");
  test::Prompts().QueueFile(target, ids::CHARSET_SJIS);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(TempDir::Read(target), kSjisOfEuc);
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
  m_dir.Write("tool", "#!/bin/sh\necho 1\n");
  ASSERT_TRUE(m_wnd->ReloadFile());
  EXPECT_FALSE(perl());
}

}  // namespace
