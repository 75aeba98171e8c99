#include "net/HttpRequest.h"

#include <curl/curl.h>
#include <sched.h>

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "codec/EucConverter.h"
#include "codec/LeadByte.h"
#include "codec/PercentEncode.h"
#include "codec/TextCodec.h"
#include "editor/LiveDelivery.h"
#include "editor/PaneFit.h"
#include "editor/StripReport.h"
#include "exec/ExtraEnvironment.h"
#include "net/AnswerDiagnosis.h"
#include "net/CurlLibrary.h"
#include "net/ErrorLogTail.h"
#include "net/TransferStop.h"
#include "platform/ExitGuard.h"
#include "platform/ParkedThreads.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace net {
namespace {

constexpr size_t kMaxMessage = 255;
constexpr size_t kLogLines = 12;  // of the server's error log, for a strip's detail
constexpr const char* kFormType = "application/x-www-form-urlencoded";

const CCurlLibrary& Curl() { return CCurlLibrary::Get(); }

// The object as a path for the URL: its bytes as they are (the file system's, UTF-8 for a typed
// name), with the bytes a URL cannot carry percent-encoded. '%' and '?' stay, so an address
// typed already encoded or with a query goes out as typed.
std::string EncodeObject(const std::string& object) {
  return codec::PercentEncode(object, codec::kPathKeep);
}

// The body as the pane shows it: every CR dropped, every line ended by CR LF, also a last
// line without a line feed.
class CBodyLines {
 public:
  void Take(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == '\n') {
        m_strText += "\r\n";
        m_bOpenLine = false;
      } else {
        m_bOpenLine = true;
        if (c != '\r') m_strText += c;
      }
    }
  }
  std::string Finish() {
    if (m_bOpenLine) m_strText += "\r\n";
    m_bOpenLine = false;
    return std::move(m_strText);
  }

 private:
  std::string m_strText;
  bool m_bOpenLine = false;
};

// The kept body as it comes, made into the pane's text the way the whole of it is at the end
// (every CR dropped, LF as CR LF, converted from EUC-JP for code 2, nothing from a NUL on),
// and handed on in pieces of whole characters, as often as the Run pane's output.
class CLiveBody {
 public:
  CLiveBody(editor::CLiveDelivery& out, codec::CharSet code)
      : m_out(out), m_nCode(code), m_euc(codec::CEucConverter::FromEuc) {}

  // Both are called inside the client's callbacks, which nothing may be thrown through: short
  // of memory, nothing more shows as it comes, and the text at the end still follows.
  void Take(const char* data, size_t size) noexcept {
    try {
      Add(data, size);
      Send();
    } catch (...) {
      m_bFailed = true;
    }
  }
  // Hands on what is waiting once its time has come.
  void Tick() noexcept {
    try {
      Send();
    } catch (...) {
      m_bFailed = true;
    }
  }

 private:
  void Add(const char* data, size_t size) {
    if (m_bEnded || m_bFailed) return;
    std::string piece;
    piece.reserve(size + size / 8);
    for (size_t i = 0; i < size && !m_bEnded; ++i) {
      const char c = data[i];
      if (c == '\0')
        m_bEnded = true;
      else if (c == '\n')
        piece += "\r\n";
      else if (c != '\r')
        piece += c;
    }
    if (m_nCode == codec::CharSet::Euc)
      m_euc.Convert(piece.data(), piece.size(), m_strWaiting);  // holds a cut character itself
    else
      m_strWaiting += piece;
  }

  void Send() {
    if (m_bFailed || m_strWaiting.empty()) return;
    const size_t ready = m_strWaiting.size() - CutTail();
    if (ready == 0 || !m_out.IsDue(ready)) return;
    m_out.Offer(m_strWaiting.substr(0, ready));
    m_strWaiting.erase(0, ready);
  }

  // The bytes of a character that has not come whole yet at the end of what is waiting.
  size_t CutTail() const {
    if (m_nCode == codec::CharSet::Euc) return 0;
    if (m_nCode == codec::CharSet::Utf8) return codec::Utf8CutTail(m_strWaiting);
    size_t at = 0;
    while (at < m_strWaiting.size())
      at += codec::IsCp932Lead(static_cast<unsigned char>(m_strWaiting[at])) ? 2 : 1;
    return at - m_strWaiting.size();
  }

