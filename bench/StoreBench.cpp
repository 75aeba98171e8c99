// The store's read-modify-replace at close against the bare file work it is built on.
#include "platform/UserStore.h"
#include "workspace/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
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
  std::string GetFieldText(int id) override { return fields[id]; }
  void SetFieldText(int id, const std::string& text) override { fields[id] = text; }
  int GetPointSize(int) override { return 12; }
  void SetPointSize(int, int) override {}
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

}  // namespace

BENCHMARK_MAIN();
