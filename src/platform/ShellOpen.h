// Asking the desktop to open a folder or a web address with its default action.
#pragma once

#include <QUrl>

#include <functional>

namespace platform {

// Opens `url` (QDesktopServices unless an opener is installed); the result is not looked at.
void ShellOpen(const QUrl& url);

// Replaces the opener, for instance so that tests record requests instead of launching a
// browser; an empty function restores the desktop's.
void SetShellOpener(std::function<void(const QUrl&)> opener);

}  // namespace platform
