// The pane context menu, chosen by the control that has the keyboard focus.
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "codec/TextCodec.h"
#include "res/ContextMenu.h"
#include "res/Ids.h"
#include "workspace/ContextMenuBuilder.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {

// Finds the text pane that has the focus, builds the entries for it, runs the menu at the mouse
// pointer and passes the chosen id to the frame as a command.
void CWorkspaceWnd::ShowContextMenu() {
  const QPoint where = QCursor::pos();
  QWidget* focus = QApplication::focusWidget();
  ContextFocus kind = ContextFocus::Other;
  std::string selected;
  codec::TextCode code = codec::TextCode::Cp932;
  for (const PaneRecord& row : m_paneRecords) {
    // Rows without a text pane are passed over. If no row matches, kind stays Other and the
    // selection stays empty.
    if (!row.pText || focus != row.pText) continue;
    kind = row.contextFocus;
    selected = row.pText->GetSelText();
    code = row.pText->GetTextCode();
  }
  // With the focus outside the text panes, the code stored by an earlier menu stays.
  if (kind != ContextFocus::Other) m_contextCode = code;
  std::vector<int> entries = BuildContextMenu(kind, selected, m_strContextText, m_nContextLine);
  // The whole output of a pane that shows a part of it, from the history.
  const PaneIndex pane = kind == ContextFocus::Command  ? PANE_COMMAND
                         : kind == ContextFocus::Server ? PANE_SERVER
                                                        : PANE_NONE;
  if (pane != PANE_NONE && OffersWholeOutput(pane)) {
    // An id of 0 becomes a separator in the loop below.
    entries.push_back(0);
    entries.push_back(ids::ID_VIEW_WHOLE_OUTPUT);
  }
  QMenu menu(this);
  for (int id : entries) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action =
        menu.addAction(QString::fromStdU16String(codec::Cp932ToUtf16(res::ContextMenuText(id))));
    action->setData(id);
  }
  QAction* chosen = menu.exec(where);
  // exec returns null when the menu is dismissed without a choice.
  if (chosen && m_pFrame) m_pFrame->OnCommand(chosen->data().toInt());
}

}  // namespace workspace
