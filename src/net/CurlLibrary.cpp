#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "codec/LoaderLock.h"

namespace net {
namespace {

// What stands in while the library is missing: every request fails before it starts.
CURL* NoInit() { return nullptr; }
CURLcode NoSetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode NoGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
void NoCleanup(CURL*) {}
const char* NoStrerror(CURLcode code) {
  return code == CURLE_OUT_OF_MEMORY ? "Out of memory" : "Failed initialization";
}
curl_slist* NoAppend(curl_slist*, const char*) { return nullptr; }
void NoFreeAll(curl_slist*) {}

template <typename F>
bool Resolve(void* handle, const char* name, F& fn) {
  void* symbol = dlsym(handle, name);
  if (symbol) fn = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

}  // namespace

const CCurlLibrary& CCurlLibrary::Get() {
  static const CCurlLibrary library(kFile);  // thread-safe once
  return library;
}

CCurlLibrary::CCurlLibrary(const char* file)
    : easy_init(NoInit),
      easy_setopt(NoSetopt),
      easy_perform(NoPerform),
      easy_getinfo(NoGetinfo),
      easy_cleanup(NoCleanup),
      easy_strerror(NoStrerror),
      slist_append(NoAppend),
      slist_free_all(NoFreeAll) {
  // Never closed: handles and curl's own threads may outlive any one request.
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(codec::LoaderMutex());
    handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) {
    const char* why = dlerror();
    m_strError = why ? why : file;
    return;
  }
  CURLcode (*globalInit)(long) = nullptr;
  // Resolve stands before && so that each name is looked up even after a miss.
  bool all = Resolve(handle, "curl_global_init", globalInit);
  all = Resolve(handle, "curl_easy_init", easy_init) && all;
  all = Resolve(handle, "curl_easy_setopt", easy_setopt) && all;
  all = Resolve(handle, "curl_easy_perform", easy_perform) && all;
  all = Resolve(handle, "curl_easy_getinfo", easy_getinfo) && all;
  all = Resolve(handle, "curl_easy_cleanup", easy_cleanup) && all;
  all = Resolve(handle, "curl_easy_strerror", easy_strerror) && all;
  all = Resolve(handle, "curl_slist_append", slist_append) && all;
  all = Resolve(handle, "curl_slist_free_all", slist_free_all) && all;
  // A mixed table would be worse than none: a handle from the real easy_init could end in
  // NoCleanup and leak.
  if (!all) {
    m_strError = std::string(file) + ": a function is missing";
    easy_init = NoInit;
    easy_setopt = NoSetopt;
    easy_perform = NoPerform;
    easy_getinfo = NoGetinfo;
    easy_cleanup = NoCleanup;
    easy_strerror = NoStrerror;
    slist_append = NoAppend;
    slist_free_all = NoFreeAll;
    return;
  }
  // easy_strerror is already the library's own here, so the message is curl's text. Putting back
  // easy_init alone is enough to stop requests, since without a handle none starts.
  if (const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    m_strError = std::string(file) + ": " + easy_strerror(rc);
    easy_init = NoInit;
    return;
  }
  m_bLoaded = true;
}

}  // namespace net
