// A configuration folder of the benchmark's own, so that no user's settings (nor the desktop's
// list of recent files) are read or written; removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class ConfigHome {
 public:
  ConfigHome() {
    m_path = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(m_path.data())) std::abort();
    setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    std::filesystem::create_directories(m_path + "/config");
    setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
  }
  ~ConfigHome() { std::filesystem::remove_all(m_path); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace bench