  editor::CLiveDelivery& m_out;
  codec::CharSet m_nCode;
  codec::CEucConverter m_euc;
  std::string m_strWaiting;
  bool m_bEnded = false;  // a NUL came: the text ends there
  bool m_bFailed = false;
};

// The start of the body as it came, at most kBodyKeep bytes, and the count of all its bytes.
struct CBodyKeep {
  std::string bytes;
  uint64_t nTotal = 0;
  CLiveBody* live = nullptr;     // what is kept also goes to the pane as it comes
  std::string* whole = nullptr;  // for the history: up to its bound, as it came
};

// The request's header block as it went out, for the history.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type == CURLINFO_HEADER_OUT) static_cast<std::string*>(user)->append(data, size);
  return 0;
}

// The header block of the last response as it came, status line first (a response before it,
// such as 100 Continue, is replaced by the next).
struct CHeaderKeep {
  static constexpr size_t kMax = 64 * 1024;
  std::string bytes;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* head = static_cast<CHeaderKeep*>(user);
  const size_t n = size * count;
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) head->bytes.clear();
  const size_t room = CHeaderKeep::kMax - std::min(CHeaderKeep::kMax, head->bytes.size());
  head->bytes.append(data, std::min(n, room));
  return n;
}

// A header line for curl's list: "Name;" sends a header with an empty value ("Name:" would
// remove it).
std::string HeaderLine(const exec::EnvEntry& header) {
  return header.strValue.empty() ? header.strName + ";" : header.strName + ": " + header.strValue;
}

bool SameHeader(const std::string& line, const std::string& name) {
  if (line.size() <= name.size() || (line[name.size()] != ':' && line[name.size()] != ';'))
    return false;
  return strncasecmp(line.c_str(), name.c_str(), name.size()) == 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<CBodyKeep*>(user);
  const size_t n = size * count;
  body->nTotal += n;
  // Reserved in full before the transfer: appending never allocates here.
  const size_t keep = std::min(n, kBodyKeep - body->bytes.size());
  body->bytes.append(data, keep);
  if (body->live) body->live->Take(data, keep);
  if (body->whole)
    body->whole->append(data, std::min<size_t>(n, history::kBodyLimit - body->whole->size()));
  return n;
}

// A body cut by the bound may end inside a character: that part of it is not kept.
void DropPartialCharacter(std::string& bytes, codec::CharSet code) {
  if (code == codec::CharSet::Utf8) {
    bytes.resize(bytes.size() - codec::Utf8CutTail(bytes));
    return;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[at]);
    const bool lead =
        code == codec::CharSet::Euc ? codec::IsDoubleByteLead(b) : codec::IsCp932Lead(b);
    const size_t width = lead ? 2 : 1;
    if (at + width > bytes.size()) break;
    at += width;
  }
  bytes.resize(at);
}

// How many bytes of the body as it came make the first `shown` bytes of the text the pane gets:
// the text drops every CR, ends each line with CR LF and is converted from EUC-JP for code 2.
size_t RawBytesShown(std::string_view raw, size_t shown, codec::CharSet code) {
  codec::CEucConverter euc(codec::CEucConverter::FromEuc);
  std::string out;
  size_t text = 0, whole = 0;  // bytes of the pane's text; raw bytes of whole characters
  for (size_t at = 0; at < raw.size(); ++at) {
    out.clear();
    if (raw[at] != '\r') {
      if (code == codec::CharSet::Euc)
        euc.Convert(raw.data() + at, 1, out);
      else
        out.assign(1, raw[at]);
    }
    size_t width = out.size();
    for (char c : out) width += c == '\n' ? 1 : 0;
    if (text + width > shown) break;
    text += width;
    if (euc.Held() == 0) whole = at + 1;
  }
  return whole;
}

