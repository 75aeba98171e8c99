// Opening and closing iconv descriptors (which load and unload gconv modules) and shared
// objects, one thread at a time. glibc is safe here on its own, but its loader's locks are
// invisible to the thread sanitizer, which then reports the loader's own memory as raced
// between a worker's first conversion and the window thread's. It lives with the conversions,
// the lowest of its users; the loaders of shared objects above take the same lock.
#pragma once

#include <iconv.h>

#include <mutex>

namespace codec {

std::mutex& LoaderMutex();

// iconv_open and iconv_close under LoaderMutex.
iconv_t OpenIconv(const char* to, const char* from);
void CloseIconv(iconv_t cd);

}  // namespace codec
