#include "net/HttpRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/TextCodec.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "support/Iconv.h"
#include "support/Lighttpd.h"
#include "support/LoopbackPort.h"
#include "support/TempDir.h"
#include "support/WindowThread.h"
#include "support/WorkerThread.h"

namespace {

using test::Euc;
using test::WindowThread;

using namespace std::chrono_literals;

std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

// The fields of a request, the option in the script's set as the workspace reads it.
net::ServerRequestFields Fields(std::string url, std::string method, std::string option,
                                codec::CharSet charSet, std::string extra = {}) {
  return {std::move(url), std::move(method), codec::ScriptText(std::move(option), charSet), charSet,
          std::move(extra)};
}

// The workspace window as the request sees it. Touched on the window thread only; a call
// from elsewhere is recorded as a fault.
class RecordingHost : public net::IServerRequestHost, public editor::IPaneText {
 public:
  net::ServerRequestFields fields;
  std::vector<std::string> texts;  // every SetText, in order
  int reads = 0;
  int appends = 0;
  bool offThread = false;

  net::ServerRequestFields ReadServerRequestFields() override {
    Check();
    ++reads;
    return fields;
  }
  editor::IPaneText& ServerPane() override {
    Check();
    return *this;
  }
  int SetTextBytes(const char* bytes, int length) override {
    Check();
    texts.emplace_back(bytes, static_cast<size_t>(length));
    return length;
  }
  int AppendBytes(const char*, int length) override {
    Check();
    ++appends;
    return length;
  }
  void SetStrip(const editor::StripReport* report) override {
    Check();
    strips.push_back(report ? *report : editor::StripReport{});
    stale.push_back(report == nullptr);
    textsAtStrip.push_back(texts.size());
  }
  void ShowLiveBytes(const char* bytes, int length, bool replace, bool error) override {
    (void)error;  // an answer has no standard error
    Check();
    live.emplace_back(std::string(bytes, static_cast<size_t>(length)), replace);
  }
  std::string LiveText() const {
    std::string all;
    for (const auto& piece : live) all += piece.first;
    return all;
  }
  std::vector<std::pair<std::string, bool>> live;  // the body as it came: pieces, replace
  std::vector<editor::StripReport> strips;
  std::vector<bool> stale;
  std::vector<size_t> textsAtStrip;  // how many texts the pane had been given by then
  std::string Last() const { return texts.empty() ? "" : texts.back(); }
  codec::TextCode PaneCode() const override { return code; }
  codec::TextCode code = codec::TextCode::Cp932;

 private:
  void Check() {
    if (std::this_thread::get_id() != m_window) offThread = true;
  }
  std::thread::id m_window = std::this_thread::get_id();
};

// Short waits, and the port of the test's own server (80 when the test may have it).
net::ServerRequestLimits TestLimits(int port, long stallSeconds = 5) {
  return {5, stallSeconds, port};
}

struct Outcome {
  bool finished = false;
  int result = -1;
};

// Runs one request on a thread of its own while this thread delivers; bounded.
Outcome RunRequest(WindowThread& window, RecordingHost& host,
                   const net::ServerRequestLimits& limits) {
  std::atomic<int> result{-1};
  std::thread worker([&] {
    result = net::ServerRequestProc(window.Gate(), &host, limits);
    window.Poke();
  });
  Outcome o;
  o.finished = window.PumpUntil([&] { return result != -1; });
  if (!o.finished) window.Gate()->Close();  // the transfer then gives up within a second
  worker.join();
  o.result = result;
  EXPECT_FALSE(host.offThread);
  EXPECT_EQ(host.appends, 0);
  return o;
}

std::string ErrorHead(const std::string& host, const std::string& object,
                      const std::string& method) {
  const std::string report =
      res::Format(res::Text(res::TextId::ErrServer), host, object, method, "\x01");
  return report.substr(0, report.find('\x01'));
}

// A server of the test's own on 127.0.0.1 (port 80 when the test may have it): either it
// records each request (head and a body of Content-Length bytes) and answers "ok", or it
// accepts and never answers.
class LoopbackServer {
 public:
  enum Mode { kAnswer, kHang };
  explicit LoopbackServer(Mode mode) : m_mode(mode) {
    test::LoopbackPort port(test::LoopbackPort::kListening);
    m_port = port.Port();
    m_listen = port.Release();
    if (pipe(m_stop) != 0) throw std::runtime_error("pipe");
    m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    (void)!write(m_stop[1], "x", 1);
    m_thread.join();
    for (int fd : m_open) close(fd);
    close(m_listen);
    close(m_stop[0]);
    close(m_stop[1]);
  }

  int Port() const { return m_port; }
  // Waits (bounded) for `count` requests, or for `count` connections in hang mode.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> l(m_mutex);
    return m_cv.wait_for(l, 20s, [&] { return m_seen >= count; });
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> l(m_mutex);
    return m_requests;
  }

 private:
  bool Readable(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    return poll(p, 2, 20000) > 0 && (p[0].revents & (POLLIN | POLLHUP)) && !p[1].revents;
  }
  void Serve() {
    while (Readable(m_listen)) {
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (m_mode == kHang) {
        m_open.push_back(fd);
        Count("");
        continue;
      }
      std::string raw;
      size_t need = std::string::npos;
      char buf[4096];
      while (raw.size() < need && Readable(fd)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        raw.append(buf, static_cast<size_t>(n));
        const size_t end = raw.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
          size_t length = 0;
          std::string head = raw.substr(0, end);
          for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const size_t at = head.find("\r\ncontent-length:");
          if (at != std::string::npos) length = std::stoul(head.substr(at + 17));
          need = end + 4 + length;
        }
      }
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      (void)!write(fd, reply, sizeof reply - 1);
      close(fd);
      Count(raw);
    }
  }
  void Count(const std::string& raw) {
    std::lock_guard<std::mutex> l(m_mutex);
    if (!raw.empty()) m_requests.push_back(raw);
    ++m_seen;
    m_cv.notify_all();
  }

  Mode m_mode;
  int m_port = 0;
  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  std::vector<int> m_open;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_requests;
  size_t m_seen = 0;
};

// ---------------------------------------------------------------------------------------------

