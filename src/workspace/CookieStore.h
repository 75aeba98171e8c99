// The workspace's cookie jar for the session, and its file for the next one: the jar is kept
// in $XDG_DATA_HOME/morvane/cookies only while saving is on, and the file's being there is
// what turns saving on at the next start.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "net/CookieJar.h"

namespace workspace {

class CCookieStore {
 public:
  // The store of the default file; Load reads it.
  CCookieStore();
  explicit CCookieStore(std::string path) : m_strPath(std::move(path)) {}

  // Reads the file when there is one: saving is then on.
  void Load(int64_t now);
  // Writes the jar when saving is on; false with Error() when the file could not be written.
  bool Save(int64_t now);
  // On: the jar is written at once; off: the file goes.
  bool SetSaving(bool on, int64_t now);
  bool Saving() const { return m_bSaving; }

  net::CCookieJar& Jar() { return m_jar; }
  const std::string& Path() const { return m_strPath; }
  const std::string& Error() const { return m_strError; }

 private:
  net::CCookieJar m_jar;
  std::string m_strPath;
  std::string m_strError;
  bool m_bSaving = false;
};

// $XDG_DATA_HOME/morvane/cookies (~/.local/share/morvane/cookies); empty without a home.
std::string DefaultCookiePath();

}  // namespace workspace
