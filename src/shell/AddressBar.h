// The rebar's middle band: the address of the current pane (path, command line or URL) and
// the font size of the current text pane. Enter and list choices become messages to the frame.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include <string>

namespace workspace {
class IFrameWindow;
}

namespace shell {

class CAddressBar : public QWidget {
  Q_OBJECT

 public:
  CAddressBar();
  ~CAddressBar() override;

  // Makes the bar (hidden) and its two controls; `rect`'s size is the bar's fixed size.
  bool Create(workspace::IFrameWindow* frame, QWidget* parent, const QRect& rect, int id);

  // The fixed size given at creation; the band's minimum.
  QSize CalcFixedLayout() const { return m_rcDefault.size(); }
  QSize sizeHint() const override { return CalcFixedLayout(); }
  QSize minimumSizeHint() const override { return CalcFixedLayout(); }

  // For the frame. The text field holds native text (paths, command lines, addresses: UTF-8
  // and the file system's bytes); the size box CP932.
  std::string GetEditText() const;
  void SetEditText(const std::string& text);
  void SetEditReadOnly(bool readOnly);
  std::string GetComboText() const;
  void SetComboText(const std::string& text);
  void SetComboEnabled(bool enabled);

  QLineEdit& Edit() { return m_edit; }
  QComboBox& Combo() { return m_combo; }
  bool EditHadFocus() const { return m_bEditFocus != 0; }
  bool ComboHadFocus() const { return m_bComboFocus != 0; }

  // The C library's atoi on `text` (leading blanks, a sign, then digits), saturating instead
  // of overflowing.
  static int TextToInt(const std::string& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool OnEnter();
  void OnSelChange(int index);

  workspace::IFrameWindow* m_pFrame = nullptr;
  std::string m_strClass;
  QFont m_font;
  QLineEdit m_edit;
  QComboBox m_combo;
  QLineEdit* m_pComboEdit = nullptr;  // the size box's own text field
  int m_bEditFocus = 0;
  int m_bComboFocus = 0;
  QRect m_rcDefault;
};

}  // namespace shell