TEST(HttpRequest, SplitsTheAddress) {
  struct Case {
    std::string url, host, object;
  } cases[] = {
      {"localhost/cgi-bin/test.cgi", "localhost", "cgi-bin/test.cgi"},
      {"http://localhost/x.cgi", "localhost", "x.cgi"},
      {"http://test/x.cgi", "test", "x.cgi"},                   // the host's own letters stay
      {"HTTP://localhost/x.cgi", "HTTP:", "/localhost/x.cgi"},  // the scheme compares exactly
      {"localhost", "localhost", ""},
      {"localhost/dir/", "localhost", "dir"},
      {"//localhost//a//b//", "localhost", "/a//b"},
      {"localhost:8080/x.cgi", "localhost:8080", "x.cgi"},
      {"http://", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const net::ServerAddress a = net::SplitServerAddress(c.url);
    EXPECT_EQ(a.strHost, c.host) << c.url;
    EXPECT_EQ(a.strObject, c.object) << c.url;
  }
}

// What reaches the server, byte for byte, for a few addresses, methods and bodies.
TEST(HttpRequest, SendsExactlyTheGivenRequest) {
  struct Case {
    std::string url, method, option, requestLine, hostLine;
  } cases[] = {
      {"localhost/cgi-bin/test.cgi", "POST", "a=1&b=2", "POST /cgi-bin/test.cgi HTTP/1.1",
       "Host: localhost"},
      {"localhost/cgi-bin/test.cgi", "GET", "", "GET /cgi-bin/test.cgi HTTP/1.1",
       "Host: localhost"},
      // The port stays in the host text; the connection still goes to the connect port.
      {"http://localhost:8080/x.cgi?q=1", "GET", "", "GET /x.cgi?q=1 HTTP/1.1",
       "Host: localhost:8080"},
      {"127.0.0.1", "POST", "", "POST / HTTP/1.1", "Host: 127.0.0.1"},
      // A GET carries the option as its body too.
      {"localhost/a.cgi", "GET", "k=v", "GET /a.cgi HTTP/1.1", "Host: localhost"},
      // The address's bytes leave as they are, percent-encoded where a URL cannot carry them.
      {"localhost/my dir/ソフト.cgi", "GET", "",
       "GET /my%20dir/%E3%82%BD%E3%83%95%E3%83%88.cgi HTTP/1.1", "Host: localhost"},
      {"localhost/x\xFF.cgi", "GET", "", "GET /x%FF.cgi HTTP/1.1", "Host: localhost"},
      // A long body goes out at once, without waiting for a 100 Continue.
      {"localhost/big.cgi", "POST", std::string(1100 * 1024, 'x'), "POST /big.cgi HTTP/1.1",
       "Host: localhost"},
  };
  LoopbackServer server(LoopbackServer::kAnswer);
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " " + c.method);
    WindowThread window;
    RecordingHost host;
    host.fields = Fields(c.url, c.method, c.option, codec::CharSet::Ascii);
    const Outcome o = RunRequest(window, host, TestLimits(server.Port()));
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(host.Last(), "ok\r\n");
    ASSERT_TRUE(server.WaitFor(++count));
    const std::string raw = server.Requests().back();
    const size_t end = raw.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(raw.size() - end - 4, c.option.size());
    EXPECT_TRUE(raw.compare(end + 4, std::string::npos, c.option) == 0) << "body differs";

    std::vector<std::string> lines;
    for (size_t at = 0; at < end;) {
      const size_t next = raw.find("\r\n", at);
      lines.push_back(raw.substr(at, std::min(next, end) - at));
      at = std::min(next, end) + 2;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.requestLine);
    auto countOf = [&](const std::string& name) {
      size_t n = 0;
      for (size_t i = 1; i < lines.size(); ++i)
        if (strncasecmp(lines[i].c_str(), name.c_str(), name.size()) == 0) ++n;
      return n;
    };
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(c.hostLine));
    EXPECT_TRUE(has("User-Agent: Http"));
    EXPECT_TRUE(has("Content-Length:" + std::to_string(c.option.size())));
    EXPECT_TRUE(has("Content-Type:application/x-www-form-urlencoded"));
    EXPECT_TRUE(has("Cache-Control: no-cache"));
    EXPECT_TRUE(has("Pragma: no-cache"));
    for (const char* name : {"Host:", "User-Agent:", "Content-Length:", "Content-Type:"})
      EXPECT_EQ(countOf(name), 1u) << name;
    EXPECT_EQ(countOf("Expect:"), 0u);
    EXPECT_EQ(countOf("Transfer-Encoding:"), 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Against the real web server with CGI.

class HttpRequestServer : public ::testing::Test {
 protected:
  test::TempDir records;
  test::Lighttpd server;
  std::string recordPath = records.File("record.txt");

  void SetUp() override {
    server.WriteFile("cgi-bin/echo.cgi", test::Lighttpd::EchoScript(recordPath));
  }
  // Runs one request with `fields` and returns the host with all it was given.
  void Request(RecordingHost& host, const net::ServerRequestFields& fields, int expected = 1) {
    WindowThread window;
    host.fields = fields;
    const Outcome o = RunRequest(window, host, TestLimits(server.Port()));
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.result, expected);
    ASSERT_EQ(host.reads, 1);
    ASSERT_EQ(host.texts.size(), 2u);
    const std::string& wait = res::Text(res::TextId::MsgRequestWait);
    EXPECT_EQ(host.texts[0], host.code == codec::TextCode::Utf8 ? codec::Cp932ToUtf8(wait) : wait);
  }
};

