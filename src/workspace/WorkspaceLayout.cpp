// Pane selection and placement, the splitter bar and its dragging.
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "res/Ids.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {

// Shows the current pane over the whole window or, when it is split, below the Edit pane with a
// 2-pixel bar between them. SelectPane hides the old pane, starts the new one's work, places it
// through LayoutPane and then records it in m_pCurrentPane. Resizing and dragging change the
// stored heights, ToggleSplit changes a split flag, and each then calls LayoutPane again. Code
// that hides or moves panes notes the focus first and hands it to KeepFocusShown afterwards.
QWidget* CWorkspaceWnd::Pane(int index) {
  switch (index) {
    case PANE_EDIT: return &m_wndEdit;
    case PANE_COMMAND: return &m_wndCommand;
    case PANE_SERVER: return &m_wndServer;
    case PANE_BROWSER: return m_wndBrowser ? m_wndBrowser->Widget() : nullptr;
    case PANE_SETTING: return m_dlgSetting ? m_dlgSetting->Widget() : nullptr;
    default: return nullptr;
  }
}

int CWorkspaceWnd::PaneIndexOf(const QWidget* pane) const {
  if (pane == nullptr) return PANE_NONE;
  if (pane == &m_wndEdit) return PANE_EDIT;
  if (pane == &m_wndCommand) return PANE_COMMAND;
  if (pane == &m_wndServer) return PANE_SERVER;
  if (m_wndBrowser && pane == m_wndBrowser->Widget()) return PANE_BROWSER;
  if (m_dlgSetting && pane == m_dlgSetting->Widget()) return PANE_SETTING;
  return PANE_NONE;
}

int CWorkspaceWnd::SplitFlag(int paneIndex) const {
  switch (paneIndex) {
    case PANE_COMMAND: return m_settings.SplitCommand;
    case PANE_SERVER: return m_settings.SplitServer;
    case PANE_BROWSER: return m_settings.SplitBrowser;
    // The Edit and Settings panes have no flag, so IsSplit is false for them.
    default: return 0;
  }
}

bool CWorkspaceWnd::IsSplit(int paneIndex) const { return SplitFlag(paneIndex) != 0; }

QSize CWorkspaceWnd::sizeHint() const {
  return m_dlgSetting ? m_dlgSetting->Widget()->sizeHint() : QWidget::sizeHint();
}

// Gives the field itself so that dragging and resizing can change it; null for a pane without a
// stored height.
int* CWorkspaceWnd::HeightField(int paneIndex) {
  switch (paneIndex) {
    case PANE_COMMAND: return &m_nCommandHeight;
    case PANE_SERVER: return &m_nServerHeight;
    case PANE_BROWSER: return &m_nBrowserHeight;
    default: return nullptr;
  }
}

int CWorkspaceWnd::PaneHeight(int paneIndex) const {
  switch (paneIndex) {
    case PANE_COMMAND: return m_nCommandHeight;
    case PANE_SERVER: return m_nServerHeight;
    case PANE_BROWSER: return m_nBrowserHeight;
    default: return 0;
  }
}

void CWorkspaceWnd::HidePane(QWidget* pane) {
  const int index = PaneIndexOf(pane);
  switch (index) {
    case PANE_EDIT:
    case PANE_SETTING:
      pane->hide();
      break;
    case PANE_COMMAND:
      // Leaving the Command pane, or selecting it again, breaks its thread before the pane is
      // hidden.
      if (!m_threadCommand.IsBreak()) m_threadCommand.Break();
      [[fallthrough]];
    case PANE_SERVER:
    case PANE_BROWSER:
      pane->hide();
      // A split pane shares the window with the Edit pane, so both go. LayoutPane shows the Edit
      // pane again if the next layout needs it.
      if (IsSplit(index)) m_wndEdit.hide();
      break;
    default:
      break;
  }
}

// The browser and Settings objects must exist when their index is passed, as they are used
// unchecked.
QWidget* CWorkspaceWnd::FocusTarget(int paneIndex) {
  switch (paneIndex) {
    case PANE_EDIT: return &m_wndEdit;
    case PANE_COMMAND: return &m_wndCommand;
    case PANE_SERVER: return &m_wndServer;
    case PANE_BROWSER: return m_wndBrowser->FocusWidget();
    case PANE_SETTING: return m_dlgSetting->FirstField();
    default: return nullptr;
  }
}

// Null also when this window itself has the focus, since isAncestorOf does not count a widget as
// its own ancestor.
QWidget* CWorkspaceWnd::FocusInside() const {
  QWidget* focus = window()->focusWidget();
  return focus && isAncestorOf(focus) ? focus : nullptr;
}

// A null `before` means the focus was not inside this window, and it is then left where it is.
void CWorkspaceWnd::KeepFocusShown(QWidget* before) {
  if (!before) return;
  // A hidden widget must not keep the keys: they would go on editing what is not on screen.
  if (!before->isVisible()) {
    if (QWidget* target = FocusTarget(CurrentPaneIndex())) target->setFocus(Qt::OtherFocusReason);
  } else if (window()->focusWidget() != before) {
    before->setFocus(Qt::OtherFocusReason);  // shown again after it was hidden in between
  }
}

