// Reading a script file into a text pane in blocks, converting EUC-JP on the way.
#pragma once

#include <string>

#include "codec/CharSet.h"
#include "codec/EucConverter.h"
#include "codec/FsPath.h"
#include "editor/TextStream.h"

namespace workspace {

// How ReadWholeFile ended.
enum class ReadResult { Ok, CannotOpen, NoMemory, ReadError };

// Reads the whole file at `path` (the file system's bytes) into `bytes`. On failure `bytes` is
// left empty. Anything but a regular file cannot be opened (see CBlockReader::Open).
ReadResult ReadWholeFile(const codec::FsPath& path, std::string& bytes);

// True when the first line break of `bytes` is CR LF; false for LF, a lone CR or none. A script
// is written back with the line ends it was read with, and this decides which they are.
bool HasCrLfLineEnds(const std::string& bytes);

// The block reader of a stream-in: the pane pulls blocks with Callback() (or Read) until it
// gets 0. With EUC-JP each block is converted to Shift-JIS; a character that the block's end
// cuts is completed from the next one.
class CBlockReader {
 public:
  explicit CBlockReader(codec::CharSet code) : m_nCode(code) {}
  ~CBlockReader();
  CBlockReader(const CBlockReader&) = delete;
  CBlockReader& operator=(const CBlockReader&) = delete;

  // Opens `path` (the file system's bytes) for reading; false with ErrorCode() set when it cannot,
  // also for anything but a regular file (a FIFO, a device, a folder), which is never waited on.
  bool Open(const codec::FsPath& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // Fills `buffer` with at most `capacity` bytes; 0 at the end, -1 on a read error.
  int Read(char* buffer, int capacity);
  // The reader as the pane's stream-in callback; the reader must outlive the transfer.
  editor::StreamInCallback Callback();

  // errno of the last failure, 0 when none.
  int ErrorCode() const { return m_nError; }

 private:
  // Reads up to `count` bytes, retrying short reads; -1 on error.
  int ReadFull(char* buffer, int count);

  int m_fd = -1;
  codec::CharSet m_nCode;
  codec::CEucConverter m_converter{codec::CEucConverter::FromEuc};
  std::string m_pending;  // converted bytes not handed over yet
  bool m_bEof = false;
  int m_nError = 0;
};

}  // namespace workspace
