// The table of pane records, pane selection and placement, the splitter bar and its dragging.
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "res/Ids.h"
#include "workspace/WorkspaceWnd.h"

namespace workspace {

// Drives pane selection, placement and the splitter from one table of records, so the code that
// shows, hides or sizes a pane reads its record instead of testing which pane it is. SelectPane
// hides the pane being left, runs the new pane's show action, lays it out and then settles the
// focus. ToggleSplit, resizing and dragging change a flag or height through the record's pointers,
// then call LayoutPane again. The table must be filled after the browser and Settings panes exist,
// because it asks both for their widgets.
void CWorkspaceWnd::MakePaneRecords() {
  using namespace ids;
  // The pane pointer is captured by value, because the returned function is kept in the table long
  // after this call ends.
  auto text = [](editor::CScriptEdit* pane) { return [pane]() -> QWidget* { return pane; }; };
  m_paneRecords[PANE_EDIT] = {
      .pWidget = &m_wndEdit,
      .pText = &m_wndEdit,
      .focusTarget = text(&m_wndEdit),
      .bTakesFocus = true,
      .nSelectCommand = ID_SELECT_EDITER,
      .bAddressShowsPath = true,
      .contextFocus = ContextFocus::Edit,
  };
  m_paneRecords[PANE_COMMAND] = {
      .pWidget = &m_wndCommand,
      .pText = &m_wndCommand,
      .pSplit = &m_settings.SplitCommand,
      .pHeight = &m_nCommandHeight,
      .pfnShow = &CWorkspaceWnd::RunCommand,
      .pfnHide = &CWorkspaceWnd::BreakRun,
      .focusTarget = text(&m_wndCommand),
      .nSelectCommand = ID_SELECT_COMMAND,
      .nAddressField = IDC_SET_RUNLINE,
      .contextFocus = ContextFocus::Command,
  };
  m_paneRecords[PANE_SERVER] = {
      .pWidget = &m_wndServer,
      .pText = &m_wndServer,
      .pSplit = &m_settings.SplitServer,
      .pHeight = &m_nServerHeight,
      .pfnShow = &CWorkspaceWnd::RequestServer,
      .focusTarget = text(&m_wndServer),
      .nSelectCommand = ID_SELECT_SERVER,
      .nAddressField = IDC_SET_URL,
      .contextFocus = ContextFocus::Server,
  };
  // Without pText, printing and point size calls pass this pane by.
  m_paneRecords[PANE_BROWSER] = {
      .pWidget = m_wndBrowser->Widget(),
      .pSplit = &m_settings.SplitBrowser,
      .pHeight = &m_nBrowserHeight,
      .pfnShow = &CWorkspaceWnd::NavigateBrowser,
      .focusTarget = [this] { return m_wndBrowser->FocusWidget(); },
      .nSelectCommand = ID_SELECT_BROWSER,
      .nAddressField = IDC_SET_URL,
  };
  m_paneRecords[PANE_SETTING] = {
      .pWidget = m_dlgSetting->Widget(),
      .focusTarget = [this] { return m_dlgSetting->FirstField(); },
      .nSelectCommand = ID_SELECT_SETTING,
  };
}

const PaneRecord& CWorkspaceWnd::Row(PaneIndex index) const {
  // Stands in for PANE_NONE, so callers test a record's pointers and need no check of the index;
  // static, so the returned reference stays valid.
  static const PaneRecord none;
  return index == PANE_NONE ? none : m_paneRecords[index];
}

PaneIndex CWorkspaceWnd::PaneIndexOf(const QWidget* pane) const {
  if (pane == nullptr) return PANE_NONE;
  for (int i = 0; i < res::PANE_COUNT; ++i)
    if (m_paneRecords[i].pWidget == pane) return static_cast<PaneIndex>(i);
  return PANE_NONE;
}

// False means either that the pane has no show action or that the action itself reported failure.
bool CWorkspaceWnd::RunPaneAction(PaneIndex index) {
  const PaneRecord& row = Row(index);
  return row.pfnShow && (this->*row.pfnShow)();
}

bool CWorkspaceWnd::IsSplit(PaneIndex index) const {
  const PaneRecord& row = Row(index);
  return row.pSplit && *row.pSplit != 0;
}

QSize CWorkspaceWnd::sizeHint() const {
  return m_dlgSetting ? m_dlgSetting->Widget()->sizeHint() : QWidget::sizeHint();
}

int CWorkspaceWnd::PaneHeight(PaneIndex index) const {
  const PaneRecord& row = Row(index);
  return row.pHeight ? *row.pHeight : 0;
}

void CWorkspaceWnd::BreakRun() {
  if (!m_threadCommand.IsBreak()) m_threadCommand.Break();
}

void CWorkspaceWnd::HidePane(QWidget* pane) {
  const PaneIndex index = PaneIndexOf(pane);
  // Also the way out on the first selection, when there is no pane to leave.
  if (index == PANE_NONE) return;
  const PaneRecord& row = Row(index);
  if (row.pfnHide) (this->*row.pfnHide)();
  pane->hide();
  // A split pane shares the window with the editor, so both have to go.
  if (IsSplit(index)) m_wndEdit.hide();
}

QWidget* CWorkspaceWnd::FocusInside() const {
  QWidget* focus = window()->focusWidget();
  return focus && isAncestorOf(focus) ? focus : nullptr;
}

void CWorkspaceWnd::KeepFocusShown(QWidget* before) {
  // Null when the focus was outside this window's children or its widget has since been destroyed;
  // the focus is then left alone.
  if (!before) return;
  // A hidden widget must not keep the keys: they would go on editing what is not on screen.
  if (!before->isVisible()) {
    const PaneRecord& row = Row(CurrentPaneIndex());
    if (QWidget* target = row.focusTarget ? row.focusTarget() : nullptr)
      target->setFocus(Qt::OtherFocusReason);
  } else if (window()->focusWidget() != before) {
    before->setFocus(Qt::OtherFocusReason);  // shown again after it was hidden in between
  }
}

void CWorkspaceWnd::SelectPane(QWidget* pane) {
  // Guarded: a page's widget may go while the browser navigates.
  const QPointer<QWidget> focus = FocusInside();
  // Hiding comes before the show action: selecting the Run pane again first breaks the old run,
  // then starts the new one.
  HidePane(m_pCurrentPane);
  const PaneIndex index = PaneIndexOf(pane);
  if (index == PANE_NONE) return;
  const PaneRecord& row = Row(index);
  // The result is ignored on purpose: a refused run or request leaves its message in the pane,
  // which must still be shown.
  if (row.pfnShow) (this->*row.pfnShow)();
  LayoutPane(pane);
  if (row.bTakesFocus) row.focusTarget()->setFocus();
  // Until here m_pCurrentPane names the pane being left, also during the show action.
  m_pCurrentPane = pane;
  // The frame hands its focus to this window; typing should reach the pane the user sees.
  setFocusProxy(row.focusTarget());
  if (!row.bTakesFocus) KeepFocusShown(focus);
  update();
  repaint();
  if (m_pFrame) m_pFrame->OnPaneSelected();
}

void CWorkspaceWnd::Place(QWidget* w, int x, int y, int width, int height) {
  // In a split window 50 high with a pane height of 60, the editor's height comes to 50 - 60 - 2 =
  // -12 and is set to 0.
  w->setGeometry(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
  w->show();
}

void CWorkspaceWnd::LayoutPane(QWidget* pane) {
  const int W = width();
  const int H = height();
  const PaneIndex index = PaneIndexOf(pane);
  if (index == PANE_NONE) return;
  const PaneRecord& row = Row(index);
  // No height means no split: the editor and the Settings pane fill the window.
  if (!row.pHeight) {
    Place(pane, 0, 0, W, H);
  } else if (IsSplit(index)) {
    const int h = *row.pHeight;
    // With H = 400 and h = 100 the editor takes rows 0 to 297, the bar 298 and 299, and the pane
    // starts at 300.
    Place(&m_wndEdit, 0, 0, W, H - h - 2);
    Place(pane, 0, H - h, W, h);
  } else {
    // The editor may still be showing from a split layout.
    m_wndEdit.hide();
    Place(pane, 0, 0, W, H);
  }
}

void CWorkspaceWnd::ToggleSplit() {
  int* flag = Row(CurrentPaneIndex()).pSplit;
  if (!flag) return;
  *flag = *flag == 0 ? 1 : 0;
  // Read before LayoutPane, which may hide the editor while it has the focus.
  const QPointer<QWidget> focus = FocusInside();
  LayoutPane(m_pCurrentPane);
  KeepFocusShown(focus);
  update();
}

void CWorkspaceWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int H = height();
  // While an output pane is current, every split one keeps its height inside the window.
  if (Row(CurrentPaneIndex()).pSplit) {
    for (const PaneRecord& row : m_paneRecords) {
      if (!row.pSplit || *row.pSplit == 0) continue;
      // A height of 500 in a window 300 high becomes 298, which leaves the editor 0 rows beside
      // the bar. The smaller value is kept when the window grows again.
      if (*row.pHeight >= H) *row.pHeight = H - 2;
      // Catches what the line above yields in a tiny window: H = 2 gives 0, raised to 2.
      if (*row.pHeight <= 0) *row.pHeight = 2;
    }
  }
  if (m_pCurrentPane) LayoutPane(m_pCurrentPane);
}

void CWorkspaceWnd::paintEvent(QPaintEvent*) {
  const PaneIndex current = CurrentPaneIndex();
  if (!IsSplit(current)) return;
  const int h = *Row(current).pHeight;
  QPainter painter(this);
  // Fills the two rows LayoutPane leaves free, so both must use the same offsets.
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
  // During a drag the pointer can leave the window. With H = 400, y = -5 becomes 2 and the pane
  // gets 398 rows; y = 450 becomes 398 and it keeps 2.
  if (y <= 0) y = 2;
  if (y >= H) y = H - 2;
  const PaneIndex current = CurrentPaneIndex();
  if (m_bDragging && IsSplit(current)) {
    *Row(current).pHeight = H - y;
    LayoutPane(m_pCurrentPane);
    // The bar has moved with the new height and must be painted at its new place.
    update();
  }
  setCursor(Qt::SizeVerCursor);
  QWidget::mouseMoveEvent(event);
}

void CWorkspaceWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_bDragging = 0;
  } else if (event->button() == Qt::RightButton) {
    ShowContextMenu();
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace workspace
