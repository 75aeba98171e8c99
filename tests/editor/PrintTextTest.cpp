// Printing on a real CUPS PDF printer: a private cupsd of the test's own on 127.0.0.1 with a
// cups-pdf queue whose output folder is the test's temporary folder.
#include "editor/ScriptEdit.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "res/Ids.h"
#include "support/ScriptedPrompts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using editor::CScriptEdit;
using test::Sj;

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no free port on 127.0.0.1");
  close(s);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// Runs a command to its end and returns its standard output; throws when it fails.
std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  if (pclose(p) != 0) throw std::runtime_error(command + " failed: " + out);
  return out;
}

// cupsd reads its own configuration; cups-pdf only ever reads /etc/cups/cups-pdf.conf (its
// PPD options cannot hold a path). So cupsd runs in a mount namespace of its own in which a
// private cups-pdf.conf is bound over that file: the system's CUPS setup stays untouched.
class PrivateCups {
 public:
  // Why no private cupsd can be started here (a user who is not root may not make a mount
  // namespace nor bind a file over another); empty when it can.
  static std::string Unavailable() {
    try {
      Run("/usr/bin/unshare --mount --propagation private -- /bin/mount --bind "
          "/etc/cups/cups-pdf.conf /etc/cups/cups-pdf.conf 2>&1");
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  PrivateCups() {
    // Short: cupsd and cups-pdf keep paths in fixed buffers.
    std::string tmpl = (fs::temp_directory_path() / "cups-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_root = tmpl;
    chmod(m_root.c_str(), 0755);  // the filters run as user lp
    for (const char* d : {"etc", "spool", "spool/tmp", "cache", "state", "log", "out", "pdfspool"})
      fs::create_directories(m_root / d);
    m_port = FreePort();
    Write("etc/cups-files.conf",
          "ServerRoot " + Path("etc") + "\nRequestRoot " + Path("spool") + "\nTempDir " +
              Path("spool/tmp") + "\nCacheDir " + Path("cache") + "\nStateDir " + Path("state") +
              "\nErrorLog " + Path("log/error_log") + "\nAccessLog " + Path("log/access_log") +
              "\nPageLog " + Path("log/page_log") + "\nFileDevice No\nSystemGroup root\n");
    Write("etc/cupsd.conf",
          "Listen 127.0.0.1:" + std::to_string(m_port) +
              "\nLogLevel info\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
              "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
              "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
              "  </Limit>\n</Policy>\n");
    Write("cups-pdf.conf", "Out " + Path("out") + "\nAnonDirName " + Path("out") + "\nLog " +
                               Path("log") + "\nSpool " + Path("pdfspool") +
                               "\nGrp root\nLabel 1\n");
    m_pid =
        Spawn({"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
               "mount --bind \"$1\" /etc/cups/cups-pdf.conf && "
               "exec /usr/sbin/cupsd -f -c \"$2\" -s \"$3\"",
               "sh", Path("cups-pdf.conf"), Path("etc/cupsd.conf"), Path("etc/cups-files.conf")});
    for (int i = 0; i < 1000; ++i) {
      if (Accepts(m_port)) return;
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        throw std::runtime_error("the private cupsd ended at start; see " + Path("log"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the private cupsd does not accept connections");
  }

  ~PrivateCups() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }

  void AddPdfQueue() const {
    Run("/usr/sbin/lpadmin -h " + Server() +
        " -p pdf -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>&1");
    Run("/usr/sbin/lpadmin -h " + Server() + " -d pdf 2>&1");
  }
  void RemovePdfQueue() const {
    if (Run("/usr/bin/lpstat -h " + Server() + " -v 2>&1 || true").find("pdf") != std::string::npos)
      Run("/usr/sbin/lpadmin -h " + Server() + " -x pdf 2>&1");
  }

  std::set<std::string> Pdfs() const {
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(m_root / "out"))
      if (e.path().extension() == ".pdf") files.insert(e.path().string());
    return files;
  }

  // The PDF that cups-pdf made for the next job beyond `before`, once CUPS is done with it.
  std::string WaitForNewPdf(const std::set<std::string>& before) const {
    for (int i = 0; i < 600; ++i) {  // 60 s at most
      const std::set<std::string> now = Pdfs();
      const bool idle = Run("/usr/bin/lpstat -h " + Server() + " -o 2>&1").empty();
      if (idle)
        for (const std::string& f : now)
          if (!before.count(f)) return f;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no PDF from the job; see " << Path("log");
    return {};
  }

 private:
  std::string Path(const std::string& rel) const { return (m_root / rel).string(); }
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream(m_root / rel) << text;
  }

  fs::path m_root;
  int m_port = 0;
  pid_t m_pid = -1;
};

std::string PdfInfo(const std::string& file, const std::string& field) {
  const std::string info = Run("/usr/bin/pdfinfo '" + file + "' 2>&1");
  const size_t at = info.find(field + ":");
  if (at == std::string::npos) return {};
  size_t start = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

class PrintText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_unavailable = PrivateCups::Unavailable();
    if (!s_unavailable.empty()) return;
    // A failure here would only mark the tests skipped: each test fails with it instead.
    try {
      s_cups = new PrivateCups;
    } catch (const std::exception& e) {
      s_error = e.what();
      return;
    }
    // Before Qt or the CUPS library first look for printers.
    setenv("CUPS_SERVER", s_cups->Server().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete s_cups;
    s_cups = nullptr;
  }
  void SetUp() override {
    if (!s_unavailable.empty())
      GTEST_SKIP() << "no private cupsd can be started, the system's CUPS is left alone: "
                   << s_unavailable;
    ASSERT_TRUE(s_cups) << s_error;
    test::Prompts().Clear();
    ASSERT_TRUE(m_edit.Create(ids::IDC_EDITER, nullptr, nullptr));
    m_edit.SetPointSize(10);
  }

  static PrivateCups* s_cups;
  static std::string s_unavailable;
  static std::string s_error;
  CScriptEdit m_edit;
};

PrivateCups* PrintText::s_cups = nullptr;
std::string PrintText::s_unavailable;
std::string PrintText::s_error;

TEST_F(PrintText, WithoutPrinterOnlyThatIsSaid) {
  s_cups->RemovePdfQueue();
  const auto before = s_cups->Pdfs();
  m_edit.SetText("print 1;\r\n");
  m_edit.PrintText("/tmp/script.pl");
  const auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "印刷するプリンタが登録されていません。");
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_EQ(shown[0].type, platform::MB_OK);
  EXPECT_EQ(s_cups->Pdfs(), before);
}

TEST_F(PrintText, TextOfTwoAndAHalfPagesPrintsThreePages) {
  s_cups->AddPdfQueue();
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  ASSERT_FALSE(info.isNull());
  ASSERT_EQ(info.printerName(), QStringLiteral("pdf"));

  // How many lines a page holds, from the printer's own geometry and the pane's font.
  QPrinter printer(info, QPrinter::HighResolution);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
  const qreal height = page.height() - (page.top() - sheet.top());
  const int perPage =
      static_cast<int>(height / QFontMetricsF(QFont(m_edit.font(), &printer)).height());
  ASSERT_GT(perPage, 10);
  std::string text;
  for (int i = 1; i <= perPage * 5 / 2; ++i) text += "line " + std::to_string(i) + "\r\n";
  m_edit.SetText(text.c_str());

  const auto before = s_cups->Pdfs();
  m_edit.PrintText("/tmp/cgi/script.pl");
  EXPECT_TRUE(test::Prompts().Messages().empty());
  const std::string pdf = s_cups->WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
  // The job carries the document name.
  EXPECT_NE(PdfInfo(pdf, "Title").find("/tmp/cgi/script.pl"), std::string::npos);
}

TEST_F(PrintText, EmptyPanePrintsOneBlankPageAndShortTextOne) {
  s_cups->AddPdfQueue();
  for (const std::string& text : {std::string(), Sj("一行だけ\r\n")}) {
    m_edit.SetText(text.c_str());
    const auto before = s_cups->Pdfs();
    m_edit.PrintText("doc");
    EXPECT_TRUE(test::Prompts().Messages().empty());
    const std::string pdf = s_cups->WaitForNewPdf(before);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1") << "text '" << text << "'";
  }
}

}  // namespace
