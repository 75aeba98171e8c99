// One server request from the thread start to the text in the pane, next to a bare libcurl
// request on a new connection to the same CGI of a real lighttpd.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "net/HttpRequest.h"
#include "support/Lighttpd.h"

namespace {

constexpr const char* kScript =
    "#!/usr/bin/perl\nprint \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
    "print \"line $_ of the answer\\n\" for 1..200;\n";

test::Lighttpd& Server() {
  static test::Lighttpd server;
  static const bool written = (server.WriteFile("cgi-bin/bench.cgi", kScript), true);
  (void)written;
  return server;
}

struct Wake {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  void Poke() {
    std::lock_guard<std::mutex> l(m);
    woken = true;
    cv.notify_all();
  }
  void WaitOne() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return woken; });
    woken = false;
  }
};

class Host : public net::IServerRequestHost, public editor::IPaneText {
 public:
  net::ServerRequestFields ReadServerRequestFields() override {
    return {"localhost/cgi-bin/bench.cgi", "POST", "a=1&b=2", 3};
  }
  editor::IPaneText& ServerPane() override { return *this; }
  int SetTextBytes(const char* bytes, int length) override {
    text.assign(bytes, static_cast<size_t>(length));
    ++sets;
    return length;
  }
  int AppendBytes(const char*, int length) override { return length; }
  std::string text;
  int sets = 0;
};

void BM_ServerRequestProc(benchmark::State& state) {
  Server();
  auto wake = std::make_shared<Wake>();
  auto gate = std::make_shared<platform::CWindowGate>([wake] { wake->Poke(); });
  Host host;
  for (auto _ : state) {
    host.sets = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      net::ServerRequestProc(gate, &host);
      done = true;
      wake->Poke();
    });
    while (!done) {
      wake->WaitOne();
      gate->RunPending();
    }
    worker.join();
    if (host.sets != 2 || host.text.size() < 4000) state.SkipWithError("no answer in the pane");
    benchmark::DoNotOptimize(host.text.data());
  }
  gate->Close();
}
BENCHMARK(BM_ServerRequestProc)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The reference: one request on a new connection, the body collected as it comes.
void BareRequest(benchmark::State& state) {
  std::string body;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, "http://localhost/cgi-bin/bench.cgi");
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, "a=1&b=2");
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(h) != CURLE_OK || body.size() < 4000)
    state.SkipWithError("bare request failed");
  curl_easy_cleanup(h);
  benchmark::DoNotOptimize(body.data());
}

void BM_BareCurl(benchmark::State& state) {
  Server();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) BareRequest(state);
}
BENCHMARK(BM_BareCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on a thread of its own per request, as every server request runs: the part of
// the difference that the thread itself costs.
void BM_BareCurlOnThread(benchmark::State& state) {
  Server();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) std::thread([&] { BareRequest(state); }).join();
}
BENCHMARK(BM_BareCurlOnThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
