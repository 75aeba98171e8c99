/*
 * Builds a multipart/form-data body from the lines of a stream. Build turns each line into a part,
 * reading the file where FilePathOf finds a path, then settles the boundary and has Assemble write
 * the parts out in order. The boundary comes last because a made one is checked against the
 * finished parts. The first file that cannot be read ends the build, with bOk left false and the
 * path and reason filled in.
 */
#include "exec/MultipartForm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "codec/EucConverter.h"
#include "codec/Hex.h"
#include "codec/TextCodec.h"

namespace exec {
namespace {

constexpr size_t kHeadBytes = 512;  // what the type is told from, besides the name

struct Part {
  std::string strName;
  std::string strValue;  // a field's value, or a file's bytes
  bool bFile = false;
  std::string strFileName, strType;
};

// Quotes, CR and LF in a name as a browser writes them, so the header line stays one line.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out + "\"";
}

// Appends to `bytes`, so a read that fails midway leaves what came before it. The reason is taken
// before close, which may change errno.
bool ReadFile(const std::string& path, std::string& bytes, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      reason = std::strerror(errno);
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// The views point into `stream`, which must outlive them. "a=1\r\n\r\nb=2\r\n" gives "a=1" and
// "b=2": neither the empty line nor the end after the last CR LF makes an entry. A lone CR or LF
// stays in its line.
std::vector<std::string_view> Lines(std::string_view stream) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at <= stream.size()) {
    size_t end = stream.find("\r\n", at);
    if (end == std::string_view::npos) end = stream.size();
    if (end > at) lines.push_back(stream.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string MakeBoundary() {
  std::random_device device;
  std::mt19937_64 random(device());
  std::string b = "----MorvaneFormBoundary";
  for (int i = 0; i < 16; ++i) b += codec::HexDigit(static_cast<unsigned>(random()));
  return b;
}

// Values go in as raw bytes, so only the boundary tells where a part ends. The 256 is a rough
// allowance for a part's header lines; a longer one just makes the string grow. With no parts the
// body is the closing boundary line alone.
std::string Assemble(const std::vector<Part>& parts, const std::string& boundary) {
  size_t size = 0;
  for (const Part& p : parts) size += p.strValue.size() + 256;
  std::string body;
  body.reserve(size);
  for (const Part& p : parts) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + Quoted(p.strName);
    if (p.bFile) body += "; filename=" + Quoted(p.strFileName) + "\r\nContent-Type: " + p.strType;
    body += "\r\n\r\n";
    body += p.strValue;
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

// Looks at the bytes already converted for sending; a match anywhere counts, even inside a line.
bool Holds(const std::vector<Part>& parts, const std::string& boundary) {
  for (const Part& p : parts)
    if (p.strValue.find(boundary) != std::string::npos ||
        p.strName.find(boundary) != std::string::npos)
      return true;
  return false;
}

}  // namespace

// The first '=' ends the name, so "a=b=@c" is a plain field with the value "b=@c". "a=@" gives an
// empty path, and Build then sends it as a field whose value is "@".
std::string CMultipartForm::FilePathOf(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq + 1 >= line.size() || line[eq + 1] != '@') return {};
  return std::string(line.substr(eq + 2));
}

// "/tmp/a=b.tar.gz" gives "a_b.tar=@/tmp/a=b.tar.gz": only the last extension goes, and '=' is
// replaced in the name because FilePathOf splits at the first one. A leading dot is no extension,
// so ".profile" stays whole.
std::string CMultipartForm::FileLine(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if (c == '=') c = '_';
  return (name.empty() ? std::string("file") : name) + "=@" + path;
}

MultipartForm CMultipartForm::Build(const std::string& stream, codec::CharSet charSet,
                                    std::string boundary) const {
  MultipartForm form;
  // Names and values go in the script's set; a path is a file name, UTF-8 on this system.
  auto inScriptSet = [charSet](std::string_view text) {
    return charSet == codec::CharSet::Euc ? codec::SjisToEuc(std::string(text)) : std::string(text);
  };
  // The typed path is still in the stream's code here, so an EUC-JP script's path is converted
  // from CP932 as well.
  auto asPath = [charSet](const std::string& text) {
    return charSet == codec::CharSet::Utf8 ? text : codec::Cp932ToUtf8(text);
  };
  std::vector<Part> parts;
  for (const std::string_view line : Lines(stream)) {
    const size_t eq = line.find('=');
    Part part;
    // Without '=' the whole line becomes the name, and the value stays empty.
    part.strName = inScriptSet(line.substr(0, eq));
    const std::string typed = FilePathOf(line);
    if (typed.empty()) {
      if (eq != std::string_view::npos) part.strValue = inScriptSet(line.substr(eq + 1));
      parts.push_back(std::move(part));
      continue;
    }
    const std::string path = asPath(typed);
    if (!ReadFile(path, part.strValue, form.strReason)) {
      form.strMissingPath = path;
      return form;
    }
    part.bFile = true;
    part.strFileName = path.substr(path.rfind('/') + 1);
    if (m_fnTypeOf)
      part.strType = m_fnTypeOf(
          path,
          std::string_view(part.strValue).substr(0, std::min(kHeadBytes, part.strValue.size())));
    if (part.strType.empty()) part.strType = "application/octet-stream";
    parts.push_back(std::move(part));
  }
  // A boundary passed in is used as it is; only a made one is drawn again while a part holds it.
  if (boundary.empty()) {
    do boundary = MakeBoundary();
    while (Holds(parts, boundary));
  }
  form.strBody = Assemble(parts, boundary);
  form.strContentType = "multipart/form-data; boundary=" + boundary;
  form.bOk = true;
  return form;
}

}  // namespace exec
