/*
 * Records files in the desktop's shared list of recently used files. CDesktopRecent::Add reads the
 * file's first bytes on the caller's thread and queues it; a worker thread, started by the first
 * Add, takes the whole queue and passes it to AddToRecentlyUsed. That function takes a lock, reads
 * the list, streams it through ListUpdate into a new buffer and renames a temporary file over the
 * old list. m_mutex guards the queue and the flags, and is released while the list is being
 * written.
 */
#include "platform/DesktopRecent.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include "codec/PercentEncode.h"
#include "platform/FsText.h"
#include "platform/MimeType.h"
#include "platform/QtFsText.h"

namespace platform {
namespace {

const char* const kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
const char* const kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";
const char* const kOwner = "http://freedesktop.org";
const char* const kAppName = "Morvane";
// Quoted as GLib quotes the command it records; %f stands for the file's path.
const char* const kAppExec = "'morvane %f'";
// What a list that does not exist yet starts as.
const char* const kEmptyList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n";

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Makes each prefix in turn, starting past the leading slash: "/a/b" tries "/a", then "/a/b". A
// name already there counts as made, and mode 0700 applies only to new folders.
bool MakeFolders(const std::string& dir) {
  for (size_t at = 1; at <= dir.size();) {
    size_t next = dir.find('/', at);
    if (next == std::string::npos) next = dir.size();
    if (mkdir(dir.substr(0, next).c_str(), 0700) != 0 && errno != EEXIST) return false;
    at = next + 1;
  }
  return true;
}

// ISO 8601 in UTC with microseconds, as GLib writes the times of its bookmarks.
QString Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  gmtime_r(&ts.tv_sec, &t);
  char text[80];
  // The division cuts to microseconds without rounding: 123456789 ns is written as .123456.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000);
  return QString::fromLatin1(text);
}

// The path a bookmark's file URI names, the file system's bytes; empty for any other URI.
std::string PathOfUri(const QString& uri) {
  QByteArray bytes = uri.toUtf8();
  if (!bytes.startsWith("file://")) return {};
  bytes.remove(0, 7);
  if (bytes.startsWith("localhost/")) bytes.remove(0, 9);
  if (!bytes.startsWith('/')) return {};
  return PercentDecode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// One file to record. The path is compared with those of the bookmarks in the list, the URI is
// written only for a new bookmark, and bDone keeps an entry updated in place from being added
// again at the end.
struct Entry {
  std::string path;
  QString uri;
  QString mime;
  bool bDone = false;
};

// Copies a bookmark list token by token, with each entry's bookmark brought up to date (its
// times, its type when it has none, this program's count) or added at the end.
class ListUpdate {
 public:
  // The entries are held by reference and marked done during the copy, so the vector must outlive
  // this object and not change size. An instance serves one Run, as its stack and root flag are
  // not reset.
  ListUpdate(std::vector<Entry>& entries, QString now)
      : m_entries(entries), m_now(std::move(now)) {}

  // False when `source` is not a well-formed bookmark list.
  bool Run(const QByteArray& source, QByteArray& out) {
    QXmlStreamReader in(source);
    QXmlStreamWriter w(&out);
    while (!in.atEnd()) {
      switch (in.readNext()) {
        case QXmlStreamReader::StartDocument:
          w.writeStartDocument();  // always UTF-8, whatever the file said
          w.writeCharacters(QStringLiteral("\n"));
          break;
        case QXmlStreamReader::StartElement:
          // The raised error ends the loop and leaves hasError() set, so Run gives false and the
          // caller does not replace the list.
          if (!Start(in, w)) in.raiseError(QStringLiteral("not a bookmark list"));
          break;
        case QXmlStreamReader::EndElement: End(w); break;
        case QXmlStreamReader::Invalid: break;
        default: w.writeCurrentToken(in);
      }
    }
    return !in.hasError() && m_bRoot && m_stack.empty();
  }

 private:
  // What an open element means to the update; m_stack holds one Kind for each open element. Kinds
  // after List are given only inside a bookmark that matched an entry, so m_pOurs is set wherever
  // End uses it. An element that needs nothing added is Other.
  enum class Kind { Other, List, Ours, Info, Metadata, Applications };

  static void Copy(const QXmlStreamReader& in, QXmlStreamWriter& w,
                   const QXmlStreamAttributes& attributes) {
    // Declared before the element starts, they are its own: its name then takes the prefix
    // it declares itself.
    for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations())
      w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
    w.writeStartElement(in.namespaceUri().toString(), in.name().toString());
    w.writeAttributes(attributes);
  }

  // Compares decoded paths, so the same file matches even if its URI was escaped differently. Done
  // entries are passed over, so a second bookmark for the same file is copied untouched.
  Entry* Match(const QString& href) {
    const std::string path = PathOfUri(href);
    for (Entry& e : m_entries)
      if (!e.bDone && !path.empty() && e.path == path) return &e;
    return nullptr;
  }

  // Picks the Kind from the parent's Kind, the namespace and the name, copies the start tag and
  // pushes that Kind for End to pop. The Seen flags make the first suitable child count and later
  // ones plain copies. False comes only at the top level, for a root that is not a plain xbel or
  // is a second one.
  bool Start(QXmlStreamReader& in, QXmlStreamWriter& w) {
    const Kind parent = m_stack.empty() ? Kind::Other : m_stack.back();
    const bool plain = in.namespaceUri().isEmpty();
    const QStringView name = in.name();
    Kind kind = Kind::Other;
    if (m_stack.empty()) {
      if (m_bRoot || !plain || name != u"xbel") return false;
      m_bRoot = true;
      Copy(in, w, in.attributes());
      // Has to follow Copy: the declarations go into the start tag it has just opened, which takes
      // them until content is written.
      DeclareOurNamespaces(in, w);
      m_stack.push_back(Kind::List);
      return true;
    }
    if (parent == Kind::List && plain && name == u"bookmark" && !m_pOurs) {
      if ((m_pOurs = Match(in.attributes().value(QStringLiteral("href")).toString()))) {
        Copy(in, w, Visited(in.attributes()));
        // Flags left from an earlier bookmark would keep missing parts of this one from being
        // added.
        m_seen = Seen();
        m_stack.push_back(Kind::Ours);
        return true;
      }
    } else if (parent == Kind::Ours && plain && name == u"info" && !m_seen.bInfo) {
      kind = Kind::Info;
      m_seen.bInfo = true;
    } else if (parent == Kind::Info && plain && name == u"metadata" && !m_seen.bMetadata &&
               in.attributes().value(QStringLiteral("owner")) == QLatin1String(kOwner)) {
      kind = Kind::Metadata;
      m_seen.bMetadata = true;
    } else if (parent == Kind::Metadata && in.namespaceUri() == QLatin1String(kMimeNs) &&
               name == u"mime-type") {
      // A type already recorded is kept: the element is copied below as Other, and End then adds
      // none.
      m_seen.bMime = true;
    } else if (parent == Kind::Metadata && in.namespaceUri() == QLatin1String(kBookmarkNs) &&
               name == u"applications" && !m_seen.bApplications) {
      kind = Kind::Applications;
      m_seen.bApplications = true;
    } else if (parent == Kind::Applications && in.namespaceUri() == QLatin1String(kBookmarkNs) &&
               name == u"application" && !m_seen.bApplication &&
               in.attributes().value(QStringLiteral("name")) == QLatin1String(kAppName)) {
      m_seen.bApplication = true;
      // Written anew instead of copied: a count of 4 becomes 5, while a missing or unreadable one
      // reads as 0 and becomes 1.
      WriteApplication(w, in.attributes().value(QStringLiteral("count")).toInt() + 1);
      // Nothing was pushed for this element, so its end must not reach End, which would pop the
      // Kind of its parent.
      in.skipCurrentElement();  // its end too
      return true;
    }
    Copy(in, w, in.attributes());
    m_stack.push_back(kind);
    return true;
  }

  // What is missing from our bookmark goes in just before the end of the element it belongs in.
  void End(QXmlStreamWriter& w) {
    const Kind kind = m_stack.back();
    m_stack.pop_back();
    switch (kind) {
      case Kind::Applications:
        if (!m_seen.bApplication) WriteApplication(w, 1);
        break;
      case Kind::Metadata:
        if (!m_seen.bMime) WriteMime(w, *m_pOurs);
        if (!m_seen.bApplications) WriteApplications(w);
        break;
      case Kind::Info:
        if (!m_seen.bMetadata) WriteMetadata(w, *m_pOurs);
        break;
      case Kind::Ours:
        if (!m_seen.bInfo) WriteInfo(w, *m_pOurs);
        m_pOurs->bDone = true;
        m_pOurs = nullptr;
        break;
      case Kind::List:
        for (Entry& e : m_entries)
          if (!e.bDone) WriteBookmark(w, e);
        break;
      case Kind::Other: break;
    }
    w.writeEndElement();
  }

  // The new entries' elements name the two namespaces by the prefixes the list declares.
  static void DeclareOurNamespaces(const QXmlStreamReader& in, QXmlStreamWriter& w) {
    std::set<QString> uris, prefixes;
    for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations()) {
      uris.insert(d.namespaceUri().toString());
      prefixes.insert(d.prefix().toString());
    }
    const std::pair<const char*, const char*> ours[] = {{kBookmarkNs, "bookmark"},
                                                        {kMimeNs, "mime"}};
    // A URI the list already declares keeps its prefix. If the wanted prefix is bound to some
    // other URI, an empty one is passed and the writer makes up a free prefix itself.
    for (const auto& [uri, prefix] : ours)
      if (!uris.count(QLatin1String(uri)))
        w.writeNamespace(QLatin1String(uri), prefixes.count(QLatin1String(prefix))
                                                 ? QString()
                                                 : QString(QLatin1String(prefix)));
  }

