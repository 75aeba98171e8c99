// The pane context menu, chosen by the control that has the keyboard focus.
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "codec/TextCodec.h"
#include "res/ContextMenu.h"
#include "workspace/ContextMenuBuilder.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {

void CWorkspaceWnd::ShowContextMenu() {
  const QPoint where = QCursor::pos();
  QWidget* focus = QApplication::focusWidget();
  ContextFocus kind = ContextFocus::Other;
  std::string selected;
  codec::TextCode code = codec::TextCode::Cp932;
  if (focus == &m_wndEdit) {
    kind = ContextFocus::Edit;
    selected = m_wndEdit.GetSelText();
    code = m_wndEdit.GetTextCode();
  } else if (focus == &m_wndCommand) {
    kind = ContextFocus::Command;
    selected = m_wndCommand.GetSelText();
    code = m_wndCommand.GetTextCode();
  } else if (focus == &m_wndServer) {
    kind = ContextFocus::Server;
    selected = m_wndServer.GetSelText();
    code = m_wndServer.GetTextCode();
  }
  if (kind != ContextFocus::Other) m_contextCode = code;
  const std::vector<int> entries = BuildContextMenu(kind, selected, m_strContextText,
                                                    m_nContextLine);
  QMenu menu(this);
  for (int id : entries) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(
        QString::fromStdU16String(codec::Cp932ToUtf16(res::ContextMenuText(id))));
    action->setData(id);
  }
  QAction* chosen = menu.exec(where);
  if (chosen && m_pFrame) m_pFrame->OnCommand(chosen->data().toInt());
}

}  // namespace workspace