TEST_F(HttpRequestServer, GetAndPostReachTheScript) {
  struct Case {
    std::string url, method, option, expected;
  } cases[] = {
      {"localhost/cgi-bin/echo.cgi", "GET", "",
       "METHOD=GET\r\nQUERY=\r\nTYPE=application/x-www-form-urlencoded\r\nLENGTH=0\r\nBODY=\r\n"},
      {"http://localhost/cgi-bin/echo.cgi?q=1&r=2", "GET", "",
       "METHOD=GET\r\nQUERY=q=1&r=2\r\nTYPE=application/x-www-form-urlencoded\r\nLENGTH=0\r\n"
       "BODY=\r\n"},
      {"localhost/cgi-bin/echo.cgi/", "POST", "a=1&b=2",
       "METHOD=POST\r\nQUERY=\r\nTYPE=application/x-www-form-urlencoded\r\nLENGTH=7\r\n"
       "BODY=a=1&b=2\r\n"},
      // The option is sent as it is: no encoding, no conversion.
      {"localhost/cgi-bin/echo.cgi", "POST", "t=" + Sj("日本") + " %",
       "METHOD=POST\r\nQUERY=\r\nTYPE=application/x-www-form-urlencoded\r\nLENGTH=8\r\nBODY=t=" +
           Sj("日本") + " %\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " " + c.method);
    RecordingHost host;
    Request(host, Fields(c.url, c.method, c.option, codec::CharSet::Sjis));
    EXPECT_EQ(host.Last(), c.expected);
  }
}

TEST_F(HttpRequestServer, ShowsTheBodyWhateverTheStatus) {
  server.WriteFile("cgi-bin/missing.cgi",
                   "#!/usr/bin/perl\nprint \"Status: 404 Not Found\\r\\n"
                   "Content-Type: text/plain\\r\\n\\r\\nno such page\\nsecond line\";\n");
  RecordingHost host;
  Request(host, Fields("localhost/cgi-bin/missing.cgi", "GET", "", codec::CharSet::Ascii));
  EXPECT_EQ(host.Last(), "no such page\r\nsecond line\r\n");

  RecordingHost plain;
  Request(plain, Fields("localhost/nothing/here.txt", "GET", "", codec::CharSet::Ascii));
  EXPECT_NE(plain.Last().find("404"), std::string::npos) << plain.Last();
}

TEST_F(HttpRequestServer, ReadsTheBodyLineByLine) {
  struct Case {
    std::string file, bytes, expected;
  } cases[] = {
      {"crlf.txt", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lf.txt", "a\nb\n\n", "a\r\nb\r\n\r\n"},
      {"lonecr.txt", "ab\rcd\r\r\ne", "abcd\r\ne\r\n"},
      {"noeol.txt", "x\ny", "x\r\ny\r\n"},
      {"empty.txt", "", ""},
      // The object's bytes go out as they are, percent-encoded: any name the file system has.
      {"日本/한글 é.txt", "in a Japanese folder\n", "in a Japanese folder\r\n"},
      {"x\xFF.txt", "a raw byte\n", "a raw byte\r\n"},
  };
  for (const Case& c : cases) server.WriteFile(c.file, c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RecordingHost host;
    Request(host, Fields("localhost/" + c.file, "GET", "", codec::CharSet::Ascii));
    EXPECT_EQ(host.Last(), c.expected);
  }
}

TEST_F(HttpRequestServer, ConvertsEucJpForCodeTwoOnly) {
  const std::string euc = Euc("日本語のページ\nです\n");
  server.WriteFile("euc.txt", euc);
  RecordingHost converted;
  Request(converted, Fields("localhost/euc.txt", "GET", "", codec::CharSet::Euc));
  EXPECT_EQ(converted.Last(), Sj("日本語のページ\r\nです\r\n"));

  std::string raw = euc;
  raw.replace(raw.find('\n'), 1, "\r\n");
  raw.replace(raw.rfind('\n'), 1, "\r\n");
  for (int code : {3, 4}) {
    RecordingHost kept;
    Request(kept, Fields("localhost/euc.txt", "GET", "", static_cast<codec::CharSet>(code)));
    EXPECT_EQ(kept.Last(), raw) << code;
  }
}

// A UTF-8 script's answer is taken as UTF-8: the pane gets it as it came (or, had the pane's
// code changed meanwhile, converted).
TEST_F(HttpRequestServer, TakesTheAnswerOfAUtf8ScriptAsItCame) {
  const std::string page = "かな漢字 é 한글 𠀋 😀 e\xCC\x81\n\xFF\n";
  server.WriteFile("utf8.txt", page);
  RecordingHost host;
  host.code = codec::TextCode::Utf8;
  Request(host, Fields("localhost/utf8.txt", "GET", "", codec::CharSet::Utf8));
  EXPECT_EQ(host.Last(), "かな漢字 é 한글 𠀋 😀 e\xCC\x81\r\n\xFF\r\n");
  RecordingHost cp932;
  Request(cp932, Fields("localhost/utf8.txt", "GET", "", codec::CharSet::Utf8));
  EXPECT_EQ(cp932.Last(), Sj("かな漢字 ? ?? ? ? e") + "?\r\n?\r\n");
  // A failure report names the address as it was given, in the pane's code.
  RecordingHost failed;
  failed.code = codec::TextCode::Utf8;
  // Nothing listens there.
  Request(failed, Fields("127.0.0.2/é.cgi", "GET", "", codec::CharSet::Utf8), 0);
  EXPECT_EQ(failed.Last().find("Err: サーバーエラー が発生しました。\r\n\r\nServer:\t127.0.0.2\r\n"
                               "Path:\t\té.cgi\r\n"),
            0u)
      << failed.Last();
}

TEST_F(HttpRequestServer, EucJpHalfWidthKatakanaAndThreeByteCharactersStayApart) {
  server.WriteFile("kana.txt",
                   "\x8E\xB1"
                   "a\x8F\xB0\xA1"
                   "b\n");
  RecordingHost host;
  Request(host, Fields("localhost/kana.txt", "GET", "", codec::CharSet::Euc));
  EXPECT_EQ(host.Last(),
            "\xB1"
            "a?b\r\n");
}

// Two requests run at once; the pane ends with whichever finishes last.
TEST_F(HttpRequestServer, ParallelRequestsEndWithTheLastToFinish) {
  const std::string release = records.File("release");
  server.WriteFile("cgi-bin/slow.cgi",
                   "#!/usr/bin/perl\n$| = 1;\nfor (1..2000) { last if -e '" + release +
                       "'; select(undef, undef, undef, 0.01); }\n"
                       "print \"Content-Type: text/plain\\r\\n\\r\\nslow\\n\";\n");
  WindowThread window;
  RecordingHost host;
  host.fields = Fields("localhost/cgi-bin/slow.cgi", "GET", "", codec::CharSet::Ascii);
  ASSERT_TRUE(net::StartServerRequest(window.Gate(), &host, TestLimits(server.Port())));
  ASSERT_TRUE(window.PumpUntil([&] { return host.texts.size() == 1; }));

  host.fields = Fields("localhost/cgi-bin/echo.cgi", "POST", "second", codec::CharSet::Ascii);
  ASSERT_TRUE(net::StartServerRequest(window.Gate(), &host, TestLimits(server.Port())));
  const std::string fast =
      "METHOD=POST\r\nQUERY=\r\nTYPE=application/x-www-form-urlencoded\r\nLENGTH=6\r\n"
      "BODY=second\r\n";
  // The second answers while the first is still held by its script.
  ASSERT_TRUE(window.PumpUntil([&] { return host.Last() == fast; }));
  EXPECT_FALSE(std::filesystem::exists(release));
  { std::ofstream(release) << "go"; }
  ASSERT_TRUE(window.PumpUntil([&] { return host.Last() == "slow\r\n"; }));
  EXPECT_EQ(host.reads, 2);
  const std::string wait = res::Text(res::TextId::MsgRequestWait);
  ASSERT_EQ(host.texts.size(), 4u);
  EXPECT_EQ(host.texts[0], wait);
  EXPECT_EQ(host.texts[1], wait);
  EXPECT_FALSE(host.offThread);
}

// ---------------------------------------------------------------------------------------------
// Long answers: at most kBodyKeep bytes are kept, the Server pane holds 32,767 characters, and
// a closing line says how many bytes of the body are not shown.

const size_t kPaneChars = 32767;

// The pane's text for a whole body: every CR dropped, every line ended by CR LF.
std::string PaneLines(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\n')
      out += "\r\n";
    else if (c != '\r')
      out += c;
  }
  if (!raw.empty() && raw.back() != '\n') out += "\r\n";
  return out;
}

size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Characters as the pane counts them, for text of ASCII and valid double-byte characters, or
// for valid UTF-8 (two for a character beyond U+FFFF).
size_t Chars(const std::string& s, bool utf8 = false) {
  if (utf8) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
      n += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
    }
    return n;
  }
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const bool pair = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ||
                      (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
    i += pair ? 2 : 1;
  }
  return n;
}

