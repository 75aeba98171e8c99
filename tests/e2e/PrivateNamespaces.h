// A network of the end-to-end suite's own.
//
// The program's Server pane always connects to port 80, which a user who is not root cannot
// bind and which another run or the machine's own web server may hold. In a network namespace
// of its own the suite's web server has port 80 of a loopback no one else shares. Its X server
// listens only on an abstract socket, which belongs to that network too, so it never takes the
// socket of another X server of the machine (its lock file in /tmp still keeps its display
// number apart). For a user who is not root a user namespace comes first, mapping that user to
// itself, so the program runs unchanged and as the same user.
#pragma once

#include <string>

namespace e2e {

// Moves this process, and all it starts later, into a new network namespace: the loopback is
// up and port 80 needs no privilege. Call while the process has one thread only. Empty when
// done, otherwise why not (the process then keeps the machine's network).
std::string EnterPrivateNamespaces();

// The reason EnterPrivateNamespaces gave at the start of the suite; empty when it succeeded.
const std::string& PrivateNamespacesFailure();
void SetPrivateNamespacesFailure(const std::string& reason);

}  // namespace e2e