// When the server sent more than was kept, or more than the pane holds, the text ends with a
// line that says how many bytes of the body are not shown, cut so that the line stays visible.
// The text is in the pane's code: UTF-8 for a UTF-8 script, CP932 otherwise.
void EndWithCutLine(std::string& text, const CBodyKeep& body, codec::CharSet code) {
  const size_t capacity = editor::kPaneCapacity;
  const codec::TextCode paneCode = codec::TextCodeOf(code);
  if (body.nTotal == body.bytes.size() && editor::PaneChars(text, paneCode) <= capacity) return;
  auto line = [paneCode](uint64_t notShown) {
    const std::string cp932 =
        res::Format(res::Text(res::TextId::MsgBodyCut), std::to_string(notShown));
    return paneCode == codec::TextCode::Utf8 ? codec::Cp932ToUtf8(cp932) : cp932;
  };
  // Room for the longest line this answer can need, and the line break before it.
  const size_t need = editor::PaneChars(line(body.nTotal), paneCode) + 1;
  const size_t shown = editor::PaneFitLength(text, capacity > need ? capacity - need : 0, paneCode);
  const uint64_t notShown = body.nTotal - RawBytesShown(body.bytes, shown, code);
  text = editor::FitWithLastLine(std::string_view(text).substr(0, shown), line(notShown), capacity,
                                 paneCode);
}

struct CProgress {
  platform::CWindowGate* gate;
  const CServerRequests::Ticket* ticket;
  CLiveBody* live;
};

// Gives up the transfer once the window is gone (nobody is left to see its result) or the user
// stopped it; and lets what waits for the pane go when its time has come.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* progress = static_cast<const CProgress*>(user);
  if (!progress->gate->IsOpen() || progress->ticket->bCancelled) return 1;
  if (progress->live) progress->live->Tick();
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { Curl().easy_cleanup(c); }
  void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};

// The request's header lines for curl, in order: the request's own, then the extra
// environment's HTTP_* lines, then the carried cookies.
std::vector<std::string> RequestHeaderLines(const ServerRequestFields& fields) {
  char length[32];
  std::snprintf(length, sizeof length, "Content-Length:%d",
                static_cast<int>(fields.strOption.Bytes().size()));
  const std::string type =
      "Content-Type:" +
      (fields.strContentType.empty() ? std::string(kFormType) : fields.strContentType);
  std::vector<std::string> lines = {length, type, "Cache-Control: no-cache", "Pragma: no-cache",
                                    "Expect:"};  // an empty value keeps curl from adding it
  // A header named like one before takes its place.
  auto put = [&lines](const exec::EnvEntry& header) {
    auto same = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return SameHeader(l, header.strName); });
    if (same != lines.end())
      *same = HeaderLine(header);
    else
      lines.push_back(HeaderLine(header));
  };
  // The extra environment's HTTP_* lines, checked again here: a bad line never goes out, nor
  // one that frames the request (its length, host and connection stay the request's own). One
  // named like a header above, or curl's own (User-Agent, Accept), takes its place. Their values
  // reach the script in its code, as a run's variables do.
  for (const exec::EnvEntry& header : exec::InScriptCode(
           exec::RequestHeaders(exec::ParseExtraEnvironment(fields.strExtraEnvironment)),
           fields.nCharSet))
    put(header);
  // The carried cookies already hold the typed ones.
  if (fields.bCarryCookies) {
    std::erase_if(lines, [](const std::string& l) { return SameHeader(l, "Cookie"); });
    if (!fields.strCookie.empty()) put({"Cookie", fields.strCookie});
  }
  return lines;
}