  // Keeps the attributes in their order, sets the two times to m_now and appends whichever was
  // absent. The "added" time is carried over, so the bookmark still tells when it first came in.
  QXmlStreamAttributes Visited(const QXmlStreamAttributes& attributes) const {
    QXmlStreamAttributes result;
    bool modified = false, visited = false;
    for (const QXmlStreamAttribute& a : attributes) {
      const bool plain = a.namespaceUri().isEmpty();
      if (plain && a.name() == u"modified") {
        result.append(QStringLiteral("modified"), m_now);
        modified = true;
      } else if (plain && a.name() == u"visited") {
        result.append(QStringLiteral("visited"), m_now);
        visited = true;
      } else {
        result.append(a);
      }
    }
    if (!modified) result.append(QStringLiteral("modified"), m_now);
    if (!visited) result.append(QStringLiteral("visited"), m_now);
    return result;
  }

  void WriteApplication(QXmlStreamWriter& w, int count) const {
    w.writeEmptyElement(QLatin1String(kBookmarkNs), QStringLiteral("application"));
    w.writeAttribute(QStringLiteral("name"), QLatin1String(kAppName));
    w.writeAttribute(QStringLiteral("exec"), QLatin1String(kAppExec));
    w.writeAttribute(QStringLiteral("modified"), m_now);
    // A negative count in the list would stay below 1 after the increment: -5 gives -4, which is
    // written as 1.
    w.writeAttribute(QStringLiteral("count"), QString::number(std::max(count, 1)));
  }

