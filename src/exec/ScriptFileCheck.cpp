/*
 * Looks at a script's mode and first line and collects what would stop it from being started as a
 * program. CheckScriptFile ends early twice: for a path stat cannot reach, and for a line without
 * "#!", which names no interpreter to look for. Otherwise the line goes through ShebangProgram,
 * and Runnable tests the name that comes out.
 */
#include "exec/ScriptFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UniqueFd.h"

namespace exec {
namespace {

// The kernel reads at most this much of a "#!" line.
constexpr size_t kShebangMax = 256;

std::string FirstLine(const codec::FsPath& script) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  platform::CUniqueFd fd(open(script.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return {};
  char buf[kShebangMax];
  const ssize_t n = read(fd.Get(), buf, sizeof buf);
  if (n <= 0) return {};
  std::string line(buf, static_cast<size_t>(n));
  const size_t lf = line.find('\n');
  if (lf != std::string::npos) line.resize(lf);
  return line;
}

bool Runnable(const std::string& program) {
  // One execute bit is enough, whoever it is for; stat follows links, so a linked interpreter is
  // judged by its target.
  struct stat st {};
  return stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

}  // namespace

std::string ShebangProgram(const std::string& firstLine) {
  if (firstLine.compare(0, 2, "#!") != 0) return {};
  // Blanks after "#!" are skipped: "#! /usr/bin/perl -w" gives at 3 and end 16, so
  // "/usr/bin/perl".
  size_t at = firstLine.find_first_not_of(" \t", 2);
  if (at == std::string::npos) return {};
  const size_t end = firstLine.find_first_of(" \t", at);
  return firstLine.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<FileFault> CheckScriptFile(const codec::FsPath& script) {
  using K = FileFault::Kind;
  struct stat st {};
  if (stat(script.c_str(), &st) != 0) return {{K::Missing, {}}};
  std::vector<FileFault> faults;
  if ((st.st_mode & 0111) == 0) faults.push_back({K::NotExecutable, {}});
  const std::string line = FirstLine(script);
  if (line.compare(0, 2, "#!") != 0) {
    faults.push_back({K::NoShebang, {}});
    return faults;
  }
  if (!line.empty() && line.back() == '\r') faults.push_back({K::ShebangCr, {}});
  const std::string program = ShebangProgram(line);
  if (!Runnable(program)) {
    std::string shown = program;
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();
    // "/usr/bin/perl\r" is there once the CR goes: the CR alone is the fault then.
    if (!(faults.size() && faults.back().kind == K::ShebangCr && Runnable(shown)))
      faults.push_back({K::NoInterpreter, shown});
  }
  return faults;
}

}  // namespace exec
