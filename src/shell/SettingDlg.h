// The Settings pane: a child pane made from template 131 whose fields are the live store of
// the command line, document root, host name, derived command line and address, option text,
// method, stream, whether a run gets a server's whole environment, and the extra variables.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "shell/DialogBuilder.h"
#include "workspace/ISettingPane.h"

class QComboBox;
class QKeyEvent;
class QScrollArea;

namespace shell {

class CSettingDlg : public QWidget, public workspace::ISettingPane {
  Q_OBJECT

 public:
  CSettingDlg();
  ~CSettingDlg() override;

  // Builds the pane from template `templateId` as a hidden child of `parent`, fills the method
  // list with "GET" (0) and "POST" (1) and selects "GET". False when it cannot be made.
  bool Create(int templateId, QWidget* parent);

  QWidget* Widget() override { return this; }

  // Field texts by control id, CP932; 1015 reads the selected method, 1033 uses CR LF line
  // ends. Unknown ids read as empty and ignore writes.
  std::string GetFieldText(int id) const override;
  void SetFieldText(int id, const std::string& text) override;
  // The same as native text: what the field holds in UTF-8, with the file system's own bytes
  // where a path holds bytes that are no UTF-8 (the file-name codec). For the command line,
  // document root, host, executed command line and address, and the stream of a UTF-8 script.
  std::string GetFieldNative(int id) const override;
  void SetFieldNative(int id, const std::string& text) override;

  // Called after every change of the command line, document root or host name (typed or
  // set): the workspace composes the executed command line and the address again.
  void SetRecomposeCallback(std::function<void()> recompose) override;
  void SetScriptUtf8Query(std::function<bool()> isUtf8) override;
  // Called with every key press in the pane or its fields before the field handles it; the
  // key then reaches the field as usual. The hook says whether it carried out a command.
  void SetAcceleratorHook(std::function<bool(QKeyEvent*)> hook);

  // Names every line of the extra environment (1035) that is refused, with why, in a message
  // box, the lines read in the script's code; true when there is none.
  bool CheckExtraEnvironment();

  QWidget* Control(int id) const { return m_builder.Control(id); }
  QWidget* FirstField() override;
  const CDialogBuilder& Builder() const { return m_builder; }
  // The whole template with the pane's edges: the size at which nothing needs scrolling.
  QSize sizeHint() const override;
  QScrollArea* ScrollArea() const { return m_pScroll; }

  QComboBox* m_cbMethod = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Ends here a key its field passed up whose command the hook has carried out.
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab go round the pane's own fields, as in a dialog.
  bool focusNextPrevChild(bool next) override;

 private:
  void OnBrowseProgram();
  void OnBrowseRoot();
  void OnBrowseUpload();
  void OnKeyFieldChange();
  // A field's text through one codec: CP932 or native.
  using ToBytes = std::function<std::string(const QString&)>;
  using FromBytes = std::function<QString(const std::string&)>;
  std::string GetField(int id, const ToBytes& toBytes) const;
  void SetField(int id, const std::string& text, const FromBytes& fromBytes);

  CDialogBuilder m_builder;
  QScrollArea* m_pScroll = nullptr;  // a child: holds the client area with the controls
  int m_nEdge = 0;                   // width of the client edge
  std::function<void()> m_recompose;
  std::function<bool()> m_scriptIsUtf8;
  std::function<bool(QKeyEvent*)> m_acceleratorHook;
  // The key press being delivered whose command the hook carried out; compared, never read.
  const QEvent* m_pCarriedOut = nullptr;
};

}  // namespace shell