  static void WriteMime(QXmlStreamWriter& w, const Entry& e) {
    w.writeEmptyElement(QLatin1String(kMimeNs), QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), e.mime);
  }

  void WriteApplications(QXmlStreamWriter& w) const {
    w.writeStartElement(QLatin1String(kBookmarkNs), QStringLiteral("applications"));
    WriteApplication(w, 1);
    w.writeEndElement();
  }

  void WriteMetadata(QXmlStreamWriter& w, const Entry& e) const {
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), QLatin1String(kOwner));
    WriteMime(w, e);
    WriteApplications(w);
    w.writeEndElement();
  }

  void WriteInfo(QXmlStreamWriter& w, const Entry& e) const {
    w.writeStartElement(QStringLiteral("info"));
    WriteMetadata(w, e);
    w.writeEndElement();
  }

  // A new entry, laid out as GLib lays out its own.
  void WriteBookmark(QXmlStreamWriter& w, const Entry& e) const {
    // The text before the list's end tag has already been copied. When it ends in a line break,
    // these blanks indent the new entry, and the break written last puts the end tag on its own
    // line.
    w.writeCharacters(QStringLiteral("  "));
    w.writeStartElement(QStringLiteral("bookmark"));
    w.writeAttribute(QStringLiteral("href"), e.uri);
    for (const char* stamp : {"added", "modified", "visited"})
      w.writeAttribute(QLatin1String(stamp), m_now);
    w.writeCharacters(QStringLiteral("\n    "));
    w.writeStartElement(QStringLiteral("info"));
    w.writeCharacters(QStringLiteral("\n      "));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), QLatin1String(kOwner));
    w.writeCharacters(QStringLiteral("\n        "));
    WriteMime(w, e);
    w.writeCharacters(QStringLiteral("\n        "));
    w.writeStartElement(QLatin1String(kBookmarkNs), QStringLiteral("applications"));
    w.writeCharacters(QStringLiteral("\n          "));
    WriteApplication(w, 1);
    w.writeCharacters(QStringLiteral("\n        "));
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\n      "));
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\n    "));
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\n  "));
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\n"));
  }

  struct Seen {
    bool bInfo = false, bMetadata = false, bMime = false, bApplications = false,
         bApplication = false;
  };

  std::vector<Entry>& m_entries;
  const QString m_now;
  std::vector<Kind> m_stack;
  bool m_bRoot = false;
  Entry* m_pOurs = nullptr;  // the entry whose bookmark is being copied
  Seen m_seen;
};

