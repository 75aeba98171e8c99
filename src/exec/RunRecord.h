// A finished run as a history entry: the settings the window named, what the request carried
// (command line, folder, environment block, code, time limit) and what came of it. A debug
// run makes its entry the same way and hands it to the same history::IRecorder::Record.
#pragma once

#include "exec/RunOutcome.h"
#include "exec/ThreadCommand.h"
#include "history/HistoryEntry.h"

namespace exec {

history::Entry RunEntry(const CommandRequest& request, RunOutcome outcome,
                        history::Kind kind = history::Kind::Run);

}  // namespace exec