TEST_F(HttpRequestServer, LongAnswersEndWithTheCutLine) {
  auto numbered = [](size_t lines, const char* text) {
    std::string s;
    char line[128];
    for (size_t i = 0; i < lines; ++i) {
      std::snprintf(line, sizeof line, "line %08zu %s\n", i, text);
      s += line;
    }
    return s;
  };
  const std::string japanese = Sj("日本語の長い応答です、");
  std::string wide;
  while (wide.size() < 100000) wide += japanese + japanese + japanese + "\n";
  std::string utf8 = "a";  // cut by the kept bound inside a character
  while (utf8.size() < 100000) utf8 += "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀漢é\n";
  const std::string eucText = "日本語の長い応答です、日本語の長い応答です。\n";
  std::string euc, eucShown;
  while (euc.size() < 90000) {
    euc += Euc(eucText);
    eucShown += Sj("日本語の長い応答です、日本語の長い応答です。\r\n");
  }
  struct Case {
    std::string name, raw;
    int code;
    std::string shown;  // the pane's text of the whole body
    bool cut;
  } cases[] = {
      // 5 MB: far beyond what is kept.
      {"five.txt", numbered(178572, "of the answer"), 4, "", true},
      // Kept whole, but more than the pane holds.
      {"forty.txt", numbered(1000, "of a 40 kB answer ..."), 4, "", true},
      {"fits.txt", numbered(1000, "fits"), 4, "", false},
      // Exactly as many characters as the pane holds, and one more.
      {"full.txt", std::string(32766, 'x') + "\n", 4, "", false},
      {"over.txt", std::string(32767, 'x') + "\n", 4, "", true},
      // Double-byte characters count one each.
      {"wide.txt", wide, 3, "", true},
      {"euc.txt", euc, 2, eucShown, true},
      // UTF-8 as it came: characters beyond U+FFFF count two.
      {"utf8.txt", utf8, ids::CHARSET_UTF8, "", true},
  };
  for (Case& c : cases) {
    server.WriteFile(c.name, c.raw);
    if (c.shown.empty()) c.shown = PaneLines(c.raw);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool inUtf8 = c.code == ids::CHARSET_UTF8;
    const std::string format = inUtf8 ? codec::Cp932ToUtf8(res::Text(res::TextId::MsgBodyCut))
                                      : res::Text(res::TextId::MsgBodyCut);
    const std::string head = format.substr(0, format.find("%s"));
    const std::string tail = format.substr(format.find("%s") + 2);
    RecordingHost host;
    host.code = codec::TextCodeOf(static_cast<codec::CharSet>(c.code));
    Request(host, Fields("localhost/" + c.name, "GET", "", static_cast<codec::CharSet>(c.code)));
    const std::string pane = host.Last();
    EXPECT_LE(Chars(pane, inUtf8), kPaneChars);
    if (!c.cut) {
      EXPECT_EQ(pane, c.shown);
      continue;
    }
    // The closing line, its count, and the text above it: a start of the body's text, ended
    // by a line break where the cut went through a line.
    const size_t at = pane.rfind(head);
    ASSERT_NE(at, std::string::npos)
        << pane.substr(pane.size() - std::min<size_t>(pane.size(), 99));
    ASSERT_EQ(pane.substr(pane.size() - tail.size()), tail);
    const size_t from = at + head.size();
    const std::string digits = pane.substr(from, pane.size() - tail.size() - from);
    ASSERT_FALSE(digits.empty());
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
    std::string above = pane.substr(0, at);
    ASSERT_GE(above.size(), 2u);
    ASSERT_EQ(above.substr(above.size() - 2), "\r\n");
    if (c.shown.compare(0, above.size(), above) != 0) above.resize(above.size() - 2);
    ASSERT_EQ(c.shown.compare(0, above.size(), above), 0) << "not a start of the body";
    // No CR in these bodies: each CR LF above stands for one LF of the body.
    const size_t shownBytes = above.size() - CountOf(above, "\r\n");
    EXPECT_EQ(std::stoull(digits), c.raw.size() - shownBytes);
    // The pane is used up to the line's room, not cut short.
    EXPECT_GE(Chars(pane, inUtf8), kPaneChars - 12);
  }
}

