// The search and replace bar: dialog template 134 in a dock widget that docks only along the
// frame's top edge and may float. Its buttons send their control ids as commands.
#pragma once

#include <QDockWidget>

#include <functional>
#include <string>

#include "editor/TextStream.h"
#include "shell/DialogBuilder.h"

class QLineEdit;

namespace shell {

class CSearchBar : public QDockWidget {
  Q_OBJECT

 public:
  CSearchBar();
  ~CSearchBar() override;

  // Builds the controls; each button press calls `command` with the button's id.
  bool Create(QWidget* parent, int id, std::function<void(int)> command);

  // The fields as they stand, CP932, or in the code of the pane they go to.
  std::string SearchText() const;
  std::string ReplaceText() const;
  void SetSearchText(const std::string& text);
  std::string SearchText(codec::TextCode code) const;
  std::string ReplaceText(codec::TextCode code) const;
  void SetSearchText(const std::string& text, codec::TextCode code);

  QLineEdit* SearchField() const;   // 1026
  QLineEdit* ReplaceField() const;  // 32773
  QWidget* Control(int id) const { return m_builder.Control(id); }

 private:
  QWidget m_panel;
  CDialogBuilder m_builder;
  std::function<void(int)> m_command;
};

}  // namespace shell
