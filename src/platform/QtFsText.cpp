#include "platform/QtFsText.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/FsText.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat, so that a link leading nowhere still counts as an existing name.
  return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of `folder` whose name Qt shows as `shown`; empty when none or several do.
std::string FindShownEntry(const std::string& folder, const QString& shown) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    // Counting goes on past the first match, since names that differ only in undecodable bytes can
    // look the same.
    if (QFile::decodeName(name) == shown && ++matches == 1) found = e->d_name;
  }
  ::closedir(dir);
  return matches == 1 ? found : std::string();
}

}  // namespace

QString FsToQString(std::string_view bytes) {
  const std::u16string u = FsToUtf16(bytes);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string QStringToFs(const QString& text) {
  return Utf16ToFs(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                       static_cast<size_t>(text.size())));
}

std::string LocalFileOf(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // The fully encoded path is plain ASCII, so Latin-1 loses nothing.
  const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
  return PercentDecode(std::string_view(path.constData(), static_cast<size_t>(path.size())));
}

QUrl LocalFileUrl(std::string_view path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

std::string DialogPathToFs(const QString& path) {
  std::string bytes = QStringToFs(path);
  // A name may really contain U+FFFD, so a path that exists as spelled is kept.
  if (!path.contains(QChar(0xFFFD)) || Exists(bytes)) return bytes;
  // Component by component: the folders first, so that a folder's own bytes are found too.
  std::string out;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    // For "/a" the first part is empty and leaves out empty, so the second gets the prefix "/".
    const std::string prefix = i == 0 ? std::string() : out + "/";
    std::string piece = QStringToFs(part);
    if (part.contains(QChar(0xFFFD)) && !Exists(prefix + piece)) {
      const std::string folder = i == 0 ? "." : out.empty() ? "/" : out;
      const std::string found = FindShownEntry(folder, part);
      // Without a single match the part keeps its U+FFFD.
      if (!found.empty()) piece = found;
    }
    out = prefix + piece;
  }
  return out;
}

}  // namespace platform
