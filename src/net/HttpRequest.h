// The Server pane's request: one HTTP request to the local web server on a thread of its own,
// with the method, body and address of the Settings pane; the body of the answer (or an error
// report) replaces the Server pane's text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "codec/CharSet.h"
#include "codec/ScriptText.h"
#include "editor/IPaneText.h"
#include "history/IRecorder.h"
#include "net/ServerRequests.h"
#include "platform/WindowGate.h"

namespace net {

// The Settings pane's fields as a request reads them: the address (URL field, the file
// system's bytes of a path), the method box, the option field (the body, sent as the panes
// hold it: CP932, or UTF-8 for a UTF-8 script) and the script's character-set code, which the
// answer and the extra environment are read in. The extra environment's HTTP_* lines are sent
// as request headers as well.
struct ServerRequestFields {
  // strOption: the bytes of the body, the option text unless the stream takes its place.
  std::string strUrl, strMethod;
  codec::ScriptText strOption;
  codec::CharSet nCharSet = codec::CharSet::Ascii;
  std::string strExtraEnvironment = {};
  // With cookies carried over, the whole Cookie header (the typed HTTP_COOKIE's pairs in it);
  // empty: none. Without, the typed one goes as it is.
  bool bCarryCookies = false;
  std::string strCookie = {};
  // What tells why an answer failed: the script's path, the document root and the server's
  // error log (empty: not named), the file system's bytes.
  std::string strScriptPath = {}, strRootDir = {}, strErrorLog = {};
  // The body's type (empty: form-urlencoded; a multipart form's with its boundary), the
  // strip's line that says what went as the body (CP932), and, when not empty, why nothing
  // may be sent (CP932: shown as the pane's text).
  std::string strContentType = {};
  std::string strBodyLine = {};
  std::string strRefusal = {};
  // Where the request is remembered, and the settings its entry names beside these (the
  // script, the stream, the CGI/1.1 box); no recorder: it is not remembered.
  std::shared_ptr<history::IRecorder> recorder = nullptr;
  history::Entry record = {};
};

class IServerRequestHost {  // the workspace window; called on the window thread only
 public:
  virtual ~IServerRequestHost() = default;
  virtual ServerRequestFields ReadServerRequestFields() = 0;
  virtual editor::IPaneText& ServerPane() = 0;
  // The header block of an answer to a request made with `fields`, as it came.
  virtual void OnAnswerHeaders(const ServerRequestFields& fields, const std::string& block) {
    (void)fields;
    (void)block;
  }
};

// How long a server may keep a request waiting: the time to connect, and how long the
// transfer may stay below one byte a second before it fails. And the port the connection goes
// to, whatever port the address names: always 80 in the program; a test whose own server cannot
// have port 80 names that server's port.
struct ServerRequestLimits {
  long nConnectSeconds = 60;
  long nStallSeconds = 60;
  int nConnectPort = 80;
  // Whether the strip gets the client's phases; a benchmark turns them off to weigh their cost.
  bool bPhases = true;
};

// The most of an answer's body a request keeps, as much as the Run pane keeps of a run's
// output; the rest is read and dropped, so that an answer without end never fills the memory.
// What the Server pane does not show is counted in a closing "Msg: " line.
constexpr size_t kBodyKeep = 64 * 1024 + 4096;

// The address split into the host (up to the first slash) and the object (after it).
struct ServerAddress {
  std::string strHost, strObject;
};
ServerAddress SplitServerAddress(const std::string& url);
// The object as the request sends it after the host's "/": UTF-8, escaped where a URL needs it.
std::string EncodeRequestObject(const std::string& object);

// The thread body; returns 1 after a response, 0 after an error report or a stop. Either way the
// Server pane's strip gets its report with the text (status line and headers as received, time,
// the body's size). What of the body comes shows in the pane as it comes, bounded as the text
// at the end is, and that text then takes its place. A stop through `ticket` ends the transfer
// at once and shows what came up to then. Touches the host only
// through `gate`; once the gate is closed it finishes without touching anything. Whatever
// fails on the way (memory included) ends in the error report, never in the program's end.
int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host);
int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                      const ServerRequestLimits& limits);
// The same with the fields as the window thread read them when it asked for the request: the
// thread then goes straight to the server without waiting for the window thread.
int ServerRequestProc(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                      const ServerRequestLimits& limits, const ServerRequestFields& fields,
                      std::shared_ptr<CServerRequests::Ticket> ticket = nullptr);
// Runs ServerRequestProc on a thread of its own (one an earlier request left waiting, or a new
// one); true when started.
bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host);
bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                        const ServerRequestLimits& limits);
bool StartServerRequest(std::shared_ptr<platform::CWindowGate> gate, IServerRequestHost* host,
                        const ServerRequestLimits& limits, ServerRequestFields fields,
                        std::shared_ptr<CServerRequests::Ticket> ticket = nullptr);

}  // namespace net
