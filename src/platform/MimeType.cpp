/*
 * Looks a file's type up in Qt's MIME database by name and leading bytes together.
 */
#include "platform/MimeType.h"

#include <QByteArray>
#include <QMimeDatabase>

#include "platform/QtFsText.h"

namespace platform {

std::string MimeTypeOf(const std::string& path, std::string_view head) {
  const QMimeDatabase types;
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const QMimeType type = types.mimeTypeForFileNameAndData(
      FsToQString(name), QByteArray(head.data(), static_cast<qsizetype>(head.size())));
  if (!type.isValid() || type.isDefault()) return {};
  return type.name().toStdString();
}

}  // namespace platform
