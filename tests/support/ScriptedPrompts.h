// Answers the program's dialogs from a script and records what was asked.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Prompts.h"

namespace test {

struct ShownMessage {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  unsigned type;
};

class ScriptedPrompts : public platform::IPrompts {
 public:
  // Queued answers; a message box with no queued answer returns IDOK (or IDCANCEL when the
  // box has no OK button), a file dialog with none is cancelled.
  void QueueAnswer(int answer);
  // The path as the file system spells it; handed back as the dialog does.
  void QueueFile(const std::string& path, codec::CharSet charSet);
  void QueueFileCancel();
  void QueuePath(const std::string& path);  // empty = cancel
  // A name dialog's answer: the typed name (UTF-8) and the box's state; none queued cancels.
  void QueueName(const std::string& name, bool checked = false);
  void QueueNameCancel();

  std::vector<ShownMessage> Messages() const;
  std::vector<platform::FileDialogRequest> FileRequests() const;
  std::vector<platform::PathDialogRequest> PathRequests() const;
  std::vector<platform::NameRequest> NameRequests() const;
  void Clear();

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  bool FileDialog(platform::FileDialogRequest& request) override;
  bool PathDialog(platform::PathDialogRequest& request) override;
  bool NameDialog(platform::NameRequest& request) override;

 private:
  struct FileAnswer {
    bool ok;
    std::string path;
    codec::CharSet charSet;
  };
  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
  std::deque<FileAnswer> m_files;
  std::deque<std::string> m_paths;
  struct NameAnswer {
    bool ok;
    std::string name;
    bool checked;
  };
  std::deque<NameAnswer> m_names;
  std::vector<platform::NameRequest> m_nameRequests;
  std::vector<ShownMessage> m_messages;
  std::vector<platform::FileDialogRequest> m_fileRequests;
  std::vector<platform::PathDialogRequest> m_pathRequests;
};

// The scripted prompts installed by the test main (gui tests).
ScriptedPrompts& Prompts();

// UTF-8 source text to CP932, for expectations.
std::string Sj(const char* utf8);

}  // namespace test
