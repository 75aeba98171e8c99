// Where a finished run or request is handed to be remembered. Record may be called from any
// thread and returns at once; the entry is written later, off the caller's thread.
#pragma once

#include "history/HistoryEntry.h"

namespace history {

class IRecorder {
 public:
  virtual ~IRecorder() = default;
  virtual void Record(Entry entry) = 0;
  // Whether entries are kept at all: a caller may skip gathering what would be dropped.
  virtual bool IsKeeping() const = 0;
};

}  // namespace history