// Sends the request and collects the start of the body. False with the client's message on
// failure.
bool Transfer(const ServerAddress& address, const ServerRequestFields& fields,
              const ServerRequestLimits& limits, CProgress& progress, CTransferStop& stop,
              CBodyKeep& body, CHeaderKeep& head, long& code, std::string& message,
              editor::RequestTimes& times, std::string* sentHeaders) {
  if (!Curl().Loaded()) {
    message = res::Format(res::TextUtf8(res::TextId::ErrCurl), Curl().Error());
    return false;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(Curl().easy_init());
  if (!curl) {
    message = Curl().easy_strerror(CURLE_FAILED_INIT);
    return false;
  }
  CURL* h = curl.get();
  stop.Attach(Curl(), h);
  char error[CURL_ERROR_SIZE] = {};
  body.bytes.reserve(kBodyKeep);

  // The host text goes into the URL as given, so the Host line carries it unchanged
  // ("localhost:8080" included); the connection itself always goes to the connect port (80)
  // of that host.
  const std::string url = "http://" + address.strHost + "/" + EncodeObject(address.strObject);
  const std::string port = ":::" + std::to_string(limits.nConnectPort);
  std::unique_ptr<curl_slist, CurlDeleter> connectTo(Curl().slist_append(nullptr, port.c_str()));

  const std::vector<std::string> lines = RequestHeaderLines(fields);
  curl_slist* list = nullptr;
  bool listed = true;
  for (const std::string& line : lines) {
    curl_slist* next = Curl().slist_append(list, line.c_str());
    if (!next) listed = false;
    if (next) list = next;
  }
  std::unique_ptr<curl_slist, CurlDeleter> headers(list);
  if (!connectTo || !headers || !listed) {
    message = Curl().easy_strerror(CURLE_OUT_OF_MEMORY);
    return false;
  }

  Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(h, CURLOPT_URL, url.c_str());
  Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  Curl().easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  Curl().easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
  // Direct connection: an empty proxy also overrides the proxy environment variables.
  Curl().easy_setopt(h, CURLOPT_PROXY, "");
  Curl().easy_setopt(h, CURLOPT_NOPROXY, "*");
  Curl().easy_setopt(h, CURLOPT_USERAGENT, "Http");
  Curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!fields.strMethod.empty())
    Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, fields.strMethod.c_str());
  if (!fields.strOption.empty()) {
    Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(fields.strOption.Bytes().size()));
    Curl().easy_setopt(h, CURLOPT_POSTFIELDS, fields.strOption.Bytes().data());
  }
  Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.nConnectSeconds);
  Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.nStallSeconds);
  Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  Curl().easy_setopt(h, CURLOPT_WRITEDATA, &body);
  Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  Curl().easy_setopt(h, CURLOPT_HEADERDATA, &head);
  Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  Curl().easy_setopt(h, CURLOPT_XFERINFODATA, &progress);
  if (sentHeaders) {
    Curl().easy_setopt(h, CURLOPT_DEBUGFUNCTION, OnDebug);
    Curl().easy_setopt(h, CURLOPT_DEBUGDATA, sentHeaders);
    Curl().easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }

  const CURLcode rc = Curl().easy_perform(h);
  Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);  // also of an answer cut short
  // Read once the transfer is over: the client measures them anyway.
  const std::pair<CURLINFO, int64_t*> phases[] = {
      {CURLINFO_NAMELOOKUP_TIME_T, &times.nLookup},
      {CURLINFO_CONNECT_TIME_T, &times.nConnect},
      {CURLINFO_STARTTRANSFER_TIME_T, &times.nFirstByte},
      {CURLINFO_TOTAL_TIME_T, &times.nTotal},
  };
  for (const auto& [info, out] : phases) {
    if (!limits.bPhases) break;
    curl_off_t us = 0;
    if (Curl().easy_getinfo(h, info, &us) == CURLE_OK) *out = static_cast<int64_t>(us);
  }
  if (rc != CURLE_OK) {
    message = error[0] ? error : Curl().easy_strerror(rc);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    return false;
  }
  return true;
}

