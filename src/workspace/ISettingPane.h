// What the workspace window needs of its Settings pane: the live fields of the command line,
// the server and the request. The pane is a window of the shell, made by the factory the main
// frame hands in (IPaneFactory).
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace workspace {

class ISettingPane {
 public:
  virtual ~ISettingPane() = default;

  // The pane's window.
  virtual QWidget* Widget() = 0;
  // Field texts by control id in CP932, and as native text (see CSettingDlg).
  virtual std::string GetFieldText(int id) const = 0;
  virtual void SetFieldText(int id, const std::string& text) = 0;
  virtual std::string GetFieldNative(int id) const = 0;
  virtual void SetFieldNative(int id, const std::string& text) = 0;
  // Called after every change of the command line, document root or host name.
  virtual void SetRecomposeCallback(std::function<void()> recompose) = 0;
  // Asked whether the script's text is UTF-8: the pane then reads the extra environment as
  // native text, as a run does, rather than as CP932.
  virtual void SetScriptUtf8Query(std::function<bool()> isUtf8) = 0;
  // Called with the box's id after the user or the program changed a check box.
  virtual void SetCheckBoxCallback(std::function<void(int id)> changed) = 0;
  // The first field in the pane's tab order, or the pane when it has none.
  virtual QWidget* FirstField() = 0;
};

}  // namespace workspace
