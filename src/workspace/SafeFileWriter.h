// Writing a file so that a failure never loses its previous content: the new content goes to
// an unnamed temporary file in its folder, which gets a name and replaces the original only
// once it is complete and on disk. A save that is killed midway thus leaves nothing behind.
// A file is never rewritten in place: no such rewrite is whole when it is cut short.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <string>

#include "codec/FsPath.h"
#include "workspace/BlockWriter.h"

namespace workspace {

class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();  // an uncommitted write is abandoned
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  // Why Open refused a save that the file's permissions alone would allow.
  enum class Refusal {
    None,
    NoReplacement,  // the folder takes no new file, and a rewrite in place could lose both texts
    OwnerNotKept,   // the new file cannot have the original's owner and group
  };

  // Prepares to replace `path` (the file system's bytes). A symbolic link stays a link: the
  // file it leads to is replaced. The original's owner and group, extended attributes (its
  // access ACL among them) and mode are given to the new file; where the owner or group cannot
  // be, the save is refused. So is anything but a regular file, and a file whose folder takes
  // no new file. Where the file system has no unnamed files, a named hidden temporary is used.
  // Named temporaries that killed saves of the same file left behind are removed here once a
  // minute old.
  bool Open(const codec::FsPath& path);
  // Takes all `count` bytes: returns count, or -1 on failure.
  int Write(const char* bytes, int count);
  // Puts the content in place. False on failure, and then the original is as it was.
  bool Commit();
  // Drops the new content and removes the temporary file.
  void Abort();

  // The writer as the sink of a CBlockWriter; it must outlive the writer's use.
  ByteSink Sink();

  // What failed, e.g. "write: No space left on device"; empty when nothing did.
  std::string Error() const { return m_strError; }
  int ErrorCode() const { return m_nError; }
  // Why the last Open refused; None when it did not, or failed for another reason.
  Refusal Refused() const { return m_refusal; }
  // Uses a named temporary as on a file system without unnamed files; set before Open (tests).
  void SetNamedTemporary(bool named) { m_bNamedOnly = named; }
  // The file that is replaced (links resolved), in the file system's encoding.
  const std::string& TargetPath() const { return m_strTarget; }

 private:
  bool CarryOver(int from, int to, const struct stat& original);
  bool Fail(const char* step, int error);
  bool Flush();
  bool LinkUnnamed();
  void Reset();

  std::string m_strTarget;  // native path of the file that is replaced
  std::string m_strTemp;    // native path of the temporary; empty while unnamed
  std::string m_buffer;     // bytes not written yet
  int m_fd = -1;
  Refusal m_refusal = Refusal::None;
  bool m_bUnnamed = false;  // m_fd is an unnamed temporary, linked in at Commit
  bool m_bNamedOnly = false;
  bool m_bFailed = false;
  int m_nError = 0;
  std::string m_strError;
};

}  // namespace workspace