// Runs `fn` on the window thread while this thread waits. What it throws there is thrown again
// here, on the request thread, and never reaches the window thread's loop.
bool Deliver(platform::CWindowGate& gate, const std::function<void()>& fn) {
  std::exception_ptr failure;
  const bool ran = gate.Invoke([&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  return ran;
}

void ShowReport(platform::CWindowGate& gate, IServerRequestHost* host, const ServerAddress& address,
                const std::string& method, const std::string& message, int64_t millis,
                const std::string& requestLines = {}) {
  // The address is native text: the report is made in UTF-8 and shown in the pane's code.
  const std::string report = res::Format(res::TextUtf8(res::TextId::ErrServer), address.strHost,
                                         address.strObject, method, message);
  editor::StripReport strip;
  strip.kind = editor::StripReport::Kind::Failed;
  strip.strMessage = codec::Utf8ToCp932(message);  // the strip shows CP932
  strip.nMillis = millis;
  strip.strRequestLines = requestLines;
  Deliver(gate, [&] {
    host->ServerPane().SetTextIn(report.c_str(), codec::TextCode::Utf8);
    host->ServerPane().SetStrip(&strip);
  });
}

// The strip's report of an answer: the header block as it came without the empty line that
// ends it, converted like the body.
editor::StripReport AnswerReport(long code, const CHeaderKeep& head, const CBodyKeep& body,
                                 codec::CharSet charSet, int64_t millis) {
  editor::StripReport strip;
  strip.kind = editor::StripReport::Kind::Answer;
  strip.nCode = static_cast<int>(code);
  std::string block = head.bytes;
  if (block.size() >= 4 && block.compare(block.size() - 4, 4, "\r\n\r\n") == 0)
    block.resize(block.size() - 2);
  else if (block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0)
    block.pop_back();
  // The strip speaks CP932: converted like the body, a UTF-8 script's headers from UTF-8.
  if (charSet == codec::CharSet::Euc) block = codec::EucToSjis(block);
  if (charSet == codec::CharSet::Utf8) block = codec::Utf8ToCp932(block);
  const size_t lineEnd = block.find_first_of("\r\n");
  strip.strStatusLine = block.substr(0, lineEnd);
  strip.strHeaders = std::move(block);
  strip.nMillis = millis;
  strip.nBodyBytes = body.nTotal;
  return strip;
}

// The request's entry for the history around the body and sent headers already in `e`.
void RequestEntry(const ServerRequestFields& fields, const ServerRequestLimits& limits, long status,
                  const CHeaderKeep& head, const CBodyKeep& kept, int64_t millis, bool answered,
                  bool cancelled, const std::string& message, history::Entry& e) {
  std::string body = std::move(e.body);
  std::string sent = std::move(e.strRequestHeaders);
  e = fields.record;
  e.body = std::move(body);
  e.strRequestHeaders = std::move(sent);
  e.kind = history::Kind::Request;
  e.nWhenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count() -
              millis;
  e.strMethod = fields.strMethod;
  e.strOption = fields.strOption.Bytes();
  e.strUrl = fields.strUrl;
  e.strExtraEnv = fields.strExtraEnvironment;
  e.nCharSet = static_cast<int>(fields.nCharSet);
  e.nConnectPort = limits.nConnectPort;
  e.end = answered    ? history::End::Answered
          : cancelled ? history::End::Cancelled
                      : history::End::Failed;
  e.nStatus = static_cast<int>(status);
  e.strResponseHeaders = head.bytes;
  const size_t lineEnd = head.bytes.find_first_of("\r\n");
  e.strStatusLine = answered || cancelled ? head.bytes.substr(0, lineEnd) : message;
  e.nSize = kept.nTotal;
  e.nMillis = millis;
}

// The lines the server's error log gained during the request. A server may write its own
// line just after it answers: a 5xx whose log has not grown yet is given a moment, unless the
// window is gone.
std::vector<std::string> LogLines(const platform::CWindowGate& gate, const CErrorLogTail& log) {
  constexpr int kWaits = 10;
  constexpr auto kWait = std::chrono::milliseconds(20);
  for (int i = 0; i < kWaits && gate.IsOpen() && !log.Grew(); ++i)
    std::this_thread::sleep_for(kWait);
  return log.Gained(kLogLines);
}

void AddDiagnosis(const platform::CWindowGate& gate, editor::StripReport& strip,
                  const ServerRequestFields& fields, const CHeaderKeep& head, const CBodyKeep& body,
                  const CErrorLogTail& log) {
  AnswerFacts facts;
  facts.nCode = strip.nCode;
  facts.headers = head.bytes;
  facts.body = body.bytes;
  facts.nCharSet = fields.nCharSet;
  facts.strScriptPath = fields.strScriptPath;
  facts.strRootDir = fields.strRootDir;
  facts.bLogNamed = !fields.strErrorLog.empty();
  facts.strLogPath = fields.strErrorLog;
  if (facts.bLogNamed && strip.nCode >= 500 && strip.nCode < 600)
    facts.logLines = LogLines(gate, log);
  DiagnoseAnswer(facts, strip);
}

// `read`: the fields are still to be read on the window thread.
int Request(platform::CWindowGate& gate, IServerRequestHost* host,
            const ServerRequestLimits& limits, ServerRequestFields& fields, bool read,
            CServerRequests::Ticket& ticket, ServerAddress& address) {
  if (read && !Deliver(gate, [&] { fields = host->ReadServerRequestFields(); })) return 0;
  if (!fields.strRefusal.empty()) {
    // A file to send cannot be read: nothing goes out.
    Deliver(gate, [&] {
      host->ServerPane().SetTextIn(fields.strRefusal.c_str(), codec::TextCode::Cp932);
    });
    return 0;
  }
  address = SplitServerAddress(fields.strUrl);
  const codec::CharSet code = fields.nCharSet;
  // Handed over without waiting: the request goes out while the window thread is still busy
  // with the key that asked for it. The answer's text follows it in the same queue.
  if (!gate.IsOpen()) return 0;
  gate.Post([host] {
    try {
      // The strip's last report is out of date while this request is under way.
      host->ServerPane().SetStrip(nullptr);
      host->ServerPane().SetTextIn(res::Text(res::TextId::MsgRequestWait).c_str(),
                                   codec::TextCode::Cp932);
    } catch (...) {
      // Short of memory for the waiting line: the answer or the report still follows.
    }
  });

  // The body as it comes, behind the waiting line in the same queue, never waited for.
  editor::CLiveDelivery liveOut;
  liveOut.SetPoster([&gate, host](std::function<void(editor::IPaneText&)> fn) {
    gate.Post([host, fn = std::move(fn)] {
      try {
        fn(host->ServerPane());
      } catch (...) {
        // A piece that could not be shown: the whole text still follows at the end.
      }
    });
  });
  CLiveBody live(liveOut, code);
  liveOut.Begin();
  CBodyKeep kept;
  kept.live = &live;
  CHeaderKeep head;
  long status = 0;
  std::string message;
  CProgress progress{&gate, &ticket, &live};
  CErrorLogTail log;
  if (!fields.strErrorLog.empty()) log.Mark(codec::FsPath(fields.strErrorLog));
  const auto started = std::chrono::steady_clock::now();
  editor::RequestTimes times;
  const bool remember = fields.recorder && fields.recorder->IsKeeping();
  history::Entry entry;
  if (remember) kept.whole = &entry.body;
  const bool answered = Transfer(address, fields, limits, progress, ticket.stop, kept, head, status,
                                 message, times, remember ? &entry.strRequestHeaders : nullptr);
  ticket.bDone = true;
  liveOut.End();  // the text below takes the place of what came as it came
  const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  // A transfer the user stopped shows what came up to then, as an answer would.
  const bool cancelled = !answered && ticket.bCancelled;
  // What went as the body; a host that does not say sent the option text.
  const std::string bodyLine =
      !fields.strBodyLine.empty()
          ? fields.strBodyLine
          : res::Format(res::Text(res::TextId::StripBodyOption),
                        editor::GroupDigits(fields.strOption.Bytes().size()));
  const std::string requestLines =
      bodyLine + "\r\n" + (limits.bPhases ? editor::RequestTimingLine(times) + "\r\n" : "");
  if (remember)
    RequestEntry(fields, limits, status, head, kept, millis, answered, cancelled, message, entry);
  if (!answered && !cancelled) {
    ShowReport(gate, host, address, fields.strMethod, message, millis, requestLines);
    if (remember) fields.recorder->Record(std::move(entry));
    return 0;
  }
  // EUC-JP: the conversion drops a character the bound cut.
  if (kept.nTotal > kept.bytes.size() && code != codec::CharSet::Euc)
    DropPartialCharacter(kept.bytes, code);
  CBodyLines lines;
  lines.Take(kept.bytes.data(), kept.bytes.size());
  std::string body = lines.Finish();
  if (code == codec::CharSet::Euc) body = codec::EucToSjis(body);
  EndWithCutLine(body, kept, code);
  editor::StripReport strip = AnswerReport(status, head, kept, code, millis);
  strip.strRequestLines = requestLines;
  if (cancelled)
    strip.kind = editor::StripReport::Kind::Cancelled;
  else
    AddDiagnosis(gate, strip, fields, head, kept, log);
  Deliver(gate, [&] {
    // As a text (a NUL in the body ends what is shown); a UTF-8 script's answer as it came.
    host->ServerPane().SetTextIn(body.c_str(), codec::TextCodeOf(code));
    host->ServerPane().SetStrip(&strip);
    host->OnAnswerHeaders(fields, head.bytes);
  });
  // Remembered once the pane shows the answer: the user waits for that, not for the history.
  if (remember) fields.recorder->Record(std::move(entry));
  return cancelled ? 0 : 1;
}

}  // namespace

ServerAddress SplitServerAddress(const std::string& url) {
  std::string s = url;
  if (s.compare(0, 7, "http://") == 0) s.erase(0, 7);
  const size_t first = s.find_first_not_of('/');
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of('/');
  s = s.substr(first, last - first + 1);
  // '/' is never a trail byte in CP932, so a byte search is safe.
  const size_t slash = s.find('/');
  if (slash == std::string::npos) return {s, ""};
  return {s.substr(0, slash), s.substr(slash + 1)};
}

std::string EncodeRequestObject(const std::string& object) { return EncodeObject(object); }

int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host) {
  return ServerRequestProc(std::move(gate), host, ServerRequestLimits{});
}