// An answer without end: the request keeps a bounded part of it while it reads on, until the
// window goes; the memory stays small all the while.
TEST_F(HttpRequestServer, AnEndlessAnswerKeepsTheMemoryBoundedUntilTheWindowGoes) {
  const std::string counter = records.File("written");
  server.WriteFile("cgi-bin/endless.cgi",
                   "#!/usr/bin/perl\nbinmode STDOUT; $| = 1;\n"
                   "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
                   "my $block = ((\"x\" x 1023) . \"\\n\") x 64; my $n = 0;\n"
                   "while (1) { print $block; $n += length $block;\n"
                   "  next if $n % (32 << 20);\n"
                   "  open(my $f, '>', '" +
                       counter +
                       ".new') or die; print $f $n; close $f;\n"
                       "  rename('" +
                       counter + ".new', '" + counter + "'); }\n");
  // The peak is measured from here on.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  auto peakKiB = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1L;
  };
  const long before = peakKiB();
  ASSERT_GT(before, 0);

  WindowThread window;
  auto host = std::make_shared<RecordingHost>();
  host->fields = Fields("localhost/cgi-bin/endless.cgi", "GET", "", codec::CharSet::Ascii);
  net::ServerRequestLimits limits;  // the program's own waits
  limits.nConnectPort = server.Port();
  test::WorkerThread worker([gate = window.Gate(), host, limits] {
    return net::ServerRequestProc(gate, host.get(), limits);
  });
  ASSERT_TRUE(window.PumpUntil([&] { return host->texts.size() == 1; }));
  // Some hundreds of MB go through.
  const long long target = 512LL << 20;
  long long written = 0;
  for (int i = 0; i < 1800 && written < target; ++i) {
    window.PumpUntil([] { return false; }, 50ms);
    written = std::atoll(test::TempDir::Read(counter).c_str());
    if (worker.WaitFor(0ms)) break;
  }
  EXPECT_GE(written, target);
  ASSERT_FALSE(worker.WaitFor(0ms)) << host->Last().substr(0, 300);
  window.Gate()->Close();
  ASSERT_TRUE(worker.WaitFor(20s));
  EXPECT_EQ(worker.Result(), 0);
  EXPECT_EQ(host->texts.size(), 1u);
  const long peak = peakKiB();
  EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " KiB, before " << before << " KiB";
}

std::string Times(const std::string& s, int n) {
  std::string all;
  while (n-- > 0) all += s;
  return all;
}

// What comes of the body shows as it comes, in pieces of whole characters that make the start of
// the text the pane ends with; the first takes the place of the waiting line.
TEST_F(HttpRequestServer, ShowsTheBodyAsItComes) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    std::string shown;  // the pane's text at the end
  } cases[] = {
      {"Shift_JIS", Times(Sj("日本語の行\r\nかな\n"), 4), 4,
       Times(Sj("日本語の行\r\nかな\r\n"), 4)},
      {"EUC-JP", Times(Euc("日本語の行\nかな\n"), 4), 2, Times(Sj("日本語の行\r\nかな\r\n"), 4)},
      {"UTF-8", Times("かな漢字 😀\r\né\n", 4), ids::CHARSET_UTF8, Times("かな漢字 😀\r\né\r\n", 4)},
      {"a NUL ends it", Times("a line\n", 6) + std::string("\0cd\n", 4), 4, Times("a line\r\n", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three bytes at a time, so that characters and line ends are cut between pieces.
    server.WriteFile("body.bin", c.bytes);
    server.WriteFile("cgi-bin/trickle.cgi",
                     "#!/usr/bin/perl\nbinmode STDOUT; $| = 1;\n"
                     "open(my $f, '<', '" +
                         server.DocRoot() +
                         "/body.bin') or die; binmode $f;\n"
                         "local $/; my $b = <$f>; print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
                         "while (length $b) { print substr($b, 0, 3, ''); "
                         "select(undef, undef, undef, 0.04); }\n");
    RecordingHost host;
    host.code = c.code == ids::CHARSET_UTF8 ? codec::TextCode::Utf8 : codec::TextCode::Cp932;
    Request(host, Fields("localhost/cgi-bin/trickle.cgi", "GET", "",
                         static_cast<codec::CharSet>(c.code)));
    EXPECT_EQ(host.Last(), c.shown);
    ASSERT_GE(host.live.size(), 2u) << "not shown as it came";
    // What came last may go straight into the text at the end.
    EXPECT_EQ(c.shown.rfind(host.LiveText(), 0), 0u) << host.LiveText();
    std::string eachAlone;
    for (size_t i = 0; i < host.live.size(); ++i) {
      EXPECT_EQ(host.live[i].second, i == 0) << i;
      const std::string& piece = host.live[i].first;
      eachAlone += c.code == ids::CHARSET_UTF8 ? piece : codec::Cp932ToUtf8(piece);
      if (c.code == ids::CHARSET_UTF8) {
        EXPECT_EQ(codec::Utf8CutTail(piece), 0u) << i;
      }
    }
    EXPECT_EQ(eachAlone,
              c.code == ids::CHARSET_UTF8 ? host.LiveText() : codec::Cp932ToUtf8(host.LiveText()));
  }
}

// The user stops a request: its transfer ends at once, and the pane keeps what came, with a
// strip that says it was stopped, how long it ran and how much came. Also before it connects.
TEST_F(HttpRequestServer, AStoppedRequestKeepsWhatCame) {
  using Kind = editor::StripReport::Kind;
  server.WriteFile("cgi-bin/forever.cgi",
                   "#!/usr/bin/perl\n$| = 1;\nprint \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
                   "for (my $i = 1; ; ++$i) { print \"line $i\\n\"; "
                   "select(undef, undef, undef, 0.02); }\n");
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "before it connects" : "while the body comes");
    WindowThread window;
    RecordingHost host;
    net::CServerRequests requests;
    auto ticket = requests.Begin();
    EXPECT_TRUE(requests.InFlight());
    if (early) {
      EXPECT_TRUE(requests.CancelAll());
    }
    std::atomic<int> result{-1};
    std::thread worker([&, ticket] {
      // The program's own waits: only the stop can end this request soon.
      net::ServerRequestLimits limits;
      limits.nConnectPort = server.Port();
      result = net::ServerRequestProc(
          window.Gate(), &host, limits,
          Fields("localhost/cgi-bin/forever.cgi", "GET", "", codec::CharSet::Ascii), ticket);
      window.Poke();
    });
    if (!early) {
      ASSERT_TRUE(window.PumpUntil([&] { return host.live.size() >= 2; }));
      EXPECT_TRUE(requests.InFlight());
      EXPECT_TRUE(requests.CancelAll());
    }
    EXPECT_FALSE(requests.InFlight());
    EXPECT_FALSE(requests.CancelAll());  // nothing left to stop: Esc breaks as elsewhere
    const bool ended = window.PumpUntil([&] { return result != -1; });
    if (!ended) window.Gate()->Close();
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(host.offThread);
    ASSERT_EQ(host.strips.size(), 2u);
    const editor::StripReport& strip = host.strips[1];
    EXPECT_EQ(strip.kind, Kind::Cancelled);
    const std::string& shown = host.Last();
    size_t lineEnds = 0;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 2))
      ++lineEnds;
    if (early) {
      EXPECT_EQ(shown, "");
      EXPECT_EQ(strip.nBodyBytes, 0u);
      continue;
    }
    EXPECT_EQ(strip.nCode, 200);
    EXPECT_EQ(strip.strStatusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(shown.rfind("line 1\r\nline 2\r\n", 0), 0u) << shown;
    EXPECT_EQ(shown.rfind(host.LiveText(), 0), 0u);  // what was seen stays
    // The strip counts the bytes that came: each LF is shown as CR LF, and a last line cut
    // short gets one too.
    EXPECT_GE(strip.nBodyBytes + 1, shown.size() - lineEnds);
    EXPECT_LE(strip.nBodyBytes, shown.size() - lineEnds);
  }
}

