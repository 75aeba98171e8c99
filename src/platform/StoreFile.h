// The store's file on disk: where it lies (the user's configuration folder, or a private
// folder below /tmp for a user without a home folder), the links it may be reached through,
// and one read-modify-replace of it under its lock. When no safe file can be had, the session
// keeps its store in memory.
#pragma once

#include "platform/RegFormat.h"
#include "platform/UniqueFd.h"

#include <string>

namespace platform {

class CStoreFile {
 public:
  enum class Opened {
    File,    // read and locked: Replace writes it
    Memory,  // the session keeps its store in memory from now on
    Failed,  // can be neither read nor written; nothing was touched
  };

  CStoreFile() = default;
  CStoreFile(const CStoreFile&) = delete;
  CStoreFile& operator=(const CStoreFile&) = delete;

  // $XDG_CONFIG_HOME/morvane/registry.reg, ~/.config when that is unset or not absolute,
  // /tmp/.config for a user without a home folder.
  static std::string Path();

  // Takes the store's lock and reads the store into `doc`; the lock is held until this object
  // goes, when it gives File. A damaged file is set aside and reads as empty.
  Opened Open(RegDocument& doc);
  // Replaces the file that Open read with `doc`'s text, atomically.
  bool Replace(const RegDocument& doc);

 private:
  CUniqueFd m_lock;
  std::string m_file;  // the store's path with its links followed
};

}  // namespace platform