namespace {

int Proc(const std::shared_ptr<platform::CWindowGate>& gate, IServerRequestHost* host,
         const ServerRequestLimits& limits, const ServerRequestFields* given,
         std::shared_ptr<CServerRequests::Ticket> ticket) {
  if (!ticket) ticket = std::make_shared<CServerRequests::Ticket>();
  // However this ends, the request is no longer under way.
  struct Done {
    CServerRequests::Ticket& t;
    ~Done() { t.bDone = true; }
  } done{*ticket};
  if (!gate || !host) return 0;
  CTransferStop& stop = ticket->stop;
  // The process's end stops the request at once rather than wait for the server: the window is
  // gone by then (the end runs on its thread), and the transfer's sockets are shut.
  platform::CExitGuard::CScope guarded(platform::CExitGuard::Shared(), [g = gate.get(), &stop] {
    g->Close();
    stop.Stop();
  });
  if (!guarded.Entered()) return 0;
  ServerRequestFields fields;
  ServerAddress address;
  std::string message;
  try {
    if (given) fields = *given;
    return Request(*gate, host, limits, fields, !given, *ticket, address);
  } catch (const std::bad_alloc&) {
    message = Curl().easy_strerror(CURLE_OUT_OF_MEMORY);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown failure";
  }
  try {
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    ShowReport(*gate, host, address, fields.strMethod, message, 0);
  } catch (...) {
    // Nothing is left to tell it with; the thread still ends quietly.
  }
  return 0;
}

}  // namespace

