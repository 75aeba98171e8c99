// Breakpoints belong to a script for the session: opening another takes them away, opening
// the first again brings them back.
#include <QSignalSpy>

#include <vector>

#include "workspace/WorkspaceFixture.h"

namespace {

using test::WorkspaceTest;
using Lines = std::vector<int>;

TEST_F(WorkspaceTest, BreakpointsStayWithTheirScriptAcrossOpens) {
  const std::string a = m_dir.Write("a.pl", "1;\n2;\n3;\n4;\n5;\n");
  const std::string b = m_dir.Write("b.cgi", "1;\n2;\n3;\n");
  Create(a);
  editor::CScriptEdit& edit = m_wnd->EditPane();
  edit.SetBreakpoints({2, 5});
  QSignalSpy changed(&edit, &editor::CScriptEdit::breakpointsChanged);

  // The other script's text replaces the whole: none carried over, and the pane says so.
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(b)));
  EXPECT_TRUE(edit.Breakpoints().empty());
  EXPECT_GE(changed.count(), 1);
  edit.ToggleBreakpoint(1);
  // Moved by an edit before it is left, and kept as moved.
  edit.SetSel(0, 0);
  edit.ReplaceSel("0;\r\n");
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));

  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(a)));
  EXPECT_EQ(edit.Breakpoints(), (Lines{2, 5}));
  EXPECT_EQ(m_wnd->PathName().Bytes(), a);
  // A new script has none; the named ones keep theirs.
  ASSERT_TRUE(m_wnd->NewFile());
  EXPECT_TRUE(edit.Breakpoints().empty());
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(b)));
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));

  // A script that got shorter meanwhile keeps the breakpoints it still has lines for.
  m_dir.Write("a.pl", "1;\n2;\n3;\n");
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(a)));
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));
  // A reload of the same script keeps them too.
  edit.ToggleBreakpoint(3);
  ASSERT_TRUE(m_wnd->ReloadFile());
  EXPECT_EQ(edit.Breakpoints(), (Lines{2, 3}));
}

}  // namespace
