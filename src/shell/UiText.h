// Conversions between the program's CP932 text and the widgets' UTF-16 text.
#pragma once

#include <QString>

#include <string>

namespace shell {

QString ToQString(const std::string& cp932);
std::string FromQString(const QString& text);

}  // namespace shell
