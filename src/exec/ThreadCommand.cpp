#include "exec/ThreadCommand.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "editor/PaneFit.h"
#include "exec/CgiHeaders.h"
#include "exec/CharCode.h"
#include "exec/EucConverter.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "platform/UniqueFd.h"
#include "platform/WaitList.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace exec {
namespace {

using Clock = std::chrono::steady_clock;
using res::Text;
using res::TextId;

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr size_t kWriteChunk = 64 * 1024;

int64_t MillisSince(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

// Defined with the output's blocks below.
size_t HeldBack(const std::string& text, int charSet);

// The output as it comes, as the pane shows it: converted from EUC-JP for code 2, a character
// or a CR LF cut by the end of what came held back for the next piece.
class CLiveText {
 public:
  explicit CLiveText(int charSet)
      : m_nCharSet(charSet), m_converter(CEucConverter::FromEuc) {}
  std::string Take(const char* bytes, size_t length) {
    std::string text = std::move(m_strHeld);
    m_strHeld.clear();
    if (m_nCharSet == ids::CHARSET_EUC)
      m_converter.Convert(bytes, length, text);
    else
      text.append(bytes, length);
    const size_t hold = HeldBack(text, m_nCharSet);
    m_strHeld.assign(text, text.size() - hold, hold);
    text.resize(text.size() - hold);
    return text;
  }

 private:
  int m_nCharSet;
  CEucConverter m_converter;
  std::string m_strHeld;
};

// The report of a run that ended by itself.
editor::StripReport ExitReport(int status, int64_t millis, const std::string& output, int charSet) {
  editor::StripReport report;
  report.kind = WIFSIGNALED(status) ? editor::StripReport::Kind::Signalled
                                    : editor::StripReport::Kind::Exited;
  report.nCode = WIFSIGNALED(status)  ? WTERMSIG(status)
                 : WIFEXITED(status) ? WEXITSTATUS(status)
                                     : -1;
  report.nMillis = millis;
  const CgiHeaders headers = ParseCgiHeaders(output);
  if (headers.bFound) {
    report.strHeaders =
        charSet == ids::CHARSET_EUC ? EucToSjis(headers.strBlock) : headers.strBlock;
    report.nCgiStatus = headers.nStatus;
  }
  return report;
}

}  // namespace

// What the process wrote, up to kOutputKeep bytes.
struct CThreadCommand::Output {
  std::string bytes;
  uint64_t nTotal = 0;       // bytes read from the pipe, kept or dropped
  bool bEnd = false;         // end of file seen
  bool bReadFailed = false;  // a read failed otherwise

  // One read of at most `limit` bytes; what goes beyond the kept head is dropped. Returns the
  // bytes taken from the pipe, 0 when nothing more comes now (no data, end, failure).
  size_t ReadOnce(int fd, size_t limit) {
    char scratch[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd, scratch, std::min(limit, sizeof scratch));
      if (n > 0) {
        nTotal += static_cast<uint64_t>(n);
        const size_t keep = std::min(static_cast<size_t>(n), kOutputKeep - bytes.size());
        bytes.append(scratch, keep);
        return static_cast<size_t>(n);
      }
      if (n == 0) {
        bEnd = true;
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN) {
        bReadFailed = true;
      }
      return 0;
    }
  }

  // Only what is in the pipe now: a process it started may still hold the write end.
  void ReadPending(int fd) {
    int pending = 0;
    if (!bEnd && ioctl(fd, FIONREAD, &pending) != 0) bReadFailed = true;
    for (size_t left = pending > 0 ? static_cast<size_t>(pending) : 0; left > 0 && !bEnd;) {
      const size_t took = ReadOnce(fd, left);
      if (took == 0) break;
      left -= took;
    }
  }
};

CThreadCommand::CThreadCommand()
    : m_pEventQuit(std::make_unique<platform::CEvent>(true)),
      m_pEventStart(std::make_unique<platform::CEvent>(true)),
      m_pEventBreak(std::make_unique<platform::CEvent>(true)) {}

