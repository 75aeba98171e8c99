/*
 * Shows a strip of tabs and tells the frame when the user picks another one. Create has to run
 * first, since it supplies the frame pointer, the tabs and the signal connection. A click goes
 * from currentChanged through OnSelChange to the frame, while m_bSetting holds back changes that
 * the code makes itself.
 */
#include "shell/TabBar.h"

#include <QPainter>
#include <QResizeEvent>

#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/DialogBuilder.h"
#include "shell/UiText.h"
#include "workspace/IFrameWindow.h"

namespace shell {

// The tab control is both a member and a child widget. It is destroyed as a member before the
// QWidget base is, which takes it off the child list, so it is not deleted twice.
CTabBar::CTabBar() : m_tab(this) {}

CTabBar::~CTabBar() = default;

bool CTabBar::Create(workspace::IFrameWindow* frame, QWidget* parent, int id) {
  if (!parent) return false;
  m_pFrame = frame;
  m_strClass = "MorvaneTabBar";
  m_nHeight = 25;
  setParent(parent);
  setObjectName(QString::number(id));
  SetControlId(this, id);
  setFixedHeight(m_nHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  hide();

  m_tab.setObjectName(QString::number(ids::IDC_TAB));
  SetControlId(&m_tab, ids::IDC_TAB);
  m_tab.setShape(QTabBar::RoundedSouth);
  m_tab.setDrawBase(false);
  m_tab.setExpanding(false);
  // Clicking a tab leaves the keyboard focus where it was.
  m_tab.setFocusPolicy(Qt::NoFocus);

  // Japanese monospace face, 12 pixels high; fontconfig supplies a stand-in when missing.
  m_font.setFamilies({ToQString(res::Text(res::TextId::DefaultFontName)),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
  m_font.setPixelSize(12);
  m_font.setWeight(QFont::Normal);
  m_tab.setFont(m_font);

  const res::TextId tabs[] = {res::TextId::TabEdit, res::TextId::TabRun, res::TextId::TabServer,
                              res::TextId::TabBrowser, res::TextId::TabSetting};
  // The first tab added to an empty QTabBar becomes current and emits currentChanged, so the flag
  // is up while the tabs go in, and the connection is made only afterwards.
  m_bSetting = true;
  for (res::TextId t : tabs) m_tab.addTab(ToQString(res::Text(t)));
  m_tab.setCurrentIndex(0);
  m_bSetting = false;
  connect(&m_tab, &QTabBar::currentChanged, this, [this](int) { OnSelChange(); });
  m_tab.show();
  return true;
}

QSize CTabBar::CalcFixedLayout() const {
  const QWidget* parent = parentWidget();
  return {parent ? parent->width() : 0, m_nHeight};
}

int CTabBar::GetCurSel() const { return m_tab.currentIndex(); }

void CTabBar::SetCurSel(int index) {
  // With five tabs, 0 to 4 are taken; -1 or 5 leaves the selection as it is.
  if (index < 0 || index >= m_tab.count()) return;
  // The earlier value is put back, not false, so a call from inside a guarded stretch does not
  // lift the guard early.
  const bool was = m_bSetting;
  m_bSetting = true;
  m_tab.setCurrentIndex(index);
  m_bSetting = was;
}

void CTabBar::OnSelChange() {
  if (m_bSetting || !m_pFrame) return;
  m_pFrame->OnTabSelChange();
}

void CTabBar::resizeEvent(QResizeEvent* event) {
  // The negative y hides the tab control's edge behind the bar's upper border.
  const QSize s = event->size();
  // A bar of 800 by 25 gives a control 798 wide covering rows -2 to 22, which leaves the side
  // borders and the bottom line at row 24 visible.
  m_tab.setGeometry(1, -2, s.width() - 2, s.height());
  m_tab.show();
  QWidget::resizeEvent(event);
}

void CTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace shell