// Holds the lock of one read-modify-replace of the list among this program's instances
// (others replace the file whole too, so a reader never sees half of it).
class ListLock {
 public:
  // Waits until the lock is free and tries again when a signal interrupts. After any other failure
  // there is no descriptor, so the caller must ask Held() before touching the list.
  explicit ListLock(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
      }
    }
  }
  ~ListLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// Missing lets the caller start a new list, while Failed must stop it: replacing a list that could
// not be read would lose its entries.
enum class ReadResult { Read, Missing, Failed };

// The list as it is now, and the mode its replacement keeps.
ReadResult ReadList(const std::string& path, QByteArray& bytes, mode_t& mode) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat st {};
  ReadResult result = ReadResult::Read;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = ReadResult::Failed;
  mode = st.st_mode & 07777;
  char block[65536];
  while (result == ReadResult::Read) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = ReadResult::Failed;
    if (n <= 0) break;
    bytes.append(block, n);
  }
  close(fd);
  return result;
}

// A temporary file beside the list, renamed over it: every reader sees the old or the new list.
bool ReplaceList(const std::string& path, const QByteArray& bytes, mode_t mode) {
  std::string tmp = path + ".XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp makes the file with mode 0600, so the list's own mode has to be put back before the
  // rename.
  bool ok = fchmod(fd, mode) == 0;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  // Synced before the rename, so that the list's name is not given to content still waiting to
  // reach the disk. The calls stand to the left of "&& ok" so that they run after a failed write
  // too; otherwise the descriptor would stay open.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// The file a link in place of the list leads to is the one replaced, so that the link stays
// (one that leads nowhere yet makes its file there).
std::string ListTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return real;
  // realpath fails when the link's target does not exist, so the link's own text is used. A
  // relative one counts from the link's folder: "/d/list" leading to "x/list" gives "/d/x/list".
  const ssize_t n = readlink(path.c_str(), real, sizeof real - 1);
  if (n <= 0) return path;
  const std::string link(real, static_cast<size_t>(n));
  return link[0] == '/' ? link : Folder(path) + "/" + link;
}

// The file's type from its name and its first bytes, as the desktop tells it.
QString TypeOf(const RecentFile& file) {
  const std::string type = MimeTypeOf(file.strPath, file.strHead);
  return type.empty() ? QStringLiteral("application/octet-stream") : QString::fromStdString(type);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return {};
}

}  // namespace

std::string RecentlyUsedPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, in favour of the default below the
  // home folder.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/recently-used.xbel";
}

std::string RecentlyUsedUri(const std::string& path) {
  return "file://" + codec::PercentEncode(path, codec::kFileUriKeep);
}