// A host whose pane fails (as memory running out would) at one given text.
class FailingHost : public RecordingHost {
 public:
  int failAt = -1;        // the SetText that throws, counted from 0
  bool failRead = false;  // ReadServerRequestFields throws
  net::ServerRequestFields ReadServerRequestFields() override {
    if (failRead) throw std::bad_alloc();
    return RecordingHost::ReadServerRequestFields();
  }
  int SetTextBytes(const char* bytes, int length) override {
    if (m_nSets++ == failAt) throw std::bad_alloc();
    return RecordingHost::SetTextBytes(bytes, length);
  }

 private:
  int m_nSets = 0;
};

TEST_F(HttpRequestServer, AFailureOnTheRequestThreadEndsInTheReport) {
  server.WriteFile("short.txt", "an answer\n");
  struct Case {
    const char* what;
    bool failRead;
    int failAt;
    std::string host, object, method;
  } cases[] = {
      {"reading the fields", true, -1, "", "", ""},
      {"showing the body", false, 1, "localhost", "short.txt", "GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowThread window;
    FailingHost host;
    host.fields = Fields("localhost/short.txt", "GET", "", codec::CharSet::Ascii);
    host.failRead = c.failRead;
    host.failAt = c.failAt;
    const Outcome o = RunRequest(window, host, TestLimits(server.Port()));
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.result, 0);
    const std::string head = ErrorHead(c.host, c.object, c.method);
    ASSERT_EQ(host.Last().substr(0, head.size()), head) << host.Last();
    EXPECT_EQ(host.Last().substr(head.size()), "Out of memory\r\n");
  }
}

// ---------------------------------------------------------------------------------------------
// Failures.

TEST(HttpRequest, ReportsAHostWhereNoServerListens) {
  // A port held without listening: whatever runs on this machine, a connection is refused.
  test::LoopbackPort refusing(test::LoopbackPort::kRefusing);
  WindowThread window;
  RecordingHost host;
  host.fields = Fields("http://127.0.0.1/cgi-bin/x.cgi/", "POST", "a=1", codec::CharSet::Ascii);
  const Outcome o = RunRequest(window, host, TestLimits(refusing.Port()));
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.result, 0);
  ASSERT_EQ(host.texts.size(), 2u);
  const std::string head = ErrorHead("127.0.0.1", "cgi-bin/x.cgi", "POST");
  const std::string& report = host.texts[1];
  ASSERT_EQ(report.substr(0, head.size()), head) << report;
  const std::string message = report.substr(head.size());
  ASSERT_GE(message.size(), 3u);
  EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  EXPECT_NE(message.find("connect"), std::string::npos) << message;  // curl's own text
  EXPECT_LE(message.size(), 255u + 2);
}

TEST(HttpRequest, ReportsAnAddressTheClientRefuses) {
  WindowThread window;
  RecordingHost host;
  host.fields = Fields("http://", "GET", "", codec::CharSet::Ascii);
  const Outcome o = RunRequest(window, host, net::ServerRequestLimits{});
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.result, 0);
  const std::string head = ErrorHead("", "", "GET");
  ASSERT_EQ(host.Last().substr(0, head.size()), head);
  EXPECT_GT(host.Last().size(), head.size() + 2);
}

TEST(HttpRequest, ServerThatNeverAnswersEndsInTheReport) {
  LoopbackServer server(LoopbackServer::kHang);
  WindowThread window;
  RecordingHost host;
  host.fields = Fields("localhost/hang.cgi", "GET", "", codec::CharSet::Ascii);
  const Outcome o = RunRequest(window, host, TestLimits(server.Port(), 1));
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.result, 0);
  const std::string head = ErrorHead("localhost", "hang.cgi", "GET");
  ASSERT_EQ(host.Last().substr(0, head.size()), head) << host.Last();
}

// The window goes while the server holds the request: the thread ends without touching it.
TEST(HttpRequest, ClosedGateEndsAHangingRequestUntouched) {
  LoopbackServer server(LoopbackServer::kHang);
  WindowThread window;
  auto host = std::make_shared<RecordingHost>();
  host->fields = Fields("localhost/hang.cgi", "POST", "a=1", codec::CharSet::Ascii);
  // The program's own waits: only the closed gate can end this request soon.
  net::ServerRequestLimits limits;
  limits.nConnectPort = server.Port();
  test::WorkerThread worker([gate = window.Gate(), host, limits] {
    return net::ServerRequestProc(gate, host.get(), limits);
  });
  ASSERT_TRUE(window.PumpUntil([&] { return host->texts.size() == 1; }));
  ASSERT_TRUE(server.WaitFor(1));
  EXPECT_FALSE(worker.WaitFor(200ms));
  window.Gate()->Close();
  ASSERT_TRUE(worker.WaitFor(20s));
  EXPECT_EQ(worker.Result(), 0);
  EXPECT_EQ(host->texts.size(), 1u);
  EXPECT_EQ(host->reads, 1);
  EXPECT_FALSE(host->offThread);
}

// ---------------------------------------------------------------------------------------------
// The strip: status line, headers, time and size of the last answer, with the body.

// One answer of the test's own, byte for byte, to one request on 127.0.0.1 (port 80 when it
// can be had).
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string reply)
      : m_reply(std::move(reply)), m_port(test::LoopbackPort::kListening) {
    m_listen = m_port.Fd();
    m_thread = std::thread([this] {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1) return;
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::string head;
      char buf[4096];
      pollfd q{fd, POLLIN, 0};
      while (head.find("\r\n\r\n") == std::string::npos && poll(&q, 1, 20000) == 1) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      (void)!write(fd, m_reply.data(), m_reply.size());
      close(fd);
      m_received = head;
    });
  }
  ~RawAnswerServer() {
    if (m_thread.joinable()) m_thread.join();
  }
  int Port() const { return m_port.Port(); }
  // The request's head, once it has been answered.
  std::string Received() {
    if (m_thread.joinable()) m_thread.join();
    return m_received;
  }

 private:
  std::string m_reply;
  test::LoopbackPort m_port;
  std::string m_received;
  int m_listen = -1;
  std::thread m_thread;
};

