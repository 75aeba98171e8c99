// A server request as the user waits for it: F6 on the real main frame (offscreen) with a small
// Perl CGI open that a real lighttpd on 127.0.0.1 serves, until the Server pane has painted the
// answer and its strip, under Qt's own event loop. Beside it, in each repetition and in turn
// first, bare libcurl on a new connection: a fresh easy handle, the same address, method, body
// and headers, the body collected as it comes.
#include <curl/curl.h>

#include <string>

#include <Qsci/qsciscintillabase.h>
#include "FrameBench.h"
#include "editor/PaneStrip.h"
#include "net/HttpRequest.h"
#include "res/Ids.h"
#include "support/Lighttpd.h"

namespace {

using bench::Clock;

constexpr const char* kScript =
    "#!/usr/bin/perl\nuse strict;\nuse warnings;\n"
    "my $body = '';\nread(STDIN, $body, $ENV{CONTENT_LENGTH} || 0);\n"
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
    "print \"received: $body\\n\";\n"
    "my ($n) = $body =~ /n=(\\d+)/;\n"
    "print \"line $_ of the answer\\n\" for 1..$n;\n";

struct Program {
  Program() {
    script = server.WriteFile("cgi-bin/bench.cgi", kScript);
    app = bench::StartProgram(script);
    frame = app->MainFrame();
    workspace::CWorkspaceWnd& ws = frame->Workspace();
    // The Server pane's requests go to the server's port whatever the address says.
    net::ServerRequestLimits limits;
    limits.nConnectPort = server.Port();
    ws.SetServerRequestLimits(limits);
    ws.SetFieldText(ids::IDC_SET_ROOTDIR, server.DocRoot());
    ws.SetFieldText(ids::IDC_SET_SERVER, "localhost");
    ws.SetFieldText(ids::IDC_SET_METHOD, "POST");
    watch = std::make_unique<bench::FinalPaint>(ws.ServerPane(), "");
  }

  // An answer of `lines` lines from here on; a first request of it, untimed, makes what a first
  // request makes once and gives the text to wait for.
  void Answer(int lines) {
    if (lines == nLines) return;
    nLines = lines;
    option = "a=1&b=2&n=" + std::to_string(lines);
    workspace::CWorkspaceWnd& ws = frame->Workspace();
    ws.SetFieldText(ids::IDC_SET_OPTION, option);
    last = "line " + std::to_string(lines) + " of the answer";
    bench::PressKey(*frame, Qt::Key_F6);
    for (int i = 0; i < 400 && ws.ServerPane().GetWholeText().find(last) == std::string::npos; ++i)
      bench::Settle(5);
    bench::Settle(100);
    final = ws.ServerPane().GetWholeText();
    if (final.find("received: " + option + "\r\n") != 0 || final.find(last) == std::string::npos) {
      std::fprintf(stderr, "unexpected answer: %s\n", final.c_str());
      std::abort();
    }
    watch->SetFinal(final);
  }

  // F6 to the painted answer; milliseconds.
  double Request() {
    watch->Blank();
    bench::Settle(50);
    watch->Arm();
    const auto t0 = Clock::now();
    bench::PressKey(*frame, Qt::Key_F6);
    if (!watch->Wait(20000)) std::abort();
    return bench::Millis(Clock::now() - t0);
  }

  test::Lighttpd server;
  std::string script;
  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame* frame = nullptr;
  std::unique_ptr<bench::FinalPaint> watch;
  int nLines = -1;
  std::string option, last, final;
};

std::unique_ptr<Program> g_program;

Program& TheProgram() {
  if (!g_program) g_program = std::make_unique<Program>();
  return *g_program;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The same request, as plainly as libcurl makes it.
double BareCurl() {
  Program& p = TheProgram();
  const auto t0 = Clock::now();
  std::string body;
  CURL* h = curl_easy_init();
  const std::string connectTo = ":::" + std::to_string(p.server.Port());
  curl_slist* to = curl_slist_append(nullptr, connectTo.c_str());
  curl_slist* headers = nullptr;
  const std::string length = "Content-Length:" + std::to_string(p.option.size());
  for (const char* line : {length.c_str(), "Content-Type:application/x-www-form-urlencoded",
                           "Cache-Control: no-cache", "Pragma: no-cache", "Expect:"})
    headers = curl_slist_append(headers, line);
  curl_easy_setopt(h, CURLOPT_URL, "http://localhost/cgi-bin/bench.cgi");
  curl_easy_setopt(h, CURLOPT_CONNECT_TO, to);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Http");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, p.option.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  curl_slist_free_all(headers);
  curl_slist_free_all(to);
  const double ms = bench::Millis(Clock::now() - t0);
  if (rc != CURLE_OK || body.find(p.last) == std::string::npos) std::abort();
  return ms;
}

// Argument: the lines of the answer (a short page, and one that fills the pane).
void BM_Request_Frame(benchmark::State& state) {
  Program& p = TheProgram();
  p.Answer(static_cast<int>(state.range(0)));
  bench::Paired paired(state);
  for (auto _ : state) paired.Repetition([&] { return p.Request(); }, BareCurl);
}
BENCHMARK(BM_Request_Frame)
    ->Arg(10)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);

// The cost of the strip's timing: the same F6 through the frame with the client's phases read
// and put in the strip, and with them off. The strip is folded, as it is at first: unfolded,
// the two would differ in height and the pane would be laid out anew at each turn.
double RequestWithPhases(bool phases) {
  Program& p = TheProgram();
  workspace::CWorkspaceWnd& ws = p.frame->Workspace();
  net::ServerRequestLimits limits;
  limits.nConnectPort = p.server.Port();
  limits.bPhases = phases;
  ws.SetServerRequestLimits(limits);
  return p.Request();
}

void BM_Request_Timing(benchmark::State& state) {
  Program& p = TheProgram();
  p.Answer(static_cast<int>(state.range(0)));
  if (editor::CPaneStrip* strip = p.frame->Workspace().ServerPane().Strip())
    strip->SetUnfolded(false);
  bench::Paired paired(state);
  for (auto _ : state)
    paired.Repetition([] { return RequestWithPhases(true); },
                      [] { return RequestWithPhases(false); });
  RequestWithPhases(true);
}
// More turns than the others: the difference looked for is smaller than a busy machine's noise.
BENCHMARK(BM_Request_Timing)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(41);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_program) {
    g_program->watch.reset();
    g_program->app.reset();
    g_program.reset();
  }
  return 0;
}
