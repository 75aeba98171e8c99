// The file-name codec of FsText.h for Qt's strings, and the two places where Qt hands over
// file names: dialogs and dropped URLs.
#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace platform {

QString FsToQString(std::string_view bytes);
std::string QStringToFs(const QString& text);

// The path of a dropped file's URL as the file system spells it: the URL's own escapes decoded
// to the raw bytes (Qt's toLocalFile would make every byte that is not UTF-8 a U+FFFD). Empty
// for a URL that names no local file.
std::string LocalFileOf(const QUrl& url);

// The file URL of a path, its bytes percent-encoded as they are (for the desktop's opener).
QUrl LocalFileUrl(std::string_view path);

// A path that a Qt file dialog returns, as the file system spells it. Qt shows each byte of a
// name that is not UTF-8 as U+FFFD: such a component is matched to the entry of its folder
// that Qt shows the same way, when exactly one does.
std::string DialogPathToFs(const QString& path);

}  // namespace platform
