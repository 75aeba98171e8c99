// The four text operations of a text pane (Edit, Run, Server), on the window thread.
// Texts are CP932 bytes with CR LF line ends; nothing is converted here.
#pragma once

#include <cstring>

namespace editor {

class IPaneText {
 public:
  virtual ~IPaneText() = default;
  // Replaces the whole content; returns the number of characters taken in.
  virtual int SetTextBytes(const char* bytes, int length) = 0;
  // Appends at the end (caret moved to the end before and after); returns characters taken in.
  virtual int AppendBytes(const char* bytes, int length) = 0;

  int SetText(const char* text) { return SetTextBytes(text, static_cast<int>(std::strlen(text))); }
  int AppendText(const char* text) {
    return AppendBytes(text, static_cast<int>(std::strlen(text)));
  }
};

}  // namespace editor
