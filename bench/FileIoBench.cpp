// Reading and writing a 50 MB EUC-JP script through the block reader and writer (and the safe
// writer's temporary file, fsync and rename), side by side with raw I/O plus iconv.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchIconv.h"
#include "codec/TextCodec.h"
#include "workspace/BlockReader.h"
#include "workspace/BlockWriter.h"
#include "workspace/SafeFileWriter.h"

namespace {

constexpr size_t kSize = 50u << 20;
constexpr int kBlock = 4096;  // what a pane pulls and offers at a time

using bench::Iconv;

struct Data {
  std::filesystem::path dir;
  std::string eucPath;
  std::string sjisCrlf;  // the pane's text: Shift-JIS with CR LF

  Data() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    std::string line =
        codec::Utf8ToCp932("print \"漢字とかなのまじった行です\"; # comment 123\r\n");
    while (sjisCrlf.size() < kSize) sjisCrlf += line;
    std::string lf = sjisCrlf;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    std::string euc = Iconv("EUC-JP", "CP932", lf);
    eucPath = (dir / "script.pl").string();
    int fd = open(eucPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    (void)!write(fd, euc.data(), euc.size());
    close(fd);
  }
  ~Data() { std::filesystem::remove_all(dir); }
};

Data& D() {
  static Data data;
  return data;
}

void BM_ReadBlockReaderEuc(benchmark::State& state) {
  D();  // the test file is made before the clock runs
  std::string text;
  for (auto _ : state) {
    workspace::CBlockReader reader(codec::CharSet::Euc);
    reader.Open(codec::FsPath(D().eucPath));
    text.clear();
    char block[kBlock];
    for (int n; (n = reader.Read(block, kBlock)) > 0;) text.append(block, static_cast<size_t>(n));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_ReadRawIconv(benchmark::State& state) {
  D();  // the test file is made before the clock runs
  std::string text;
  for (auto _ : state) {
    std::string bytes;
    workspace::ReadWholeFile(codec::FsPath(D().eucPath), bytes);
    text = Iconv("CP932", "EUC-JP", bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_WriteBlockWriterSafeEuc(benchmark::State& state) {
  D();  // the test file is made before the clock runs
  const std::string& text = D().sjisCrlf;
  std::string path = (D().dir / "out.pl").string();
  for (auto _ : state) {
    workspace::CSafeFileWriter file;
    file.Open(codec::FsPath(path));
    workspace::CBlockWriter writer(codec::CharSet::Euc, file.Sink());
    for (size_t pos = 0; pos < text.size();) {
      int n = static_cast<int>(std::min<size_t>(kBlock, text.size() - pos));
      pos += static_cast<size_t>(writer.Write(text.data() + pos, n));
    }
    writer.Finish();
    if (!file.Commit()) state.SkipWithError(file.Error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// Raw: convert with iconv, drop the CRs, write in place; with and without the fsync that the
// safe writer does.
void BM_WriteRawIconv(benchmark::State& state) {
  D();  // the test file is made before the clock runs
  const std::string& text = D().sjisCrlf;
  std::string path = (D().dir / "raw.pl").string();
  bool sync = state.range(0) != 0;
  for (auto _ : state) {
    std::string euc = Iconv("EUC-JP", "CP932", text);
    euc.erase(std::remove(euc.begin(), euc.end(), '\r'), euc.end());
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    (void)!write(fd, euc.data(), euc.size());
    if (sync) fsync(fd);
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ReadBlockReaderEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRawIconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBlockWriterSafeEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawIconv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
