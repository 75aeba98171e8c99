// The program's own pictures (PNG in its Qt resources) as icons.
#pragma once

#include <QIcon>
#include <QString>

namespace shell {

// The picture at `path` read as PNG by Qt's own reader, as QIcon(path) shows it. QIcon(path)
// asks every image-format plugin first (loading each one) before its built-in PNG reader.
QIcon BundledIcon(const QString& path);

}  // namespace shell
