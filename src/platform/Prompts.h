// Every question the program asks the user goes through this interface, so that tests can
// answer dialogs with a script. Message texts are UTF-8, so that a path they name shows
// exactly: such a path is the file system's bytes, shown through the file-name codec.
#pragma once

#include <memory>
#include <string>

#include "codec/CharSet.h"
#include "codec/FsPath.h"

namespace platform {

// Message box styles and answers, with the values the program's tables use.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// An open or save dialog with the character-set list. Paths and the extension are the file
// system's bytes; the filter is UTF-8.
struct FileDialogRequest {
  bool bOpen = true;
  std::string strDefaultExt;                        // without the dot; empty for none
  std::string strFilter;                            // "Name (*.x)|*.x|...||"
  std::string strInitialDir;                        // folder to start in (the current directory)
  codec::CharSet nCharSet = codec::CharSet::Ascii;  // preset; the chosen set on return
  codec::FsPath strPath;  // the chosen full path on return, exactly as the file system has it
};

// The program-file chooser of the Settings pane and the folder browser (texts as above).
struct PathDialogRequest {
  enum Kind { OpenFile, Folder } kind = OpenFile;
  std::string strFilter;
  std::string strDefaultExt;
  codec::FsPath strPath;  // where the dialog starts; the chosen path on return
};

// A name to type, with a check box below it when `strCheck` is given. Texts are UTF-8.
struct NameRequest {
  std::string strCaption;
  std::string strLabel;
  std::string strName;  // proposed; the typed name on return
  std::string strCheck;
  bool bCheckEnabled = true;
  bool bChecked = false;  // preset; the box's state on return
};

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  // Returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
  // True when the user chose a file; fills strPath and nCharSet.
  virtual bool FileDialog(FileDialogRequest& request) = 0;
  // True when the user chose a path.
  virtual bool PathDialog(PathDialogRequest& request) = 0;
  // True when the user gave a name and pressed OK; prompts that cannot ask answer false.
  virtual bool NameDialog(NameRequest& request);
};

// The prompts in use; the program installs the Qt dialogs, tests a scripted set.
IPrompts& Prompts();
void SetPrompts(std::shared_ptr<IPrompts> prompts);

}  // namespace platform
