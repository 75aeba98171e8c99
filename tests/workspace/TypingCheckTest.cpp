// The window thread's side of the check while typing, on a real Edit pane with the real perl:
// off it starts nothing; on, an outcome of a text the pane has moved past is never shown; the
// status line counts what perl said and names other files' lines.
#include "workspace/TypingCheck.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <string>

#include "editor/CheckMarks.h"
#include "editor/ScriptEdit.h"
#include "exec/CheckCommandLine.h"
#include "platform/QtGate.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "support/TempDir.h"

namespace {

using workspace::CTypingCheck;

struct NoHost : editor::IScriptEditHost {
  void OnPaneDoubleClick(editor::CScriptEdit&) override {}
  void OnPaneContextMenu(editor::CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

struct TypingCheckTest : ::testing::Test {
  QWidget window;
  NoHost host;
  editor::CScriptEdit edit;
  test::TempDir dir;
  int asked = 0;  // how often the check asked for its context
  std::shared_ptr<platform::CWindowGate> gate = platform::MakeQtWindowGate();
  std::unique_ptr<CTypingCheck> check;

  void SetUp() override {
    ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
    check = std::make_unique<CTypingCheck>(edit, gate, [this](CTypingCheck::Context& c) {
      ++asked;
      c.strCommandLine = exec::CheckCommandLine("/usr/bin/perl -wc", "");
      c.strDirectory = dir.Path().string();
      c.strEnvironment = std::string(1, '\0');
      return true;
    });
  }
  void TearDown() override {
    check.reset();
    gate->Close();
  }
  void SetText(const std::string& text) {
    edit.SetTextBytes(text.data(), static_cast<int>(text.size()));
  }
};

TEST_F(TypingCheckTest, OffNothingRunsWhateverIsTyped) {
  const std::string written = dir.File("written");
  SetText("BEGIN { open my $f, '>', '" + written + "' }\n");
  edit.SetSel(-1, -1);
  edit.ReplaceSel("# more\n");
  check->Schedule();
  QTest::qWait(CTypingCheck::kQuietMs * 2);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(check->IsChecking());
  EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(TypingCheckTest, AnOutcomeOfAnOlderTextIsNeverShown) {
  QSignalSpy checked(check.get(), &CTypingCheck::Checked);
  // The first text's check takes a second; the pane moves on while it runs.
  SetText("BEGIN { sleep 1 }\nmy $x = 1\nprint $x;\n");
  check->SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return check->IsChecking(); }, 5000));
  SetText("print 1;\n$y = ;\n");
  ASSERT_TRUE(checked.wait(10000));
  EXPECT_EQ(check->Marks().MarkedLines(true), std::vector<int>{2});
  EXPECT_EQ(check->StatusText(),
            res::Format(res::Text(res::TextId::CheckCounts), "1", "0", {}, {}));
  // Nothing more arrives from the first text.
  QTest::qWait(1500);
  EXPECT_EQ(checked.count(), 1);
  EXPECT_EQ(check->Marks().MarkedLines(true), std::vector<int>{2});
}

TEST_F(TypingCheckTest, OtherFilesAreNamedInTheStatusAndTurningOffClearsAll) {
  std::filesystem::create_directory(dir.Path() / "lib");
  dir.Write("lib/Bad.pm", "package Bad;\n1 +;\n1;\n");
  QSignalSpy checked(check.get(), &CTypingCheck::Checked);
  SetText("use lib 'lib';\nuse Bad;\n");
  check->SetEnabled(true);
  ASSERT_TRUE(checked.wait(10000));
  EXPECT_EQ(check->Marks().MarkedLines(true), std::vector<int>{2});
  const std::string other =
      res::Format(res::Text(res::TextId::CheckOtherLine), "lib/Bad.pm", "2", {}, {});
  EXPECT_NE(check->StatusText().find(other), std::string::npos) << check->StatusText();

  check->SetEnabled(false);
  EXPECT_TRUE(check->Marks().MarkedLines(true).empty());
  EXPECT_TRUE(check->StatusText().empty());
  const int before = asked;
  SetText("print 1;\n");
  QTest::qWait(CTypingCheck::kQuietMs * 2);
  EXPECT_EQ(asked, before);
}

}  // namespace