TEST_F(HttpRequestServer, StripHasTheStatusHeadersTimeAndSizeOfEachAnswer) {
  using Kind = editor::StripReport::Kind;
  server.WriteFile(
      "cgi-bin/ok.cgi",
      "select undef, undef, undef, 0.2;\n"
      "print \"Content-Type: text/plain\\r\\nSet-Cookie: a=1\\r\\n\\r\\nhello\\n\";\n");
  server.WriteFile(
      "cgi-bin/moved.cgi",
      "print \"Status: 302 Found\\r\\nLocation: http://localhost/elsewhere\\r\\n\\r\\n\";\n");
  server.WriteFile(
      "cgi-bin/missing.cgi",
      "print \"Status: 404 Not Found\\r\\nContent-Type: text/plain\\r\\n\\r\\nnone\";\n");
  server.WriteFile("cgi-bin/dies.cgi", "die \"boom\";\n");
  struct Case {
    const char* object;
    int code;
    const char* statusLine;
    const char* header;  // one of the headers it has
    uint64_t bodyBytes;
    int64_t atLeastMs;
  } cases[] = {
      {"cgi-bin/ok.cgi", 200, "HTTP/1.1 200 OK", "Set-Cookie: a=1\r\n", 6, 200},
      {"cgi-bin/moved.cgi", 302, "HTTP/1.1 302 Found", "Location: http://localhost/elsewhere\r\n",
       0, 0},
      {"cgi-bin/missing.cgi", 404, "HTTP/1.1 404 Not Found", "Content-Type: text/plain\r\n", 4, 0},
      {"cgi-bin/dies.cgi", 500, "HTTP/1.1 500 Internal Server Error", "Content-Type: text/html\r\n",
       365, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    RecordingHost host;
    Request(host, Fields(std::string("127.0.0.1/") + c.object, "GET", "", codec::CharSet::Ascii));
    // Marked out of date with the waiting line, then the report with the body.
    ASSERT_EQ(host.strips.size(), 2u);
    EXPECT_EQ(host.stale, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.textsAtStrip, (std::vector<size_t>{0, 2}));
    const editor::StripReport& r = host.strips[1];
    EXPECT_EQ(r.kind, Kind::Answer);
    EXPECT_EQ(r.nCode, c.code);
    EXPECT_EQ(r.strStatusLine, c.statusLine);
    EXPECT_EQ(r.strHeaders.rfind(std::string(c.statusLine) + "\r\n", 0), 0u) << r.strHeaders;
    EXPECT_NE(r.strHeaders.find(c.header), std::string::npos) << r.strHeaders;
    EXPECT_NE(r.strHeaders.find("Server: lighttpd"), std::string::npos) << r.strHeaders;
    EXPECT_NE(r.strHeaders.substr(r.strHeaders.size() - 4), "\r\n\r\n");
    EXPECT_EQ(r.nBodyBytes, c.bodyBytes);
    EXPECT_GE(r.nMillis, c.atLeastMs);
    EXPECT_LT(r.nMillis, 10000);
  }
}

TEST(HttpRequest, StripHeadersAreTheBlockExactlyAsReceived) {
  // Odd but valid: case, spacing, a repeated header, a folded line, bytes beyond ASCII.
  const std::string block =
      "HTTP/1.1 201 Created Here\r\n"
      "x-lower:  two  spaces \r\n"
      "Set-Cookie: a=1\r\n"
      "Set-Cookie: b=2\r\n"
      "X-Folded: one\r\n  two\r\n"
      "X-Bytes: \x82\xA0\xFF\r\n"
      "Content-Length: 3\r\n";
  RawAnswerServer answer(block + "\r\nabc");
  WindowThread window;
  RecordingHost host;
  host.fields = Fields("localhost/x", "GET", "", codec::CharSet::Ascii);
  const Outcome o = RunRequest(window, host, TestLimits(answer.Port()));
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(host.Last(), "abc\r\n");
  ASSERT_EQ(host.strips.size(), 2u);
  EXPECT_EQ(host.strips[1].strHeaders, block);
  EXPECT_EQ(host.strips[1].strStatusLine, "HTTP/1.1 201 Created Here");
  EXPECT_EQ(host.strips[1].nCode, 201);
  EXPECT_EQ(host.strips[1].nBodyBytes, 3u);
}

TEST(HttpRequest, StripOfARefusedConnectionIsAFailure) {
  WindowThread window;
  RecordingHost host;
  // Nothing listens there.
  host.fields = Fields("127.0.0.2/cgi-bin/x.cgi", "GET", "", codec::CharSet::Ascii);
  const Outcome o = RunRequest(window, host, net::ServerRequestLimits{});
  ASSERT_TRUE(o.finished);
  ASSERT_EQ(host.strips.size(), 2u);
  const editor::StripReport& r = host.strips[1];
  EXPECT_EQ(r.kind, editor::StripReport::Kind::Failed);
  EXPECT_EQ(editor::ToneOf(r), editor::StripTone::Failure);
  EXPECT_NE(r.strMessage.find("connect"), std::string::npos) << r.strMessage;
  EXPECT_NE(host.Last().find(r.strMessage), std::string::npos);  // the report's own message
  EXPECT_TRUE(r.strHeaders.empty());
}

// The extra environment's HTTP_* lines go out as headers; the agent is replaced; a bad line
// and the other variables never reach the request.
TEST_F(HttpRequestServer, ExtraHttpVariablesAreSentAsHeaders) {
  server.WriteFile("cgi-bin/headers.cgi",
                   "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
                   "print \"$_=$ENV{$_}\\n\" for grep { /^HTTP_/ } sort keys %ENV;\n");
  RecordingHost host;
  net::ServerRequestFields fields =
      Fields("localhost/cgi-bin/headers.cgi", "GET", "", codec::CharSet::Ascii);
  fields.strExtraEnvironment =
      "HTTP_COOKIE=session=abc; lang=ja\r\n"
      "HTTP_USER_AGENT=Mozilla/5.0 (Morvane)\r\n"
      "HTTP_ACCEPT_LANGUAGE=ja,en;q=0.5\r\n"
      "HTTP_CACHE_CONTROL=max-age=0\r\n"
      "HTTP_X_EMPTY=\r\n"
      "LANG=ja_JP.UTF-8\r\n"
      "HTTP_X_BAD=a\rb\r\n"
      "HTTP_=x\r\n"
      "HTTP_NO_EQUALS\r\n";
  Request(host, fields);
  EXPECT_EQ(host.Last(),
            "HTTP_ACCEPT=*/*\r\n"
            "HTTP_ACCEPT_LANGUAGE=ja,en;q=0.5\r\n"
            "HTTP_CACHE_CONTROL=max-age=0\r\n"
            "HTTP_CONTENT_LENGTH=0\r\n"
            "HTTP_COOKIE=session=abc; lang=ja\r\n"
            "HTTP_HOST=localhost\r\n"
            "HTTP_PRAGMA=no-cache\r\n"
            "HTTP_USER_AGENT=Mozilla/5.0 (Morvane)\r\n");
}

// lighttpd drops a header without a value; it is sent all the same.
TEST(HttpRequest, AnExtraHeaderWithoutAValueIsSentEmpty) {
  RawAnswerServer raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  WindowThread window;
  RecordingHost empty;
  empty.fields =
      Fields("localhost/x", "GET", "", codec::CharSet::Ascii, "HTTP_X_EMPTY=\r\nHTTP_USER_AGENT=");
  ASSERT_TRUE(RunRequest(window, empty, TestLimits(raw.Port())).finished);
  const std::string head = raw.Received();
  EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent:"), std::string::npos) << head;
}

// The extra lines that frame a request (its length, host, connection) never go out as
// headers: a POST with them reaches the real server whole, and on the wire the request has
// its own framing only, with the other extra headers.
TEST_F(HttpRequestServer, ExtraLinesThatFrameTheRequestNeverGoOut) {
  const std::string framing =
      "HTTP_TRANSFER_ENCODING=chunked\r\nHTTP_CONTENT_LENGTH=99\r\nHTTP_HOST=elsewhere\r\n"
      "HTTP_CONNECTION=close\r\nHTTP_UPGRADE=h2c\r\nHTTP_TE=trailers\r\nHTTP_TRAILER=X-Sum\r\n"
      "HTTP_EXPECT=100-continue\r\nHTTP_KEEP_ALIVE=300\r\nHTTP_PROXY_AUTHORIZATION=Basic eDp5\r\n"
      "HTTP_X_KEPT=1\r\n";
  RecordingHost host;
  Request(host,
          Fields("localhost/cgi-bin/echo.cgi", "POST", "a=1&b=2", codec::CharSet::Ascii, framing));
  EXPECT_EQ(test::TempDir::Read(recordPath),
            "METHOD=POST\nQUERY=\nTYPE=application/x-www-form-urlencoded\nLENGTH=7\n"
            "BODY=a=1&b=2\n");

  LoopbackServer raw(LoopbackServer::kAnswer);
  WindowThread window;
  RecordingHost rawHost;
  rawHost.fields = Fields("localhost/x.cgi", "POST", "a=1&b=2", codec::CharSet::Ascii, framing);
  ASSERT_TRUE(RunRequest(window, rawHost, TestLimits(raw.Port())).finished);
  ASSERT_TRUE(raw.WaitFor(1));
  const std::string request = raw.Requests().back();
  const size_t end = request.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(request.substr(end + 4), "a=1&b=2");
  const std::string head = request.substr(0, end + 2);
  auto count = [&](const std::string& name) {
    size_t n = 0;
    for (size_t at = head.find("\r\n"); at + 2 < head.size(); at = head.find("\r\n", at + 2))
      if (strncasecmp(head.c_str() + at + 2, name.c_str(), name.size()) == 0) ++n;
    return n;
  };
  EXPECT_NE(head.find("\r\nHost: localhost\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length:7\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Kept: 1\r\n"), std::string::npos) << head;
  for (const char* name : {"Host:", "Content-Length:"}) EXPECT_EQ(count(name), 1u) << name;
  for (const char* name : {"Transfer-Encoding:", "Connection:", "Upgrade:", "TE:", "Trailer:",
                           "Expect:", "Keep-Alive:", "Proxy-Authorization:"})
    EXPECT_EQ(count(name), 0u) << name << "\n" << head;
}

}  // namespace

