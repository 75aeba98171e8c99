// The bar along the frame's bottom edge with one tab per pane. It switches nothing itself:
// a user's change of tab is reported to the frame, which selects the pane and sets the tab.
#pragma once

#include <QFont>
#include <QSize>
#include <QTabBar>
#include <QWidget>

#include <string>

namespace workspace {
class IFrameWindow;
}

namespace shell {

class CTabBar : public QWidget {
  Q_OBJECT

 public:
  CTabBar();
  ~CTabBar() override;

  // Makes the bar (hidden) and its five tabs as a child of `parent`; reports go to `frame`.
  bool Create(workspace::IFrameWindow* frame, QWidget* parent, int id);

  // (parent client width, bar height); width 0 while there is no parent.
  QSize CalcFixedLayout() const;
  QSize sizeHint() const override { return CalcFixedLayout(); }
  QSize minimumSizeHint() const override { return {0, m_nHeight}; }

  // The selected tab, -1 for none. Setting it sends no report.
  int GetCurSel() const;
  void SetCurSel(int index);

  QTabBar& TabCtrl() { return m_tab; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnSelChange();

  workspace::IFrameWindow* m_pFrame = nullptr;
  std::string m_strClass;
  QTabBar m_tab;
  QFont m_font;
  int m_nHeight = 25;
  bool m_bSetting = false;  // inside SetCurSel: the change is not the user's
};

}  // namespace shell
