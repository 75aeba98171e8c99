// Whether a process a test started (or one of its children) has ended.
#pragma once

#include <sys/types.h>

namespace test {

// True once `pid` has ended, whether or not its parent has collected it yet: a killed process
// that is not ours lingers as a zombie until its new parent collects it.
bool IsGone(pid_t pid);

}  // namespace test
