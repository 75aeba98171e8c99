/*
 * Turns a remembered entry back into a command line for bash. CopyCommand picks the form: runs are
 * rebuilt from their folder, environment and words, requests as a curl call whose host, target and
 * headers ParseSent reads from the stored header block. Stored strings go into a command through
 * BashQuote; an empty result means there is nothing to copy.
 */
#include "history/ShellCommand.h"

#include <strings.h>

#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"

namespace history {
namespace {

// The request line's target and the header lines after it, up to the empty line.
struct SentRequest {
  std::string strTarget, strHost;
  std::vector<std::string> headers;
};

SentRequest ParseSent(const std::string& block) {
  SentRequest sent;
  size_t at = 0;
  bool first = true;
  while (at < block.size()) {
    size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      const size_t sp1 = line.find(' ');
      const size_t sp2 = line.rfind(' ');
      // The target runs from the first space to the last, so "GET /a b HTTP/1.1" gives "/a b"; a
      // line with a single space gives none.
      if (sp1 != std::string::npos && sp2 > sp1)
        sent.strTarget = line.substr(sp1 + 1, sp2 - sp1 - 1);
      continue;
    }
    if (line.empty()) break;
    if (line.size() > 5 && (line.compare(0, 5, "Host:") == 0 || line.compare(0, 5, "host:") == 0)) {
      sent.strHost = line.substr(5);
      while (!sent.strHost.empty() && sent.strHost.front() == ' ') sent.strHost.erase(0, 1);
      continue;
    }
    sent.headers.push_back(std::move(line));
  }
  return sent;
}

// What curl is told for a header as it went: "Name;" sends an empty value.
std::string HeaderArgument(const std::string& line) {
  // A bare "Accept:" would make curl drop that header, so it becomes "Accept;".
  const size_t colon = line.find(':');
  if (colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos)
    return line.substr(0, colon) + ";";
  return line;
}

}  // namespace

std::string BashQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes: close, add \', reopen, so it's becomes
    // 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string CurlCommand(const Entry& e) {
  const SentRequest sent = ParseSent(e.strRequestHeaders);
  std::string cmd = "curl -sS --path-as-is --noproxy '*'";
  if (!e.strMethod.empty()) cmd += " -X " + BashQuote(e.strMethod);
  for (const std::string& h : sent.headers) cmd += " -H " + BashQuote(HeaderArgument(h));
  if (!e.strOption.empty()) cmd += " --data-binary " + BashQuote(e.strOption);
  // Only the connection's port changes: ":::8080" matches every host and port, keeps the host, and
  // leaves the URL and Host header alone.
  if (e.nConnectPort != 80)
    cmd += " --connect-to " + BashQuote(":::" + std::to_string(e.nConnectPort));
  cmd += " " + BashQuote("http://" + sent.strHost + sent.strTarget);
  return cmd;
}

std::string RunCommandLine(const Entry& e) {
  std::vector<std::string> words;
  if (!platform::SplitCommandLine(e.strCommandLine, words) || words.empty()) return std::string();
  // A bare program name is looked up here because env -i drops the shell's own PATH.
  if (words[0].find('/') == std::string::npos) platform::FindOnPath(words[0], words[0]);
  std::string cmd = "cd " + BashQuote(e.strDirectory) + " && env -i";
  // An empty string, that is a second NUL, ends the block; a last variable without its NUL still
  // counts.
  for (size_t at = 0; at < e.environment.size() && e.environment[at] != '\0';) {
    size_t end = e.environment.find('\0', at);
    if (end == std::string::npos) end = e.environment.size();
    cmd += " " + BashQuote(std::string_view(e.environment).substr(at, end - at));
    at = end + 1;
  }
  for (const std::string& w : words) cmd += " " + BashQuote(w);
  // A GET's stream went as QUERY_STRING; only a POST's is the standard input.
  const bool input = e.strMethod == "POST" && !e.strStream.empty();
  // printf %s adds no newline to the bytes; /dev/null keeps a run without input from reading the
  // terminal.
  cmd += input ? " < <(printf %s " + BashQuote(e.strStream) + ")" : " < /dev/null";
  return cmd + " 2>&1";
}

std::string SentHeader(const std::string& block, const std::string& name) {
  for (const std::string& line : ParseSent(block).headers) {
    // Testing the colon first keeps "Accept" from matching "Accept-Language:"; case is ignored and
    // the first match wins.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        strncasecmp(line.c_str(), name.c_str(), name.size()) != 0)
      continue;
    const size_t value = line.find_first_not_of(' ', name.size() + 1);
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return std::string();
}

std::string CopyCommand(const Entry& e) {
  switch (e.kind) {
    case Kind::Run:
    case Kind::DebugRun: return RunCommandLine(e);
    case Kind::Request: return CurlCommand(e);
    case Kind::Browser: return e.strRequestHeaders.empty() ? std::string() : CurlCommand(e);
  }
  return std::string();
}

}  // namespace history
