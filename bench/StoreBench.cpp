// The store's read-modify-replace at close against the bare file work it is built on, and the
// opening of a large store against a plain read of its file.
#include "platform/UserStore.h"
#include "workspace/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

class Panes : public workspace::ISettingsHolder {
 public:
  std::string GetFieldNative(int id) override { return fields[id]; }
  void SetFieldNative(int id, const std::string& text) override { fields[id] = text; }
  int GetPointSize(res::PaneIndex) override { return 12; }
  void SetPointSize(res::PaneIndex, int) override {}
  std::map<int, std::string> fields;
};

// A private store folder for the whole run.
const std::string& Folder() {
  static const std::string& dir = *new std::string([] {  // lives past the exit handler
    std::string tmpl = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    setenv("TMPDIR", tmpl.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return tmpl;
  }());
  return dir;
}

const std::string kKey = "Software\\Quelbrix\\Morvane";

void BM_SaveSettings(benchmark::State& state) {
  Folder();
  Panes panes;
  panes.fields[1033] = std::string(static_cast<size_t>(state.range(0)), 'a');
  workspace::WorkspaceSettings s;
  platform::CStoreKey key;
  for (auto _ : state) workspace::SaveSettings(key, kKey, s, panes);
}
BENCHMARK(BM_SaveSettings)->Arg(16)->Arg(4096);

void BM_LoadSettings(benchmark::State& state) {
  Folder();
  Panes panes;
  panes.fields[1033] = std::string(static_cast<size_t>(state.range(0)), 'a');
  workspace::WorkspaceSettings s;
  platform::CStoreKey key;
  workspace::SaveSettings(key, kKey, s, panes);
  for (auto _ : state) workspace::LoadSettings(key, kKey, s, panes);
}
BENCHMARK(BM_LoadSettings)->Arg(16)->Arg(4096);

// The same file's bytes written to a temporary file, synced and renamed over the target.
void BM_ReferenceReplace(benchmark::State& state) {
  Folder();
  std::ifstream in(platform::StoreFilePath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  const std::string target = Folder() + "/reference.reg";
  for (auto _ : state) {
    std::string tmp = target + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write");
    fsync(fd);
    close(fd);
    rename(tmp.c_str(), target.c_str());
  }
}
BENCHMARK(BM_ReferenceReplace);

void BM_ReferenceRead(benchmark::State& state) {
  Folder();
  for (auto _ : state) {
    std::ifstream in(platform::StoreFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    benchmark::DoNotOptimize(text.str());
  }
}
BENCHMARK(BM_ReferenceRead);

// A store of 100,000 values as a user's hand or another program could leave it: texts (some
// Japanese) and numbers, in the program's key.
constexpr int kLargeCount = 100000;

const std::string& LargeStoreFolder() {
  static const std::string& dir = *new std::string([] {
    const std::string d = Folder() + "/large";
    std::filesystem::create_directories(d + "/morvane");
    std::ofstream out(d + "/morvane/registry.reg", std::ios::binary);
    out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
        << "\"Command\"=\"/usr/bin/perl -wc\"\n";
    for (int i = 0; i < kLargeCount - 1; ++i) {
      if (i % 2)
        out << "\"Number" << i << "\"=dword:" << std::hex << i << std::dec << "\n";
      else
        out << "\"Text" << i << "\"=\"" << (i % 4 ? "値 " : "C:\\\\www\\\\cgi-bin\\\\") << i
            << "\"\n";
    }
    return d;
  }());
  return dir;
}

// Points the store at the large one while a benchmark runs.
class UseLargeStore {
 public:
  UseLargeStore() { setenv("XDG_CONFIG_HOME", LargeStoreFolder().c_str(), 1); }
  ~UseLargeStore() { setenv("XDG_CONFIG_HOME", Folder().c_str(), 1); }
};

// Opening the program's key and reading a value from it, as a start does.
void BM_OpenLargeStore(benchmark::State& state) {
  UseLargeStore use;
  for (auto _ : state) {
    platform::CStoreKey key;
    std::string command;
    if (!key.Create(kKey) || !key.QueryString("Command", command, 256))
      state.SkipWithError("no value");
    benchmark::DoNotOptimize(command);
  }
  state.counters["values"] = kLargeCount;
}
BENCHMARK(BM_OpenLargeStore)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();

// The same file read whole with read(2) into a string sized from fstat.
void BM_ReferenceReadLargeStore(benchmark::State& state) {
  UseLargeStore use;
  const std::string path = platform::StoreFilePath();
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      state.SkipWithError("open");
      break;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReferenceReadLargeStore)->Unit(benchmark::kMillisecond)->Repetitions(7)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
