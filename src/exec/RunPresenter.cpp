#include "exec/RunPresenter.h"

#include <sys/wait.h>

#include <algorithm>
#include <string_view>

#include "codec/EucConverter.h"
#include "editor/PaneFit.h"
#include "exec/CgiDiagnosis.h"
#include "exec/CgiHeaderCheck.h"
#include "exec/CgiHeaders.h"
#include "exec/OutputBlocks.h"
#include "res/Texts.h"

namespace exec {
namespace {

using End = RunOutcome::End;
using Kind = editor::StripReport::Kind;
using res::Text;
using res::TextId;

// The line and the strip of each way a run can fail to start or be ended.
struct FailureText {
  RunOutcome::Failure failure;
  TextId text;
};
const FailureText kFailures[] = {
    {RunOutcome::Failure::InputPipe, TextId::ErrInputPipe},
    {RunOutcome::Failure::OutputPipe, TextId::ErrOutputPipe},
    {RunOutcome::Failure::Process, TextId::ErrProcess},
};

struct EndedText {
  End end;
  Kind kind;
  TextId reason;  // TextId::Count: no line before the terminate line
};
const EndedText kEnded[] = {
    {End::Restart, Kind::Restart, TextId::MsgRestart},
    {End::Break, Kind::Break, TextId::MsgBreak},
    {End::Timeout, Kind::Timeout, TextId::MsgTimeout},
    {End::WaitFailed, Kind::Timeout, TextId::Count},
};

TextId FailureLine(RunOutcome::Failure failure) {
  for (const FailureText& f : kFailures)
    if (f.failure == failure) return f.text;
  return TextId::ErrProcess;
}

// The report of a run that ended by itself; the CGI headers are those its standard output
// begins with, whatever came on standard error. `checkOutput`: a run that is meant to answer
// as a CGI does gets told why its output would be no valid response.
editor::StripReport ExitReport(int status, int64_t millis, const std::string& output,
                               codec::CharSet charSet, bool checkOutput) {
  editor::StripReport report;
  report.kind = WIFSIGNALED(status) ? Kind::Signalled : Kind::Exited;
  report.nCode = WIFSIGNALED(status) ? WTERMSIG(status)
                 : WIFEXITED(status) ? WEXITSTATUS(status)
                                     : -1;
  report.nMillis = millis;
  const CgiHeaders headers = ParseCgiHeaders(output);
  if (headers.bFound) {
    report.strHeaders =
        charSet == codec::CharSet::Euc ? codec::EucToSjis(headers.strBlock) : headers.strBlock;
    report.nCgiStatus = headers.nStatus;
  }
  if (checkOutput) DescribeHeaderFault(CheckCgiHeaders(output), output, charSet, report);
  return report;
}

// What unfolds in the strip about the run's times; nothing when they were not taken.
std::string TimingLines(const editor::RunTimes& times) {
  return times.bMeasured ? editor::RunTimingLine(times) + "\r\n" : std::string();
}

// Appends each line in CP932, then the strip.
CRunPresenter::Closing LinesAndStrip(std::vector<std::string> lines, editor::StripReport report) {
  return [lines = std::move(lines), report](editor::IPaneText& pane) {
    for (const std::string& line : lines) pane.AppendTextIn(line, codec::TextCode::Cp932);
    pane.SetStrip(&report);
  };
}

}  // namespace

CRunPresenter::Closing CRunPresenter::Present(const RunOutcome& outcome, codec::CharSet charSet,
                                              bool checkOutput) const {
  if (outcome.end == End::NotStarted) {
    editor::StripReport report;
    report.kind = Kind::NotStarted;
    return LinesAndStrip({Text(FailureLine(outcome.failure))}, report);
  }
  if (outcome.end == End::Exited) {
    editor::StripReport report = ExitReport(outcome.nStatus, outcome.nMillis,
                                            outcome.output.strStdout, charSet, checkOutput);
    report.strRequestLines = TimingLines(outcome.times);
    return ShowOutput(outcome.output, charSet, {}, report);
  }

  // Ended by the program: the reason, then whether ending it worked.
  std::vector<std::string> lines;
  editor::StripReport report;
  report.kind = Kind::Timeout;
  for (const EndedText& e : kEnded) {
    if (e.end != outcome.end) continue;
    report.kind = e.kind;
    if (e.reason != TextId::Count) lines.push_back(Text(e.reason));
  }
  report.nMillis = outcome.nMillis;
  report.strRequestLines = TimingLines(outcome.times);
  lines.push_back(Text(outcome.bTerminated ? TextId::ErrTerminated : TextId::ErrTerminateFailed));
  // What it printed goes above these lines; with nothing printed the waiting line stays.
  if (outcome.output.nTotal == 0) return LinesAndStrip(std::move(lines), report);
  return ShowOutput(outcome.output, charSet, lines, report);
}

CRunPresenter::Closing CRunPresenter::ShowOutput(const RunOutput& output, codec::CharSet charSet,
                                                 const std::vector<std::string>& closing,
                                                 const editor::StripReport& report) const {
  std::vector<OutputPiece> blocks = OutputBlocks(output, charSet, kBlockSize);

  // The lines below the output, one append each.
  std::vector<std::string> below;
  if (output.bReadFailed) {
    below.push_back(Text(TextId::LineBreak));
    below.push_back(Text(TextId::ErrReadFailed));
  }
  below.insert(below.end(), closing.begin(), closing.end());
  // Whatever does not reach the pane is said in a line of its own that stays visible: the
  // output is cut early enough that a line break, that line and every line below still fit.
  std::vector<std::string_view> views;
  size_t total = 0;
  for (const OutputPiece& block : blocks) {
    views.push_back(block.text);
    total += block.text.size();
  }
  std::vector<std::string_view> after(below.begin(), below.end());
  if (!after.empty()) after.insert(after.begin(), Text(TextId::LineBreak));
  const codec::TextCode code = codec::TextCodeOf(charSet);
  size_t shown = editor::FitPaneText(views, after, editor::kPaneCapacity, code);
  std::string cutLine;
  if (shown < total || output.nTotal > output.bytes.size()) {
    // Room for the line with the widest count it can have.
    const std::string& format = Text(TextId::MsgOutputCut);
    const std::string widest = res::Format(format, std::to_string(output.nTotal));
    after.assign(below.begin(), below.end());
    after.insert(after.begin(), {Text(TextId::LineBreak), widest});
    shown = editor::FitPaneText(views, after, editor::kPaneCapacity, code);
    cutLine =
        res::Format(format, std::to_string(output.nTotal - SourceBytes(output, charSet, shown)));
  }

  // The next line starts a line of its own ("\r\n" already leads the read failure).
  const bool ownLine = !cutLine.empty() || (!closing.empty() && !output.bReadFailed);
  // A break or quit stops a normal end's output; an ended run's lines always follow.
  const bool breakable = closing.empty();
  // The pane takes the output one block at a time, as it was read, standard error as such.
  return [brk = &m_bBreak, blocks = std::move(blocks), below = std::move(below), cutLine, shown,
          ownLine, breakable, code, report](editor::IPaneText& pane) {
    pane.SetTextIn(std::string_view("", 0), code);  // the waiting line goes
    size_t left = shown;
    char last = '\n';
    for (size_t i = 0;; ++i) {
      if (breakable && *brk) {
        pane.AppendTextIn("\r\n", codec::TextCode::Cp932);
        pane.AppendTextIn(Text(TextId::MsgReadBreak), codec::TextCode::Cp932);
        pane.SetStrip(&report);
        return;
      }
      if (i == blocks.size() || left == 0) break;
      const std::string& text = blocks[i].text;
      const size_t n = std::min(left, text.size());
      pane.AppendOutputIn(std::string_view(text).substr(0, n), code, blocks[i].bError);
      last = text[n - 1];
      left -= n;
    }
    if (ownLine && last != '\n' && last != '\r')
      pane.AppendTextIn(Text(TextId::LineBreak), codec::TextCode::Cp932);
    if (!cutLine.empty()) pane.AppendTextIn(cutLine, codec::TextCode::Cp932);
    for (const std::string& line : below) pane.AppendTextIn(line, codec::TextCode::Cp932);
    pane.SetStrip(&report);
  };
}

}  // namespace exec
