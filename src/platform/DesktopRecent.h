// The desktop's own list of recently used files, the one file choosers and launchers show:
// $XDG_DATA_HOME/recently-used.xbel (~/.local/share), in the freedesktop bookmark format that
// GTK and KDE programs read and write. A file handed over gets its entry there, with this
// program among the applications that used it; every other entry stays as it was.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/FsPath.h"

namespace platform {

// The list file; empty when the user has no home folder.
std::string RecentlyUsedPath();

// "file://" and the path, each byte percent-encoded that GLib's file URIs encode, so that an
// entry another program made for the same file is found by its name.
std::string RecentlyUsedUri(const std::string& path);

// A file for the list: its path (absolute, the file system's bytes) and its first bytes, which
// with its name tell its type. Reading them is cheap; the file was just read or written.
struct RecentFile {
  std::string strPath;
  std::string strHead;
};
RecentFile RecentFileOf(const std::string& path);

// One update of the list file at `listPath`: each file becomes its most recent entry, under a
// lock shared with other instances, and the list is replaced whole. A list that is no bookmark
// list (damaged, cut short) is left untouched. False when nothing was written.
bool AddToRecentlyUsed(const std::string& listPath, const std::vector<RecentFile>& files);
bool AddToRecentlyUsed(const std::string& listPath, const std::vector<std::string>& paths);

// Updates the list on a thread of its own, so that opening and saving never wait for it.
class CDesktopRecent {
 public:
  explicit CDesktopRecent(std::string listPath = RecentlyUsedPath());
  // Finishes what was handed over, then ends the thread.
  ~CDesktopRecent();
  CDesktopRecent(const CDesktopRecent&) = delete;
  CDesktopRecent& operator=(const CDesktopRecent&) = delete;

  // Takes the file's first bytes and returns; the list is written on the thread, with the
  // files that arrive meanwhile in one update.
  void Add(const codec::FsPath& path);
  // Waits until everything handed over so far is written (or given up).
  void Wait();

 private:
  void Work();

  const std::string m_strListPath;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::vector<RecentFile> m_pending;
  bool m_bWriting = false;
  bool m_bQuit = false;
  std::thread m_thread;  // started by the first Add
};

}  // namespace platform