int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                      const ServerRequestLimits& limits) {
  return Proc(gate, host, limits, nullptr, nullptr);
}

int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                      const ServerRequestLimits& limits, const ServerRequestFields& fields,
                      std::shared_ptr<CServerRequests::Ticket> ticket) {
  return Proc(gate, host, limits, &fields, std::move(ticket));
}

bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host) {
  return StartServerRequest(std::move(gate), host, ServerRequestLimits{});
}

bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                        const ServerRequestLimits& limits) {
  return platform::CParkedThreads::Shared().Run(
      [gate = std::move(gate), host, limits] { ServerRequestProc(gate, host, limits); });
}

bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                        const ServerRequestLimits& limits, ServerRequestFields fields,
                        std::shared_ptr<CServerRequests::Ticket> ticket) {
  // A thread of an earlier request that waits for the next one is woken for it: a new thread
  // can take milliseconds to be scheduled on a busy machine.
  const std::shared_ptr<CServerRequests::Ticket> own = ticket;
  if (!platform::CParkedThreads::Shared().Run([gate = std::move(gate), host, limits,
                                               fields = std::move(fields),
                                               ticket = std::move(ticket)] {
        ServerRequestProc(gate, host, limits, fields, ticket);
      })) {
    if (own) own->bDone = true;  // never under way
    return false;
  }
  // That thread goes to the server first, while this (the window) thread still has the key to
  // finish and the pane to paint.
  sched_yield();
  return true;
}

}  // namespace net
