// The debugger's listener takes the connection of the process it waits for and no other.
#include "exec/DebugListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Process.h"
#include "platform/UniqueFd.h"

namespace {

using exec::CDebugListener;

// The kernel completes the connection while it waits in the listener's queue, so this returns
// before Accept is called and one thread can play both sides.
platform::CUniqueFd Connect(int port) {
  platform::CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// True for data as well as for a closed connection, so the caller has to look at what recv
// returns. False after 30 seconds or when poll fails.
bool WaitReadable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 30000) == 1;
}

TEST(DebugListener, RefusesAnotherProcessAndTakesTheStartedOne) {
  CDebugListener listener;
  ASSERT_TRUE(listener.Open());
  EXPECT_EQ(listener.Address(), "127.0.0.1:" + std::to_string(listener.Port()));

  // This process is not the one waited for, even when it comes first.
  platform::CUniqueFd intruder = Connect(listener.Port());
  // A process that connects, says hello and waits for the answer.
  platform::CUniqueFd inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(platform::CreatePipe(inRead, inWrite) && platform::CreatePipe(outRead, outWrite));
  // The script is passed inside single quotes on the command line, so it uses q{} and double
  // quotes only.
  const std::string script = "use IO::Socket::INET; my $s = IO::Socket::INET->new(PeerAddr => q{" +
                             listener.Address() +
                             "}) or die; print $s \"hello\\n\"; print scalar <$s>;";
  platform::CProcess process;
  // The explicit length keeps the NUL byte in the string; built from the literal alone it would be
  // empty.
  ASSERT_TRUE(process.Spawn("/usr/bin/perl -e '" + script + "'", std::string("\0", 1), "",
                            inRead.Get(), outWrite.Get()));
  // With this copy of the write end closed, the read further down sees an end of file if perl dies
  // early, instead of waiting forever.
  outWrite.Close();

  platform::CUniqueFd taken;
  ASSERT_TRUE(WaitReadable(listener.Fd()));
  // The intruder connected before perl was spawned, so it is first in the queue and this call
  // meets it.
  EXPECT_EQ(listener.Accept(process.Pid(), true, taken), CDebugListener::Accepted::Refused);
  EXPECT_FALSE(taken.IsOpen());
  char byte;
  ASSERT_TRUE(WaitReadable(intruder.Get()));
  // 0 is the end of the stream: the listener closed the refused connection and sent nothing on it.
  EXPECT_EQ(recv(intruder.Get(), &byte, 1, 0), 0);

  ASSERT_TRUE(WaitReadable(listener.Fd()));
  EXPECT_EQ(listener.Accept(process.Pid(), false, taken), CDebugListener::Accepted::Taken);
  ASSERT_TRUE(taken.IsOpen());
  ASSERT_TRUE(WaitReadable(taken.Get()));
  char hello[6];
  // MSG_WAITALL gathers the six bytes even if they arrive in pieces.
  EXPECT_EQ(recv(taken.Get(), hello, 6, MSG_WAITALL), 6);
  EXPECT_EQ(std::string(hello, 6), "hello\n");
  EXPECT_EQ(send(taken.Get(), "ok\n", 3, MSG_NOSIGNAL), 3);
  char out[3];
  EXPECT_EQ(read(outRead.Get(), out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "ok\n");
  // Both connections are used up, and an empty queue gives None at once rather than a wait.
  EXPECT_EQ(listener.Accept(process.Pid(), false, taken), CDebugListener::Accepted::None);
  process.Terminate();
  process.Reap();
}

}  // namespace
