// The answers of a user who declines every question and every dialog, for benchmarks that drive
// the program's own windows.
#pragma once

#include <string>

#include "platform/Prompts.h"

namespace bench {

class NoPrompts : public platform::IPrompts {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned) override {
    return platform::IDNO;
  }
  bool FileDialog(platform::FileDialogRequest&) override { return false; }
  bool PathDialog(platform::PathDialogRequest&) override { return false; }
};

}  // namespace bench
