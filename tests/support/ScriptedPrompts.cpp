/*
 * Takes the user's place behind the dialogs. A test queues answers beforehand; each dialog call
 * records its request, takes the oldest answer of its own kind and returns without waiting. The
 * four kinds have separate queues, so their order matters only within a kind. One mutex guards the
 * queues and the records, and the getters return copies, so a test can look at them while another
 * thread calls a dialog.
 */
#include "support/ScriptedPrompts.h"

#include "codec/TextCodec.h"

namespace test {

void ScriptedPrompts::QueueAnswer(int answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.push_back(answer);
}

void ScriptedPrompts::QueueFile(const std::string& path, codec::CharSet charSet) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_files.push_back({true, path, charSet});
}

// A cancel takes a place in the queue like a path does, so a test can script a cancelled dialog
// between two answered ones.
void ScriptedPrompts::QueueFileCancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_files.push_back({false, {}, codec::CharSet::Ascii});
}

void ScriptedPrompts::QueuePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_paths.push_back(path);
}

void ScriptedPrompts::QueueName(const std::string& name, bool checked) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_names.push_back({true, name, checked});
}

void ScriptedPrompts::QueueNameCancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_names.push_back({false, {}, false});
}

std::vector<platform::NameRequest> ScriptedPrompts::NameRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nameRequests;
}

std::vector<ShownMessage> ScriptedPrompts::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<platform::FileDialogRequest> ScriptedPrompts::FileRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fileRequests;
}

std::vector<platform::PathDialogRequest> ScriptedPrompts::PathRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pathRequests;
}

// Drops unused answers as well as the records, so that neither reaches the next test.
void ScriptedPrompts::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.clear();
  m_files.clear();
  m_paths.clear();
  m_messages.clear();
  m_fileRequests.clear();
  m_pathRequests.clear();
  m_names.clear();
  m_nameRequests.clear();
}

int ScriptedPrompts::MessageBox(const std::string& text, const std::string& caption,
                                unsigned type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_messages.push_back({text, caption, type});
  if (!m_answers.empty()) {
    int a = m_answers.front();
    m_answers.pop_front();
    return a;
  }
  // The low four bits choose the buttons; masking keeps other flags in `type` out of the
  // comparison. With no answer queued, a yes/no box gives IDNO, yes/no/cancel gives IDCANCEL and
  // the rest give IDOK.
  const unsigned buttons = type & 0xF;
  if (buttons == platform::MB_YESNO) return platform::IDNO;
  if (buttons == platform::MB_YESNOCANCEL) return platform::IDCANCEL;
  return platform::IDOK;
}

bool ScriptedPrompts::FileDialog(platform::FileDialogRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Recorded before the answer is filled in, so the record shows what the program passed.
  m_fileRequests.push_back(request);
  if (m_files.empty()) return false;
  FileAnswer a = m_files.front();
  m_files.pop_front();
  if (!a.ok) return false;
  request.strPath = codec::FsPath(a.path);
  request.nCharSet = a.charSet;
  return true;
}

bool ScriptedPrompts::PathDialog(platform::PathDialogRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pathRequests.push_back(request);
  if (m_paths.empty()) return false;
  std::string p = m_paths.front();
  m_paths.pop_front();
  // The empty entry is already off the queue here, so it cancels this one dialog only.
  if (p.empty()) return false;
  request.strPath = codec::FsPath(p);
  return true;
}

bool ScriptedPrompts::NameDialog(platform::NameRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nameRequests.push_back(request);
  if (m_names.empty()) return false;
  const NameAnswer a = m_names.front();
  m_names.pop_front();
  if (!a.ok) return false;
  request.strName = a.name;
  request.bChecked = a.checked;
  return true;
}

std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

}  // namespace test