namespace {

// A 5xx with the server's error log named: the strip carries what the log gained during that
// request, not what was there before; the same answer without a log says where to name one,
// and a valid answer gets no diagnosis.
TEST_F(HttpRequestServer, AServerErrorCarriesWhatTheErrorLogGainedDuringTheRequest) {
  const std::string dies =
      server.WriteFile("cgi-bin/dies.cgi", "#!/usr/bin/perl\ndie \"no database connection\\n\";\n");
  const std::string ok = server.WriteFile(
      "cgi-bin/ok.cgi", "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\r\\n\\r\\nok\\n\";\n");
  { std::ofstream(server.ErrorLog(), std::ios::app) << "\nan older line\n"; }
  auto fields = [&](const std::string& object, const std::string& script, bool log) {
    net::ServerRequestFields f = Fields("127.0.0.1/" + object, "GET", "", codec::CharSet::Ascii);
    f.strScriptPath = script;
    f.strRootDir = server.DocRoot();
    if (log) f.strErrorLog = server.ErrorLog();
    return f;
  };
  RecordingHost named;
  Request(named, fields("cgi-bin/dies.cgi", dies, true));
  ASSERT_EQ(named.strips.size(), 2u);
  EXPECT_EQ(named.strips[1].nCode, 500);
  EXPECT_EQ(named.strips[1].strDiagnosis,
            res::Format(res::Text(res::TextId::DiagErrorLog), "no database connection"));
  EXPECT_EQ(named.strips[1].strDiagnosisDetail.find("an older line"), std::string::npos)
      << named.strips[1].strDiagnosisDetail;

  RecordingHost unnamed;
  Request(unnamed, fields("cgi-bin/dies.cgi", dies, false));
  ASSERT_EQ(unnamed.strips.size(), 2u);
  EXPECT_EQ(unnamed.strips[1].strDiagnosis, res::Text(res::TextId::DiagErrorLogUnset))
      << unnamed.strips[1].strDiagnosisDetail;

  RecordingHost valid;
  Request(valid, fields("cgi-bin/ok.cgi", ok, true));
  ASSERT_EQ(valid.strips.size(), 2u);
  EXPECT_EQ(valid.strips[1].nCode, 200);
  EXPECT_EQ(valid.strips[1].strDiagnosis, "");
  EXPECT_EQ(valid.strips[1].strDiagnosisDetail, "");
}

}  // namespace