// A file that cannot be opened or read still comes back, with its path and an empty head.
// O_NONBLOCK keeps the open from hanging on a pipe that has no writer.
RecentFile RecentFileOf(const std::string& path) {
  RecentFile file{path, {}};
  // By the file system's own name: a name Qt cannot spell would make it open another file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return file;
  file.strHead.resize(16384);  // as much as Qt's type rules look at
  ssize_t n;
  while ((n = read(fd, file.strHead.data(), file.strHead.size())) < 0 && errno == EINTR) {
  }
  file.strHead.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
  close(fd);
  return file;
}

bool AddToRecentlyUsed(const std::string& listPath, const std::vector<std::string>& paths) {
  std::vector<RecentFile> files;
  for (const std::string& path : paths) files.push_back(RecentFileOf(path));
  return AddToRecentlyUsed(listPath, files);
}

// False means that the list was not replaced: no usable path, no lock, a list that is unreadable
// or malformed, or a failed write.
bool AddToRecentlyUsed(const std::string& listPath, const std::vector<RecentFile>& files) {
  if (listPath.empty()) return false;
  std::vector<Entry> entries;
  for (const RecentFile& file : files) {
    const std::string& path = file.strPath;
    // Relative paths are passed over, and so are repeats below, so a file named twice in one call
    // raises its count only once.
    if (path.empty() || path[0] != '/') continue;
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == path; }))
      continue;
    entries.push_back(Entry{path, QString::fromLatin1(RecentlyUsedUri(path)), TypeOf(file)});
  }
  if (entries.empty()) return false;

  // The lock lives in the program's own data folder beside the list.
  const std::string ownFolder = Folder(listPath) + "/morvane";
  // This makes the folder of the list on the way, since the program's own folder lies below it.
  if (!MakeFolders(ownFolder)) return false;
  // The lock is on a separate file because the rename puts a new file in the list's place: a lock
  // on the list itself would stay with the old one.
  ListLock lock(ownFolder + "/recently-used.lock");
  if (!lock.Held()) return false;
  const std::string target = ListTarget(listPath);
  QByteArray source;
  mode_t mode = 0600;
  const ReadResult read = ReadList(target, source, mode);
  if (read == ReadResult::Failed) return false;
  // An empty file holds nothing to keep, as a missing one.
  if (source.isEmpty()) source = kEmptyList;
  QByteArray out;
  if (!ListUpdate(entries, Now()).Run(source, out)) return false;
  return ReplaceList(target, out, mode);
}

CDesktopRecent::CDesktopRecent(std::string listPath) : m_strListPath(std::move(listPath)) {}

// Work returns only when the queue is empty, so files still waiting are written before the join
// ends.
CDesktopRecent::~CDesktopRecent() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CDesktopRecent::Add(const codec::FsPath& fsPath) {
  const std::string& path = fsPath.Bytes();
  if (m_strListPath.empty() || path.empty()) return;
  // Read before the mutex is taken, so a slow file holds up neither the worker nor Wait, and the
  // head is that of the file as it is now, not when the list gets written.
  RecentFile file = RecentFileOf(path);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(std::move(file));
    if (!m_thread.joinable()) m_thread = std::thread(&CDesktopRecent::Work, this);
  }
  m_wake.notify_one();
}

void CDesktopRecent::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // An empty queue is not enough: Work empties it before it writes, and m_bWriting covers that
  // time.
  m_idle.wait(lock, [this] { return m_pending.empty() && !m_bWriting; });
}

void CDesktopRecent::Work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bQuit || !m_pending.empty(); });
    if (m_pending.empty()) return;  // told to quit, with everything written
    std::vector<RecentFile> files;
    // Files that came in during one write share the next: three waiting cost one rewrite of the
    // list, not three.
    files.swap(m_pending);
    m_bWriting = true;
    lock.unlock();
    // Runs without the mutex, so Add can queue more meanwhile. The result is not looked at, so a
    // failed update is not tried again.
    AddToRecentlyUsed(m_strListPath, files);
    lock.lock();
    m_bWriting = false;
    // Waiters test their condition again and sleep on if more files came in during the write.
    m_idle.notify_all();
  }
}

}  // namespace platform
