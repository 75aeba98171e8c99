/*
 * Checks the two callbacks that carry text between a file and an editor pane: the reader, from
 * which the pane pulls blocks, and the writer, to which it offers them. PullAll and OfferAll play
 * the pane, while ReadBlocks and WriteBlocks run a whole transfer through them. Code 2 converts
 * between EUC in the file and Shift JIS in the pane; codes 3 and 4 pass the characters through
 * unconverted. Most tests repeat one transfer over many block sizes, because the result must not
 * depend on where a block cuts a character.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/CharCode.h"
#include "codec/TextCodec.h"
#include "support/Iconv.h"
#include "support/TempDir.h"
#include "workspace/BlockReader.h"
#include "workspace/BlockWriter.h"

namespace {

using test::Euc;
using workspace::CBlockReader;
using workspace::CBlockWriter;
using workspace::ReadResult;

std::string Sjis(const std::string& utf8) { return codec::Utf8ToCp932(utf8); }

// Japanese text with ASCII between, so that two-byte characters fall at odd and even offsets.
std::string SampleUtf8(int repeat) {
  std::string s;
  for (int i = 0; i < repeat; ++i)
    s += "print \"漢字とかな、カタカナ\";" + std::string(i % 3, 'x') + "\n# 行" +
         std::to_string(i) + "です\n";
  return s;
}

// A pane that pulls blocks of the given sizes in turn until it receives 0.
std::string PullAll(const editor::StreamInCallback& in, const std::vector<int>& sizes,
                    bool* failed = nullptr) {
  std::string text;
  // Each requested size must fit in this buffer; the largest in the tests is 4096.
  std::vector<char> buffer(8192);
  for (size_t i = 0;; ++i) {
    int size = sizes[i % sizes.size()];
    int got = in(buffer.data(), size);
    // A negative count is a failure and 0 is the end. The text read so far is returned either way,
    // and only `failed` tells the two apart.
    if (got < 0) {
      if (failed) *failed = true;
      return text;
    }
    EXPECT_LE(got, size);
    if (got == 0) return text;
    text.append(buffer.data(), static_cast<size_t>(got));
  }
}

// A pane that offers blocks of the given sizes in turn, offering again what was not taken.
bool OfferAll(const editor::StreamOutCallback& out, const std::string& text,
              const std::vector<int>& sizes) {
  size_t pos = 0;
  for (size_t i = 0; pos < text.size(); ++i) {
    int size = static_cast<int>(std::min<size_t>(sizes[i % sizes.size()], text.size() - pos));
    int taken = out(text.data() + pos, size);
    if (taken < 0) return false;
    EXPECT_GT(taken, 0);
    EXPECT_LE(taken, size);
    // Taking nothing would offer the same bytes again without end, so it stops the transfer.
    if (taken <= 0) return false;
    // Advances by what was taken, not by what was offered: of an offer of 5000 the writer takes at
    // most 4096, and the next offer starts right behind those.
    pos += static_cast<size_t>(taken);
  }
  return true;
}

// Opens a new reader for each call, so each row of sizes starts at the beginning of the file with
// nothing held over from the row before.
std::string ReadBlocks(const std::string& path, int code, const std::vector<int>& sizes) {
  CBlockReader reader(static_cast<codec::CharSet>(code));
  EXPECT_TRUE(reader.Open(codec::FsPath(path)));
  return PullAll(reader.Callback(), sizes);
}

// Requests of one byte split each two-byte character, and mixed rows such as {2, 1} shift the
// split from one character to the next.
const std::vector<std::vector<int>> kBlockSizes = {
    {4096}, {1}, {2}, {3}, {2, 1}, {1, 2, 5}, {7}, {4095}, {1000}, {13, 4096, 1, 2}};

TEST(BlockReader, EucFileReadsAsShiftJisWhateverTheBlockSizes) {
  test::TempDir dir;
  std::string utf8 = SampleUtf8(300);
  std::string path = dir.Write("euc.pl", Euc(utf8));
  for (const auto& sizes : kBlockSizes) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    EXPECT_EQ(ReadBlocks(path, 2, sizes), Sjis(utf8));
  }
}

TEST(BlockReader, EucThroughBlocksEqualsWholeFileConversion) {
  // The automatic read converts the whole buffer at once; both roads give the same text.
  test::TempDir dir;
  std::string path = dir.Write("euc.pl", Euc(SampleUtf8(50)));
  std::string whole;
  ASSERT_EQ(workspace::ReadWholeFile(codec::FsPath(path), whole), ReadResult::Ok);
  std::string converted = whole;
  // The conversion works in place. The sample holds only ASCII and characters that take two bytes
  // in both codes, so the length stays the same and the buffer can be compared whole.
  EXPECT_EQ(codec::EucToSjisBuffer(converted.data(), static_cast<int>(converted.size())), 0);
  EXPECT_EQ(ReadBlocks(path, 2, {3, 4096, 2}), converted);
}

TEST(BlockReader, HalfWidthKatakanaAndThreeByteEucAcrossEveryBlockEnd) {
  test::TempDir dir;
  std::string euc, sjis;
  for (int i = 0; i < 200; ++i) {
    // Lengths change here: 8E B1 becomes the single byte B1, and the three-byte 8F B0 A1 becomes
    // '?'. With no 'x' added, 11 bytes of EUC give 7 of Shift JIS. The literal is split before "a"
    // because 'a' is a hex digit and would be read as part of the escape.
    euc +=
        "\x8E\xB1"
        "a\x8F\xB0\xA1" +
        std::string(i % 3, 'x') + "\xA4\xA2\x8E\xDF\n";
    sjis +=
        "\xB1"
        "a?" +
        std::string(i % 3, 'x') + "\x82\xA0\xDF\n";
  }
  std::string path = dir.Write("kana.pl", euc);
  for (const auto& sizes : kBlockSizes) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    EXPECT_EQ(ReadBlocks(path, 2, sizes), sjis);
  }
}

TEST(BlockReader, OtherCodesHandOverTheBytesUnchanged) {
  test::TempDir dir;
  // The CR LFs and the lone lead byte 82 at the end would show a line end conversion or a held
  // byte that gets lost.
  std::string bytes = Sjis("漢字\r\nかな\r\n") + std::string("\xA4\xA2\x82", 3);
  std::string path = dir.Write("sjis.pl", bytes);
  for (int code : {3, 4})
    for (const auto& sizes : kBlockSizes) EXPECT_EQ(ReadBlocks(path, code, sizes), bytes);
}

TEST(BlockReader, LeadByteAtEndOfEucFileIsDropped) {
  test::TempDir dir;
  // A4 waits for a second byte that does not come, and the reader gives the pane nothing for it.
  // The writer differs: it passes a lone lead byte on to the file.
  std::string path = dir.Write("cut.pl", Euc("あい") + "\xA4");
  for (const auto& sizes : kBlockSizes) EXPECT_EQ(ReadBlocks(path, 2, sizes), Sjis("あい"));
}

TEST(BlockReader, EmptyFileEndsAtOnce) {
  test::TempDir dir;
  std::string path = dir.Write("empty.pl", "");
  for (int code : {2, 3}) EXPECT_EQ(ReadBlocks(path, code, {4096}), "");
}

// Unless released within five seconds, opens and closes `fifo` for writing again and again
// until it is, so that a reader that waits in its open, or reads, comes to an end.
class FifoRescue {
 public:
  explicit FifoRescue(std::string fifo)
      : m_thread([this, fifo] {
          std::unique_lock<std::mutex> lock(m_mutex);
          auto released = [this] { return m_released; };
          // Released in time, the thread ends without having touched the FIFO.
          if (m_cv.wait_for(lock, std::chrono::seconds(5), released)) return;
          do {
            // With O_NONBLOCK this open fails while no reader has the FIFO open, instead of
            // blocking, so the loop tries again. When it succeeds, a reader waiting in its open
            // goes on, and the close gives it an end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
          } while (!m_cv.wait_for(lock, std::chrono::milliseconds(100), released));
        }) {}
  ~FifoRescue() {
    // Must come before the join: the thread's loop ends only once it is released.
    Release();
    m_thread.join();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_released = false;
  // Declared last so that the mutex, the condition variable and the flag exist before the thread
  // that uses them starts.
  std::thread m_thread;
};

// Anything but a regular file is refused at once: a FIFO's open would wait for a writer, and a
// device or a FIFO can be read for ever.
TEST(BlockReader, OnlyARegularFileOpens) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo.pl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {{dir.File("none.pl"), ENOENT},
               {dir.Path().string(), EISDIR},
               {fifo, EINVAL},
               {"/dev/zero", EINVAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (int code : {2, 3}) {
      FifoRescue rescue(fifo);  // should the reader wait after all
      CBlockReader reader(static_cast<codec::CharSet>(code));
      EXPECT_FALSE(reader.Open(codec::FsPath(c.path)));
      EXPECT_EQ(reader.ErrorCode(), c.error);
      // Filled beforehand to show that a failed read empties the string rather than leaving old
      // contents in it.
      std::string bytes = "stale";
      EXPECT_EQ(workspace::ReadWholeFile(codec::FsPath(c.path), bytes), ReadResult::CannotOpen);
      EXPECT_EQ(bytes, "");
    }
  }
}

TEST(BlockReader, PathIsTheFileSystemsBytes) {
  test::TempDir dir;
  // The second name is not valid UTF-8, so it opens only if the path's bytes reach the file system
  // without a conversion.
  for (const std::string name : {"漢字.pl", "x\xFF.pl"}) {
    dir.Write(name, "x");
    CBlockReader reader(codec::CharSet::Sjis);
    ASSERT_TRUE(reader.Open(codec::FsPath(dir.File(name)))) << name;
    EXPECT_EQ(PullAll(reader.Callback(), {10}), "x");
  }
}

TEST(ReadWholeFile, DistinguishesItsFailures) {
  test::TempDir dir;
  std::string bytes = Euc(SampleUtf8(20));
  std::string path = dir.Write("a.pl", bytes);
  std::string big = dir.File("big.pl");
  {
    // Sparse: too long for any buffer the pane could take, without using the disk.
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The cast comes before the addition because INT_MAX + 4096 would overflow an int. The
    // resulting length does not fit in an int either.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(INT_MAX) + 4096), 0);
    ::close(fd);
  }
  struct Case {
    std::string path;
    ReadResult result;
  } cases[] = {{path, ReadResult::Ok},
               {dir.File("missing.pl"), ReadResult::CannotOpen},
               {big, ReadResult::NoMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got = "stale";
    EXPECT_EQ(workspace::ReadWholeFile(codec::FsPath(c.path), got), c.result);
    // Both failures must leave the string empty, the file that opens but is too long included.
    EXPECT_EQ(got, c.result == ReadResult::Ok ? bytes : "");
  }
}

// --- writer

std::string WriteBlocks(int code, const std::string& text, const std::vector<int>& sizes,
                        int* calls = nullptr) {
  std::string file;
  // This sink takes all it is given and counts its calls, so a test can also check how the output
  // was divided.
  CBlockWriter writer(static_cast<codec::CharSet>(code), [&](const char* b, int n) {
    if (calls) ++*calls;
    file.append(b, static_cast<size_t>(n));
    return n;
  });
  EXPECT_TRUE(OfferAll(writer.Callback(), text, sizes));
  // Comes after the last offer: a lead byte may still be held then, and it has to be in the file
  // before the result is compared.
  EXPECT_TRUE(writer.Finish());
  return file;
}

// Sizes just below, at and above 4096, the most the writer takes in one call, and small ones that
// cut characters apart.
const std::vector<std::vector<int>> kOfferSizes = {{4096}, {5000}, {4097}, {8192}, {1},
                                                   {2},    {3},    {1000}, {4095}, {1, 4096, 7}};

TEST(BlockWriter, Code2WritesEucWithLineFeedsOnly) {
  std::string utf8 = SampleUtf8(400);
  std::string crlf;
  // Gives the text the CR LF line ends of the pane; the expected file is the EUC of the text
  // before this step.
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const auto& sizes : kOfferSizes) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    EXPECT_EQ(WriteBlocks(2, Sjis(crlf), sizes), Euc(utf8));
  }
}

TEST(BlockWriter, LeadByteAtEveryBlockEdgeKeepsItsCharacter) {
  // "a" then two-byte characters only: every block of 4096 ends with a lead byte.
  std::string utf8 = "a";
  // 1 + 2 * 2047 = 4095, so the 4096th byte is the lead byte of the 2048th character.
  for (int i = 0; i < 5000; ++i) utf8 += "漢";
  for (const auto& sizes : kOfferSizes) EXPECT_EQ(WriteBlocks(2, Sjis(utf8), sizes), Euc(utf8));
}

TEST(BlockWriter, HalfWidthKatakanaBecomesEucAcrossEveryBlockEnd) {
  std::string sjis, euc;
  for (int i = 0; i < 3000; ++i) {
    // Here the output outgrows the input: B1 and DF each gain an 8E, while CR LF shrinks to LF.
    // With no 'x' added, 7 bytes become 8, so a full block of input gives more than a block of
    // output.
    sjis +=
        "\xB1"
        "a" +
        std::string(i % 3, 'x') + "\x82\xA0\xDF\r\n";
    euc +=
        "\x8E\xB1"
        "a" +
        std::string(i % 3, 'x') + "\xA4\xA2\x8E\xDF\n";
  }
  for (const auto& sizes : kOfferSizes) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    EXPECT_EQ(WriteBlocks(2, sjis, sizes), euc);
  }
}

// The pane's CR LF become LF; a CR of the text itself (a file with LF line ends carries its
// stray CRs) stays, also before a CR LF, at an offer's end and at the very end.
TEST(BlockWriter, WithoutCrLfOtherCodesLeaveOutTheCrOfEachCrLf) {
  std::string text, lf;
  for (int i = 0; i < 3000; ++i) {
    const std::string stray = std::string(i % 7 == 0 ? "\ry" : "") + (i % 11 == 0 ? "\r" : "");
    text += Sjis("行") + std::string(i % 5, 'x') + stray + "\r\n";
    lf += Sjis("行") + std::string(i % 5, 'x') + stray + "\n";
  }
  // At the very end no LF can follow, so this CR belongs to the text and must still be written.
  text += "\r";
  lf += "\r";
  for (int code : {3, 4})
    for (const auto& sizes : kOfferSizes) {
      SCOPED_TRACE(::testing::PrintToString(sizes));
      std::string file;
      // The last argument, false, makes codes 3 and 4 drop the CR of a CR LF; left out, as in
      // WriteBlocks, they keep it.
      CBlockWriter writer(
          static_cast<codec::CharSet>(code),
          [&](const char* b, int n) {
            file.append(b, static_cast<size_t>(n));
            return n;
          },
          false);
      EXPECT_TRUE(OfferAll(writer.Callback(), text, sizes));
      EXPECT_TRUE(writer.Finish());
      EXPECT_EQ(file, lf);
    }
}

TEST(BlockWriter, TakesAtMostOneScratchBufferPerCall) {
  std::string text(10000, 'a');
  std::string file;
  CBlockWriter writer(codec::CharSet::Euc, [&](const char* b, int n) {
    file.append(b, static_cast<size_t>(n));
    return n;
  });
  EXPECT_EQ(writer.Write(text.data(), 10000), 4096);
  EXPECT_EQ(writer.Write(text.data(), 100), 100);
  // With a lead byte held, one less of the offered bytes fits.
  std::string lead = Sjis("漢").substr(0, 1);
  EXPECT_EQ(writer.Write(lead.data(), 1), 1);
  // The held byte counts towards the 4096, which leaves room for 4095 new ones.
  EXPECT_EQ(writer.Write(text.data(), 10000), 4095);
  EXPECT_TRUE(writer.Finish());
  // The held lead byte and the 4095 bytes after it make up the last 4096, for 8292 in all.
  EXPECT_EQ(file.size(), 4096u + 100 + 4096);
}

TEST(BlockWriter, LoneLeadByteAtEndReachesFileOnce) {
  std::string text = Sjis("あい") + "\x82";
  // The byte appears once and unconverted, however the offers fall: neither a repeated offer nor
  // Finish may write it a second time.
  for (const auto& sizes : kOfferSizes)
    EXPECT_EQ(WriteBlocks(2, text, sizes), Euc("あい") + "\x82");
}

TEST(BlockWriter, OtherCodesWriteTheBytesUnchanged) {
  std::string text = Sjis("漢字\r\nかな\r\n") + "\x82";
  for (int code : {3, 4}) {
    int calls = 0;
    EXPECT_EQ(WriteBlocks(code, text, {3}, &calls), text);
    // The text has 13 bytes, so offers of 3 give (13 + 2) / 3 = 5 sink calls: one for each offer,
    // and none from Finish.
    EXPECT_EQ(calls, static_cast<int>((text.size() + 2) / 3));
  }
}

TEST(BlockWriter, SinkFailureStopsTheTransfer) {
  for (int code : {2, 3}) {
    int calls = 0;
    CBlockWriter writer(static_cast<codec::CharSet>(code), [&](const char*, int) {
      ++calls;
      return -1;
    });
    std::string text(100, 'a');
    EXPECT_EQ(writer.Write(text.data(), 100), -1);
    EXPECT_TRUE(writer.Failed());
    // The failure sticks: this write and Finish both fail without calling the sink again, which is
    // why the count below stays at 1.
    EXPECT_EQ(writer.Write(text.data(), 100), -1);
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace
