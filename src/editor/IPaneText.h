// The four text operations of a text pane (Edit, Run, Server), on the window thread.
// Texts are bytes in the pane's code (CP932, or UTF-8 for a UTF-8 script) with CR LF line ends;
// nothing is converted here but by SetTextIn and AppendTextIn.
#pragma once

#include <cstring>
#include <string_view>

#include "editor/TextStream.h"

#include "editor/StripReport.h"

namespace editor {

class IPaneText {
 public:
  virtual ~IPaneText() = default;
  // Replaces the whole content; returns the number of characters taken in.
  virtual int SetTextBytes(const char* bytes, int length) = 0;
  // Appends at the end (caret moved to the end before and after); returns characters taken in.
  virtual int AppendBytes(const char* bytes, int length) = 0;
  // Appends a run's standard error as AppendBytes does, drawn apart from its output where the
  // pane can do so.
  virtual int AppendErrorBytes(const char* bytes, int length) { return AppendBytes(bytes, length); }
  // The code of the bytes the two operations above take.
  virtual codec::TextCode PaneCode() const { return codec::TextCode::Cp932; }

  // The strip above the text (Run and Server panes): the report of the last run or answer, or
  // null while a new one is under way (the report shown is then out of date). A pane without
  // a strip ignores it.
  virtual void SetStrip(const StripReport* report) { (void)report; }
  // Text as it comes (a run's output, a server's answer), shown until the last text takes its
  // place: the bytes replace the text (`replace`) or go at its end, drawn as standard error
  // with `error`. A pane that does not show it ignores it.
  virtual void ShowLiveBytes(const char* bytes, int length, bool replace, bool error) {
    (void)bytes, (void)length, (void)replace, (void)error;
  }

  int SetText(const char* text) { return SetTextBytes(text, static_cast<int>(std::strlen(text))); }
  int AppendText(const char* text) {
    return AppendBytes(text, static_cast<int>(std::strlen(text)));
  }
  // `text` in `code`, converted to the pane's code where the two differ (what CP932 cannot
  // hold becomes '?').
  int SetTextIn(std::string_view text, codec::TextCode code);
  int AppendTextIn(std::string_view text, codec::TextCode code);
  // A run's output or (`error`) standard error in `code`, appended as AppendTextIn does.
  int AppendOutputIn(std::string_view text, codec::TextCode code, bool error);
};

}  // namespace editor
