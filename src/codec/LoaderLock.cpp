/*
 * Opens and closes iconv descriptors under one shared mutex, so these calls never overlap; the
 * lock ends before the descriptor is used.
 */
#include "codec/LoaderLock.h"

namespace codec {

std::mutex& LoaderMutex() {
  static std::mutex mutex;
  return mutex;
}

iconv_t OpenIconv(const char* to, const char* from) {
  std::lock_guard<std::mutex> lock(LoaderMutex());
  return iconv_open(to, from);
}

void CloseIconv(iconv_t cd) {
  // A failed open returned this value, which owns nothing to close.
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  std::lock_guard<std::mutex> lock(LoaderMutex());
  iconv_close(cd);
}

}  // namespace codec
