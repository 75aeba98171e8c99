// The workspace's stored values while they are loaded and saved, each named like its value.
#pragma once

#include <cstdint>
#include <string>

#include "res/Config.h"
#include "res/Texts.h"

namespace workspace {

// Command, RootDir, Server, DefaultExt, TempPath, CurrentDirectory and Stream are native text
// (UTF-8 and the file system's bytes); FontName is CP932.
struct WorkspaceSettings {
  std::string Command = config::kDefaultCommand;
  std::string RootDir = config::kDefaultRootDir;
  std::string Server = config::kDefaultServer;
  std::string DefaultExt = config::kDefaultExt;
  int32_t FontSizeEditer = 12;  // points
  int32_t FontSizeCommand = 12;
  int32_t FontSizeServer = 12;
  int32_t WaitTime = 2000;       // milliseconds
  std::string TempPath;          // made when missing
  std::string CurrentDirectory;  // none: the current directory stays
  int32_t RecentFiles = 4;
  int32_t LeftMargin = 0;  // pixels
  // Flags keep the stored number (0 off, anything else on) so they are written back as read.
  int32_t SplitCommand = 1;
  int32_t SplitServer = 0;
  int32_t SplitBrowser = 0;
  std::string FontName = res::Text(res::TextId::DefaultFontName);
  int32_t DbClickEditGoLine = 1;
  std::string Stream;
  int32_t CgiEnvironment = 0;     // a run gets every CGI/1.1 variable a server would set
  std::string ExtraEnvironment;   // one NAME=value a line, CR LF between lines
  int32_t CarryCookies = 0;       // runs and requests send on the cookies they were given
  std::string ServerErrorLog;     // the web server's error log; empty: not named
  int32_t Multipart = 0;          // a POST sends the stream as multipart/form-data
  int32_t ServerSendsStream = 0;  // the Server pane sends the stream, not the option text
  int32_t CheckWhileTyping = 0;   // perl -c runs a script's BEGIN blocks: only when asked for
  int32_t KeepHistory = 1;        // runs and requests are remembered in the history
};

}  // namespace workspace