void CWorkspaceWnd::SelectPane(QWidget* pane) {
  // Guarded: a page's widget may go while the browser navigates.
  const QPointer<QWidget> focus = FocusInside();
  HidePane(m_pCurrentPane);
  switch (PaneIndexOf(pane)) {
    case PANE_EDIT:
      LayoutPane(pane);
      m_wndEdit.setFocus();
      break;
    case PANE_COMMAND:
      // The new run starts before m_pCurrentPane changes, so CurrentPaneIndex still tells of the
      // old pane during it.
      RunCommand();
      LayoutPane(pane);
      break;
    case PANE_SERVER:
      RequestServer();
      LayoutPane(pane);
      break;
    case PANE_BROWSER:
      NavigateBrowser();
      LayoutPane(pane);
      break;
    case PANE_SETTING:
      LayoutPane(pane);
      break;
    default:
      return;
  }
  m_pCurrentPane = pane;
  // The frame hands its focus to this window; typing should reach the pane the user sees.
  setFocusProxy(FocusTarget(CurrentPaneIndex()));
  // The Edit pane took the focus above, and restoring the old one would undo that. Other panes
  // leave the focus where it was while that widget is still visible, such as the Edit pane in a
  // split view.
  if (PaneIndexOf(pane) != PANE_EDIT) KeepFocusShown(focus);
  update();
  repaint();
  SendPaneSelected();
}

void CWorkspaceWnd::SendPaneSelected() {
  if (m_pFrame) m_pFrame->SendMessage(ids::WM_PANE_SELECTED, 0, 0);
}

void CWorkspaceWnd::Place(QWidget* w, int x, int y, int width, int height) {
  // A pane taller than the window would give a negative size: H = 50 and h = 60 make 50 - 60 - 2 =
  // -12 for the Edit pane, which becomes 0.
  w->setGeometry(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
  w->show();
}

void CWorkspaceWnd::LayoutPane(QWidget* pane) {
  const int W = width();
  const int H = height();
  const int index = PaneIndexOf(pane);
  switch (index) {
    case PANE_EDIT:
    case PANE_SETTING:
      Place(pane, 0, 0, W, H);
      break;
    case PANE_COMMAND:
    case PANE_SERVER:
    case PANE_BROWSER: {
      const int h = *HeightField(index);
      if (IsSplit(index)) {
        // With H = 400 and h = 100 the Edit pane gets rows 0 to 297, the bar 298 and 299, and the
        // lower pane starts at 300.
        Place(&m_wndEdit, 0, 0, W, H - h - 2);
        Place(pane, 0, H - h, W, h);
      } else {
        m_wndEdit.hide();
        Place(pane, 0, 0, W, H);
      }
      break;
    }
    default:
      break;
  }
}

void CWorkspaceWnd::ToggleSplit() {
  const int index = CurrentPaneIndex();
  int* flag = nullptr;
  switch (index) {
    case PANE_COMMAND: flag = &m_settings.SplitCommand; break;
    case PANE_SERVER: flag = &m_settings.SplitServer; break;
    case PANE_BROWSER: flag = &m_settings.SplitBrowser; break;
    default: return;
  }
  *flag = *flag == 0 ? 1 : 0;
  // Noted before LayoutPane, because hiding the Edit pane makes Qt move the focus away from it.
  const QPointer<QWidget> focus = FocusInside();
  LayoutPane(m_pCurrentPane);
  KeepFocusShown(focus);
  update();
}

void CWorkspaceWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int H = height();
  const int current = CurrentPaneIndex();
  if (current != PANE_EDIT && current != PANE_SETTING && current != PANE_NONE) {
    for (int i : {PANE_COMMAND, PANE_SERVER, PANE_BROWSER})
      if (IsSplit(i) && *HeightField(i) >= H) *HeightField(i) = H - 2;
    // Must follow the first loop, which can itself yield zero or less: at H = 2 a height of 5
    // becomes 0 there and 2 here. Both loops cover every split pane, not just the current one.
    for (int i : {PANE_COMMAND, PANE_SERVER, PANE_BROWSER})
      if (IsSplit(i) && *HeightField(i) <= 0) *HeightField(i) = 2;
  }
  if (m_pCurrentPane) LayoutPane(m_pCurrentPane);
}

void CWorkspaceWnd::paintEvent(QPaintEvent*) {
  const int current = CurrentPaneIndex();
  if (current != PANE_COMMAND && current != PANE_SERVER && current != PANE_BROWSER) return;
  if (!IsSplit(current)) return;
  const int h = *HeightField(current);
  QPainter painter(this);
  // Fills the gap LayoutPane leaves, so the offsets in both must agree.
  painter.fillRect(0, height() - h - 2, width(), 2, palette().color(QPalette::Button));
}

void CWorkspaceWnd::mousePressEvent(QMouseEvent* event) {
  // Qt keeps the mouse with this window while the button is held, as a capture would.
  if (event->button() == Qt::LeftButton) m_bDragging = 1;
  QWidget::mousePressEvent(event);
}

void CWorkspaceWnd::mouseMoveEvent(QMouseEvent* event) {
  const int H = height();
  int y = static_cast<int>(event->position().y());
  // A held button reports positions outside the window too. At H = 400, y = 410 becomes 398 and
  // leaves the lower pane 2 pixels, while y = -5 becomes 2 and gives it 398.
  if (y <= 0) y = 2;
  if (y >= H) y = H - 2;
  const int current = CurrentPaneIndex();
  if (m_bDragging && (current == PANE_COMMAND || current == PANE_SERVER ||
                      current == PANE_BROWSER) && IsSplit(current)) {
    *HeightField(current) = H - y;
    LayoutPane(m_pCurrentPane);
    update();
  }
  setCursor(Qt::SizeVerCursor);
  QWidget::mouseMoveEvent(event);
}

void CWorkspaceWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_bDragging = 0;
  } else if (event->button() == Qt::RightButton) {
    // The menu runs its own event loop, so the base class gets the release only after it has
    // closed.
    ShowContextMenu();
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace workspace