CThreadCommand::~CThreadCommand() {
  if (m_thread.joinable()) {
    Quit();
    m_thread.join();
  }
}

void CThreadCommand::SetOutput(editor::CPaneWriter runPane) {
  m_runPane = std::move(runPane);
  m_live.SetPoster([pane = m_runPane](std::function<void(editor::IPaneText&)> fn) mutable {
    pane.Post(std::move(fn));
  });
}

bool CThreadCommand::CreateThread() {
  if (m_thread.joinable()) return false;
  if (!m_pEventQuit->IsValid() || !m_pEventStart->IsValid() || !m_pEventBreak->IsValid())
    return false;
  try {
    m_thread = std::thread([this] { RunLoop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CThreadCommand::SetRequest(CommandRequest request) {
  std::lock_guard<std::mutex> lock(m_mutexRequest);
  m_request = std::move(request);
}

bool CThreadCommand::Start() {
  m_bBreak = false;
  m_pEventStart->Set();
  // The command thread has a process to start: it goes first, instead of waiting for this
  // (the window) thread to finish handling the key and painting on the core they share.
  sched_yield();
  return true;
}

bool CThreadCommand::Break() {
  m_bBreak = true;
  m_pEventBreak->Set();
  return true;
}

bool CThreadCommand::Quit() {
  m_bBreak = true;
  m_pEventQuit->Set();
  return true;
}

void CThreadCommand::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CThreadCommand::RunLoop() {
  for (;;) {
    m_state = State::Idle;
    if (platform::WaitForAny({m_pEventQuit.get(), m_pEventStart.get()}, -1, -1) != 1) break;
    // A break asked while idle is forgotten.
    m_pEventStart->Reset();
    m_pEventBreak->Reset();
    CommandRequest request;
    {
      std::lock_guard<std::mutex> lock(m_mutexRequest);
      request = m_request;
    }
    m_state = State::Running;
    Closing closing;
    if (!Run(request, closing)) break;
    // The run's last texts, its strip and what the window does once they are shown go in one
    // hand-off, after which the run counts as completed.
    m_runPane.Invoke([&](editor::IPaneText& pane) {
      if (closing) closing(pane);
      if (m_fnRunShown) m_fnRunShown();
    });
    m_state = State::Pausing;
    ++m_nCompletedRuns;
    // The pause waits for quit only; a start asked meanwhile stays set for the idle wait.
    if (platform::WaitForAny({m_pEventQuit.get()}, -1, request.dwPause) != platform::kWaitTimeout)
      break;
  }
  m_state = State::Ended;
}

bool CThreadCommand::Run(const CommandRequest& request, Closing& closing) {
  using Kind = editor::StripReport::Kind;
  // The process is started before the waiting line is shown, so that it does not wait for the
  // window thread; the pane shows the same lines in the same order.
  platform::CUniqueFd inRead, inWrite, outRead, outWrite;
  TextId failure = TextId::Count;
  platform::CProcess process;
  if (!platform::CreatePipe(inRead, inWrite) || !platform::SetNonBlocking(inWrite.Get()))
    failure = TextId::ErrInputPipe;
  else if (!platform::CreatePipe(outRead, outWrite) || !platform::SetNonBlocking(outRead.Get()))
    failure = TextId::ErrOutputPipe;
  else if (!process.Spawn(request.strCommandLine, request.environment, request.strDirectory,
                          inRead.Get(), outWrite.Get()))
    failure = TextId::ErrProcess;
  const auto started = Clock::now();
  // Handed over without waiting for the window thread, which may still be busy with the key
  // that started the run: the worker goes on to watch the process meanwhile.
  m_runPane.Post([](editor::IPaneText& pane) {
    pane.SetTextIn(Text(TextId::MsgRunWait), editor::TextCode::Cp932);
    // The strip's last report is out of date from here on.
    pane.SetStrip(nullptr);
  });
  if (failure != TextId::Count) {
    editor::StripReport report;
    report.kind = Kind::NotStarted;
    closing = [failure, report](editor::IPaneText& pane) {
      pane.AppendTextIn(Text(failure), editor::TextCode::Cp932);
      pane.SetStrip(&report);
    };
    return true;
  }
  inRead.Close();
  outWrite.Close();

  // While the process runs: write the stream as the pipe takes it and keep the head of the
  // output, so that neither a process that does not read nor one that writes much stalls
  // the wait; only an event, the process's end or the time limit ends it. What is kept goes
  // to the pane as it comes, without waiting for the window thread.
  Output output;
  CLiveText live(request.nScriptCharSet);
  size_t liveFrom = 0;  // kept bytes already on their way to the pane
  auto liveAt = started;
  const bool showLive = m_bLiveOutput;
  if (showLive) LiveBegin();
  auto offerLive = [&] {
    LiveOffer(live.Take(output.bytes.data() + liveFrom, output.bytes.size() - liveFrom));
    liveFrom = output.bytes.size();
    liveAt = Clock::now();
  };
  const std::string& stream = request.strStream;
  size_t written = 0;
  if (stream.empty()) inWrite.Close();
  // The limit counts from the end of the input; while the stream is still being written it
  // counts from the start, so that it also ends a process that never reads.
  auto limitFrom = Clock::now();
  enum class Outcome { Ended, Restart, Break, Timeout, Failed } outcome;
  for (;;) {
    platform::CWaitList list;
    const int quit = list.AddEvent(*m_pEventQuit);
    const int start = list.AddEvent(*m_pEventStart);
    const int brk = list.AddEvent(*m_pEventBreak);
    const int end = list.AddProcess(process.PidFd());
    const int in = inWrite.IsOpen() ? list.AddWritable(inWrite.Get()) : -10;
    const int out = output.bEnd ? -10 : list.AddReadable(outRead.Get());
    int64_t left = -1;
    if (request.dwWaitTime != kNoLimit)
      left = std::max<int64_t>(
          0, static_cast<int64_t>(request.dwWaitTime) - MillisSince(limitFrom));
    // Kept output that waits for the pane wakes the worker when its time has come.
    int64_t wait = left;
    const bool liveWaiting = showLive && output.bytes.size() > liveFrom;
    if (liveWaiting) {
      const int64_t due = std::max<int64_t>(0, kLiveIntervalMs - MillisSince(liveAt));
      wait = left < 0 ? due : std::min(left, due);
    }
    const int r = list.Wait(wait);
    if (r == quit) {
      // Ended as a break ends it, without a word: the window may be going and is not waited for.
      LiveEnd();
      if (process.Terminate()) process.Reap();
      return false;
    }
    if (r == start) { outcome = Outcome::Restart; break; }
    if (r == brk) { outcome = Outcome::Break; break; }
    if (r == end) { outcome = Outcome::Ended; break; }
    if (r == platform::kWaitFailed) { outcome = Outcome::Failed; break; }
    // Ready output must not hold off the time limit; input the pipe takes at once is still
    // written, as a blocking write would have done.
    const bool limitPassed =
        left == 0 ||
        (left > 0 && MillisSince(limitFrom) >= static_cast<int64_t>(request.dwWaitTime));
    if ((r == platform::kWaitTimeout && (limitPassed || !liveWaiting)) || (left == 0 && r != in)) {
      outcome = Outcome::Timeout;
      break;
    }
    if (r == out) {
      output.ReadOnce(outRead.Get(), SIZE_MAX);  // one read, then the events again
    } else if (r == in) {
      const size_t chunk = std::min(kWriteChunk, stream.size() - written);
      const ssize_t n = platform::WriteWithoutSigpipe(inWrite.Get(), stream.data() + written, chunk);
      if (n > 0) written += static_cast<size_t>(n);
      const bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
      if (failed)
        m_runPane.Post([](editor::IPaneText& pane) {
          pane.AppendTextIn(Text(TextId::ErrStream), editor::TextCode::Cp932);
        });
      if (failed || written == stream.size()) {
        inWrite.Close();  // the process sees the end of its input
        limitFrom = Clock::now();
      }
    }
    if (showLive && output.bytes.size() > liveFrom &&
        (output.bytes.size() - liveFrom >= kLiveBytes || MillisSince(liveAt) >= kLiveIntervalMs))
      offerLive();
  }
  // From here the run's own text takes the place of whatever came as it ran.
  LiveEnd();
  const int64_t millis = MillisSince(started);

  if (outcome != Outcome::Ended) {
    std::vector<std::string> lines;
    editor::StripReport report;
    report.kind = Kind::Timeout;
    if (outcome == Outcome::Restart) {
      lines.push_back(Text(TextId::MsgRestart));
      report.kind = Kind::Restart;
    }
    if (outcome == Outcome::Break) {
      lines.push_back(Text(TextId::MsgBreak));
      report.kind = Kind::Break;
    }
    if (outcome == Outcome::Timeout) lines.push_back(Text(TextId::MsgTimeout));
    report.nMillis = millis;
    const bool terminated = process.Terminate();
    if (terminated) process.Reap();
    lines.push_back(Text(terminated ? TextId::ErrTerminated : TextId::ErrTerminateFailed));
    // What it printed before it was ended is what a user debugging a hang needs: it goes
    // above these lines. With nothing printed the waiting line stays.
    output.ReadPending(outRead.Get());
    if (output.nTotal == 0) {
      closing = [lines, report](editor::IPaneText& pane) {
        for (const std::string& line : lines) pane.AppendTextIn(line, editor::TextCode::Cp932);
        pane.SetStrip(&report);
      };
    } else {
      closing = ShowOutput(output, request.nScriptCharSet, lines, report);
    }
    return true;
  }

  m_state = State::Reading;
  inWrite.Close();
  output.ReadPending(outRead.Get());
  const int status = process.Reap();
  outRead.Close();
  closing = ShowOutput(output, request.nScriptCharSet, {},
                       ExitReport(status, millis, output.bytes, request.nScriptCharSet));
  return true;
}

void CThreadCommand::LiveBegin() { m_live.Begin(); }

void CThreadCommand::LiveOffer(std::string text) { m_live.Offer(std::move(text)); }

void CThreadCommand::LiveEnd() { m_live.End(); }

namespace {

bool IsLeadByte(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when the last byte of CP932 `text` starts a double-byte character.
bool EndsInLeadByte(const std::string& text) {
  size_t i = 0;
  while (i + 1 < text.size()) i += IsLeadByte(text[i]) ? 2 : 1;
  return i + 1 == text.size() && IsLeadByte(text[i]);
}

// The last bytes of a piece of output (CP932 for code 2 once converted, as it is otherwise)
// that wait for the next piece: a CR whose LF may follow, a lead byte of code 3 or 4, a UTF-8
// character the piece's end cut (the converter holds an EUC-JP one itself).
size_t HeldBack(const std::string& text, int charSet) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  if (charSet == ids::CHARSET_UTF8) return platform::Utf8CutTail(text);
  return charSet != ids::CHARSET_EUC && EndsInLeadByte(text) ? 1 : 0;
}

// The output as the pane takes it in, one append per block read (4096 bytes with what was held
// back in front), converted to CP932 for code 2, as it is for UTF-8. A block never ends inside
// a character or between the CR and LF of a line break, which the pane would take as two
// characters: such last bytes wait for the next block (a lone lead byte at the very end is not
// shown).
std::vector<std::string> OutputBlocks(const std::string& bytes, int charSet, size_t block) {
  const bool euc = charSet == ids::CHARSET_EUC;
  CEucConverter converter(CEucConverter::FromEuc);
  std::vector<std::string> blocks;
  std::string held;  // output bytes held back (a CR, a lead byte of code 3 or 4, a cut UTF-8
                     // character)
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t take = std::min(block - held.size() - converter.Held(), bytes.size() - pos);
    std::string text;
    if (euc) {
      // The converter holds a cut character itself; a held CR passes through it unchanged.
      converter.Convert(held.data(), held.size(), text);
      converter.Convert(bytes.data() + pos, take, text);
    } else {
      text = held + bytes.substr(pos, take);
    }
    pos += take;
    held.clear();
    if (pos < bytes.size()) {
      const size_t hold = HeldBack(text, charSet);
      held.assign(text, text.size() - hold, hold);
      text.resize(text.size() - hold);
    }
    if (!text.empty()) blocks.push_back(std::move(text));
  }
  return blocks;
}

// Bytes of the process's output that make the first `shown` bytes of its CP932 form.
uint64_t SourceBytes(const std::string& bytes, int charSet, size_t shown) {
  if (charSet != ids::CHARSET_EUC) return shown;
  CEucConverter euc(CEucConverter::FromEuc);
  std::string out;
  size_t used = 0;
  while (used < bytes.size() && out.size() < shown) euc.Convert(bytes.data() + used++, 1, out);
  return used;
}

}  // namespace

CThreadCommand::Closing CThreadCommand::ShowOutput(const Output& output, int charSet,
                                                   const std::vector<std::string>& closing,
                                                   const editor::StripReport& report) {
  std::vector<std::string> blocks = OutputBlocks(output.bytes, charSet, kBlockSize);

  // The lines below the output, one append each.
  std::vector<std::string> below;
  if (output.bReadFailed) {
    below.push_back(Text(TextId::LineBreak));
    below.push_back(Text(TextId::ErrReadFailed));
  }
  below.insert(below.end(), closing.begin(), closing.end());
  // Whatever does not reach the pane is said in a line of its own that stays visible: the
  // output is cut early enough that a line break, that line and every line below still fit.
  const std::vector<std::string_view> views(blocks.begin(), blocks.end());
  size_t total = 0;
  for (const std::string& block : blocks) total += block.size();
  std::vector<std::string_view> after(below.begin(), below.end());
  if (!after.empty()) after.insert(after.begin(), Text(TextId::LineBreak));
  const editor::TextCode code = editor::TextCodeOf(charSet);
  size_t shown = editor::FitPaneText(views, after, editor::kPaneCapacity, code);
  std::string cutLine;
  if (shown < total || output.nTotal > output.bytes.size()) {
    // Room for the line with the widest count it can have.
    const std::string& format = Text(TextId::MsgOutputCut);
    const std::string widest = res::Format(format, std::to_string(output.nTotal));
    after.assign(below.begin(), below.end());
    after.insert(after.begin(), {Text(TextId::LineBreak), widest});
    shown = editor::FitPaneText(views, after, editor::kPaneCapacity, code);
    cutLine = res::Format(
        format, std::to_string(output.nTotal - SourceBytes(output.bytes, charSet, shown)));
  }

  // The next line starts a line of its own ("\r\n" already leads the read failure).
  const bool ownLine = !cutLine.empty() || (!closing.empty() && !output.bReadFailed);
  // A break or quit stops a normal end's output; an ended run's lines always follow.
  const bool breakable = closing.empty();
  // The pane takes the output one block at a time, as it was read.
  return [this, blocks = std::move(blocks), below = std::move(below), cutLine, shown, ownLine,
          breakable, code, report](editor::IPaneText& pane) {
    using editor::TextCode;
    pane.SetTextIn(std::string_view("", 0), code);  // the waiting line goes
    size_t left = shown;
    char last = '\n';
    for (size_t i = 0;; ++i) {
      if (breakable && m_bBreak) {
        pane.AppendTextIn("\r\n", TextCode::Cp932);
        pane.AppendTextIn(Text(TextId::MsgReadBreak), TextCode::Cp932);
        pane.SetStrip(&report);
        return;
      }
      if (i == blocks.size() || left == 0) break;
      const size_t n = std::min(left, blocks[i].size());
      pane.AppendTextIn(std::string_view(blocks[i]).substr(0, n), code);
      last = blocks[i][n - 1];
      left -= n;
    }
    if (ownLine && last != '\n' && last != '\r')
      pane.AppendTextIn(Text(TextId::LineBreak), TextCode::Cp932);
    if (!cutLine.empty()) pane.AppendTextIn(cutLine, TextCode::Cp932);
    for (const std::string& line : below) pane.AppendTextIn(line, TextCode::Cp932);
    pane.SetStrip(&report);
  };
}

}  // namespace exec
