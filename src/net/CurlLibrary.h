// libcurl, loaded at the first request rather than with the program: its TLS, Kerberos, LDAP
// and SSH libraries would otherwise be loaded and relocated at every start.
#pragma once

#include <curl/curl.h>

#include <string>

namespace net {

class CCurlLibrary {
 public:
  // The library, loaded and initialised once (any thread). When it cannot be loaded, Loaded()
  // is false and the functions fail as the library would without memory (no handle, no list).
  static const CCurlLibrary& Get();
  static constexpr const char* kFile = "libcurl.so.4";

  // Loads `file` on its own (tests name one that is missing); never unloaded.
  explicit CCurlLibrary(const char* file);

  bool Loaded() const { return m_bLoaded; }
  // Why it could not be loaded (the loader's message); empty when loaded.
  const std::string& Error() const { return m_strError; }

  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);

 private:
  CCurlLibrary(const CCurlLibrary&) = delete;
  CCurlLibrary& operator=(const CCurlLibrary&) = delete;

  bool m_bLoaded = false;
  std::string m_strError;
};

}  // namespace net
