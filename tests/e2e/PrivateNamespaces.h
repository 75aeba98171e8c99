// A network and a /tmp of the end-to-end suite's own.
//
// The program's Server pane always connects to port 80, which a user who is not root cannot
// bind and which another run or the machine's own web server may hold. In a network namespace
// of its own the suite's web server has port 80 of a loopback no one else shares. Its X server
// is then alone in that network too and would take display :0, whose socket and lock files live
// in /tmp: a /tmp of its own (a tmpfs in a mount namespace) keeps them apart from every other X
// server of the machine. For a user who is not root a user namespace comes first, mapping that
// user to itself, so the program runs unchanged and as the same user.
#pragma once

#include <string>

namespace e2e {

// Moves this process, and all it starts later, into new network and mount namespaces: the
// loopback is up, port 80 needs no privilege, /tmp is an empty tmpfs. Call while the process
// has one thread only, before anything is made in /tmp. Empty when done, otherwise why not (the
// process then keeps the machine's network and /tmp).
std::string EnterPrivateNamespaces();

// The reason EnterPrivateNamespaces gave at the start of the suite; empty when it succeeded.
const std::string& PrivateNamespacesFailure();
void SetPrivateNamespacesFailure(const std::string& reason);

}  // namespace e2e
