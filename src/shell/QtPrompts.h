// The program's questions as Qt dialogs.
#pragma once

#include <QMessageBox>

#include "platform/Prompts.h"

namespace shell {

class CQtPrompts : public platform::IPrompts {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  bool FileDialog(platform::FileDialogRequest& request) override;
  bool PathDialog(platform::PathDialogRequest& request) override;
  bool NameDialog(platform::NameRequest& request) override;

  // Sets up `box` for a message of `type` (buttons and icon of the MB_* values).
  static void SetUpBox(QMessageBox& box, const std::string& text, const std::string& caption,
                       unsigned type);
  // The answer for the button the user pressed.
  static int AnswerOf(QMessageBox::StandardButton button);
};

}  // namespace shell
