#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "codec/TextCodec.h"
#include "support/TempDir.h"
#include "workspace/BlockReader.h"
#include "workspace/BlockWriter.h"
#include "workspace/SafeFileWriter.h"

namespace {

namespace fs = std::filesystem;
using workspace::CSafeFileWriter;

constexpr uid_t kNobody = 65534;

std::string Read(const std::string& path) { return test::TempDir::Read(path); }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// The names in a folder, to see that no temporary file is left behind.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Our temporaries of `name` in `dir` (".NAME.xxxxxxxx.tmp"), as full paths.
std::vector<std::string> Temporaries(const fs::path& dir, const std::string& name) {
  std::vector<std::string> found;
  const std::string prefix = "." + name + ".";
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename();
    if (n.size() == prefix.size() + 12 && n.compare(0, prefix.size(), prefix) == 0 &&
        n.compare(n.size() - 4, 4, ".tmp") == 0)
      found.push_back(e.path());
  }
  return found;
}

// Sets a file's times `seconds` into the past (the link itself for a symbolic link).
void MakeOlder(const std::string& path, int seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Saves as the program does: the pane's text offered in blocks to the block writer, whose
// sink is the safe writer.
bool SaveLikeTheProgram(const std::string& path, const std::string& content,
                        CSafeFileWriter& file) {
  if (!file.Open(codec::FsPath(path))) return false;
  workspace::CBlockWriter writer(codec::CharSet::Sjis, file.Sink());
  auto out = writer.Callback();
  for (size_t pos = 0; pos < content.size();) {
    const int taken =
        out(content.data() + pos, static_cast<int>(std::min<size_t>(65536, content.size() - pos)));
    if (taken <= 0) return false;
    pos += static_cast<size_t>(taken);
  }
  return writer.Finish() && file.Commit();
}

bool Save(const std::string& path, const std::string& content, CSafeFileWriter& writer) {
  if (!writer.Open(codec::FsPath(path))) return false;
  if (writer.Write(content.data(), static_cast<int>(content.size())) !=
      static_cast<int>(content.size()))
    return false;
  return writer.Commit();
}

// Runs `body` in a child process; true when its own assertions all passed.
bool InChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Set in a child that MountSmallTmpfs made the root of a user namespace of its own.
bool g_ownUserNamespace = false;

// In a child: gives up root, so that folder permissions apply. The root of a user namespace of
// the child's own, where no other user exists, gives up its capabilities instead.
void BecomeNobody() {
  if (::geteuid() != 0) return;
  if (g_ownUserNamespace) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    ASSERT_EQ(::syscall(SYS_capset, &header, data), 0) << errno;
    return;
  }
  ASSERT_EQ(::setgroups(0, nullptr), 0);
  ASSERT_EQ(::setresgid(kNobody, kNobody, kNobody), 0);
  ASSERT_EQ(::setresuid(kNobody, kNobody, kNobody), 0);
}

void WriteProc(const char* file, const std::string& text) {
  std::ofstream out(file);
  out << text;
}

// In a child: a small tmpfs at `dir`, in a mount namespace of its own that ends with it.
void MountSmallTmpfs(const std::string& dir, const char* size) {
  if (::geteuid() != 0) {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    ASSERT_EQ(::unshare(CLONE_NEWUSER | CLONE_NEWNS), 0) << "user namespace: " << errno;
    WriteProc("/proc/self/setgroups", "deny");
    WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    g_ownUserNamespace = true;
  } else {
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << errno;
  }
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << errno;
  std::string options = std::string("size=") + size + ",mode=0777";
  ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()), 0) << errno;
}

// Why a child cannot mount a file system of its own here; empty when it can. A user who is not
// root needs a user namespace for that, which a process with threads cannot enter (under
// ThreadSanitizer every process has a thread of the sanitizer's).
std::string NoMountsOfOurOwn() {
  if (::geteuid() == 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 ? 0 : errno);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") +
         (WIFEXITED(status) ? std::strerror(WEXITSTATUS(status)) : "the child did not end");
}

// Fills the file system of `dir` until it is full.
void FillUp(const std::string& dir) {
  int fd = ::open((dir + "/filler").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  std::string block(1024, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

// 24 MiB of lines of `c`: a save of it takes long enough to be killed midway.
std::string BigText(char c) {
  std::string line(99, c);
  line += '\n';
  std::string text;
  text.reserve(24u << 20);
  while (text.size() < (24u << 20)) text += line;
  return text;
}

// A child that saves `content` over `path` as the program does (as nobody where `asNobody`),
// ending with 0 when saved and 1 when not; returned once it is about to begin.
pid_t StartSave(const std::string& path, const std::string& content, bool asNobody) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    if (asNobody) BecomeNobody();
    if (asNobody && ::geteuid() == 0 && !g_ownUserNamespace) ::_exit(3);
    CSafeFileWriter file;
    if (::write(ready[1], "s", 1) != 1) ::_exit(2);
    ::_exit(SaveLikeTheProgram(path, content, file) ? 0 : 1);
  }
  ::close(ready[1]);
  char c = 0;
  EXPECT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  return pid;
}

// The shortest of three whole saves of `content` over `path`, to spread kills over.
std::chrono::microseconds WholeSaveTime(const std::string& path, const std::string& content) {
  std::chrono::microseconds whole = std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) {
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(StartSave(path, content, false), &status, 0);
    whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - begun));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return whole;
}

// A file's extended attributes, name by name, as the file system holds them.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
  EXPECT_GE(size, 0) << path << ": " << std::strerror(errno);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t n = ::getxattr(path.c_str(), names + at, value, sizeof value);
    EXPECT_GE(n, 0) << names + at;
    found[names + at] = std::string(value, static_cast<size_t>(std::max<ssize_t>(n, 0)));
  }
  return found;
}

// An access ACL as the kernel keeps it in system.posix_acl_access: version 2, then an entry
// (tag, permissions, id) each for the owner, `reader` with read permission, the group, the
// mask and the others.
std::string AclWithReader(uid_t reader) {
  std::string acl;
  auto put = [&acl](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  constexpr uint32_t kNoId = 0xFFFFFFFF;
  put(2, 4);
  const uint32_t entries[][3] = {
      {0x01, 6, kNoId}, {0x02, 4, reader}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return acl;
}

// Whether `uid` may open `path` for reading, asked in a child that is that user.
bool CanRead(const std::string& path, uid_t uid) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(2);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SafeFileWriter, ReplacesContentAndKeepsMode) {
  test::TempDir dir;
  std::string path = dir.Write("a.pl", "old content that is longer than the new");
  ::chmod(path.c_str(), 0751);
  CSafeFileWriter writer;
  ASSERT_TRUE(Save(path, "new", writer)) << writer.Error();
  EXPECT_EQ(writer.Refused(), CSafeFileWriter::Refusal::None);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(ModeOf(path), 0751u);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.pl"});
  EXPECT_EQ(writer.Error(), "");
}

TEST(SafeFileWriter, LongestFileNameSavesWithEitherTemporary) {
  test::TempDir dir;
  const std::string path = dir.Write(std::string(NAME_MAX, 'n'), "old");
  for (bool named : {false, true}) {
    CSafeFileWriter writer;
    writer.SetNamedTemporary(named);
    ASSERT_TRUE(Save(path, named ? "named" : "unnamed", writer)) << writer.Error();
    EXPECT_EQ(Read(path), named ? "named" : "unnamed");
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
  }
}

TEST(SafeFileWriter, NewFileGetsTheUsualModeAndAnyNameWorks) {
  test::TempDir dir;
  mode_t old = ::umask(022);
  std::string name = "新規 caf\xC3\xA9\xFF.pl";
  CSafeFileWriter writer;
  bool saved = Save(dir.File(name), "x\n", writer);
  ::umask(old);
  ASSERT_TRUE(saved) << writer.Error();
  EXPECT_EQ(Read(dir.File(name)), "x\n");
  EXPECT_EQ(ModeOf(dir.File(name)), 0644u);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
}

TEST(SafeFileWriter, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  test::TempDir dir;
  fs::create_directories(dir.Path() / "real");
  std::string target = dir.Write("real/t.pl", "old");
  ::chmod(target.c_str(), 0600);
  // An absolute link, a relative one, and a link to a link.
  fs::create_symlink(target, dir.Path() / "abs.pl");
  fs::create_symlink("real/t.pl", dir.Path() / "rel.pl");
  fs::create_symlink("rel.pl", dir.Path() / "chain.pl");
  int round = 0;
  for (const char* link : {"abs.pl", "rel.pl", "chain.pl"}) {
    SCOPED_TRACE(link);
    std::string content = "new " + std::to_string(++round);
    CSafeFileWriter writer;
    ASSERT_TRUE(Save(dir.File(link), content, writer)) << writer.Error();
    EXPECT_TRUE(fs::is_symlink(dir.Path() / link));
    EXPECT_EQ(Read(target), content);
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Names(dir.Path() / "real"), std::vector<std::string>{"t.pl"});
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"abs.pl", "chain.pl", "real", "rel.pl"}));
}

TEST(SafeFileWriter, DanglingLinkCreatesItsTarget) {
  test::TempDir dir;
  fs::create_symlink("made.pl", dir.Path() / "link.pl");
  CSafeFileWriter writer;
  ASSERT_TRUE(Save(dir.File("link.pl"), "made", writer)) << writer.Error();
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.pl"));
  EXPECT_EQ(Read(dir.File("made.pl")), "made");
}

TEST(SafeFileWriter, AbortAndUncommittedWriterLeaveOriginalAndNoTemporary) {
  test::TempDir dir;
  std::string path = dir.Write("a.pl", "original");
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(codec::FsPath(path)));
    EXPECT_EQ(writer.Write("partial", 7), 7);
    writer.Abort();
    EXPECT_FALSE(writer.Commit());
  }
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(codec::FsPath(path)));
    std::string big(300000, 'b');  // more than is buffered: reaches the temporary file
    EXPECT_EQ(writer.Write(big.data(), static_cast<int>(big.size())), 300000);
  }
  EXPECT_EQ(Read(path), "original");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.pl"});
}

TEST(SafeFileWriter, OpenFailuresAreReportedAndTouchNothing) {
  test::TempDir dir;
  std::string path = dir.Write("a.pl", "original");
  struct Case {
    std::string path;
    int error;
  } cases[] = {{dir.Path().string(), EISDIR}, {dir.File("none/x.pl"), ENOENT}};
  for (const Case& c : cases) {
    CSafeFileWriter writer;
    EXPECT_FALSE(writer.Open(codec::FsPath(c.path)));
    EXPECT_EQ(writer.ErrorCode(), c.error) << c.path;
    EXPECT_NE(writer.Error(), "");
    EXPECT_EQ(writer.Write("x", 1), -1);
    EXPECT_FALSE(writer.Commit());
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.pl"});
  EXPECT_EQ(Read(path), "original");
}

// Folders that take no new file, for a user to whom permissions apply.
class ReadOnlyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(m_dir.Path().c_str(), 0755);
    fs::create_directories(m_dir.Path() / "ro");
    m_writable = m_dir.Write("ro/w.pl", "original writable");
    m_locked = m_dir.Write("ro/l.pl", "original locked");
    ::chmod(m_writable.c_str(), 0666);
    ::chmod(m_locked.c_str(), 0444);
    // Root owns the folder; as nobody, or as its owner without write permission, no file can
    // be made in it.
    ::chmod((m_dir.Path() / "ro").c_str(), 0555);
  }
  test::TempDir m_dir;
  std::string m_writable;
  std::string m_locked;
};

// Only a rewrite in place could save here, and none is whole when it is cut short: refused,
// also where the size limit would have cut it (with the limit's signal caught, as the program
// does, or left to end the process), before anything is written.
TEST_F(ReadOnlyFolder, WritableFileIsNotRewrittenInPlace) {
  std::string original;
  while (original.size() < (5u << 20)) original += "print 'the original line';\n";
  m_dir.Write("ro/w.pl", original);
  const std::string content(original.size(), 'n');
  const ino_t inode = InodeOf(m_writable);
  struct Case {
    const char* name;
    rlim_t limit;
    void (*onLimit)(int);
  } cases[] = {{"no limit", RLIM_INFINITY, SIG_DFL},
               {"2 MiB limit, its signal ignored", 2u << 20, SIG_IGN},
               {"2 MiB limit, its signal left as it is", 2u << 20, SIG_DFL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(InChild([&] {
      BecomeNobody();
      ::signal(SIGXFSZ, c.onLimit);
      rlimit limit{c.limit, c.limit};
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      CSafeFileWriter writer;
      EXPECT_FALSE(SaveLikeTheProgram(m_writable, content, writer));
      EXPECT_EQ(writer.Refused(), CSafeFileWriter::Refusal::NoReplacement);
      EXPECT_EQ(writer.ErrorCode(), EACCES) << writer.Error();
    }));
    EXPECT_TRUE(Read(m_writable) == original) << "the file changed";
    EXPECT_EQ(InodeOf(m_writable), inode);
    EXPECT_EQ(ModeOf(m_writable), 0666u);
    EXPECT_EQ(Names(m_dir.Path() / "ro"), (std::vector<std::string>{"l.pl", "w.pl"}));
  }
}

// Saves killed at random moments, spread over four times what a whole save takes where it can
// be made (a rewrite in place, buffering all first, took up to three): the file is always one
// text whole, and here the original, for no save begins.
TEST_F(ReadOnlyFolder, SavesKilledAtRandomMomentsLeaveTheOriginal) {
  const std::string contents[2] = {BigText('a'), BigText('b')};
  const auto whole = WholeSaveTime(m_dir.Write("open.cgi", contents[0]), contents[1]);
  ::chmod((m_dir.Path() / "ro").c_str(), 0755);
  const std::string path = m_dir.Write("ro/big.cgi", contents[0]);
  ::chmod(path.c_str(), 0666);
  ::chmod((m_dir.Path() / "ro").c_str(), 0555);

  std::mt19937 random(17);
  std::uniform_real_distribution<double> moment(0.0, 4.0);
  int current = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int round = 0; round < 32 && std::chrono::steady_clock::now() < deadline; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t pid = StartSave(path, contents[1 - current], true);
    ::usleep(static_cast<useconds_t>(moment(random) * static_cast<double>(whole.count())));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string now = Read(path);
    ASSERT_TRUE(now == contents[0] || now == contents[1])
        << "neither text: " << now.size() << " bytes";
    if (now != contents[current]) current = 1 - current;
    EXPECT_EQ(current, 0) << "saved in place";
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 1);  // refused
    }
  }
  EXPECT_EQ(Names(m_dir.Path() / "ro"), (std::vector<std::string>{"big.cgi", "l.pl", "w.pl"}));
}

TEST_F(ReadOnlyFolder, LockedFileIsRefused) {
  EXPECT_TRUE(InChild([&] {
    BecomeNobody();
    CSafeFileWriter writer;
    EXPECT_FALSE(writer.Open(codec::FsPath(m_locked)));
    EXPECT_EQ(writer.ErrorCode(), EACCES);
  }));
  EXPECT_EQ(Read(m_locked), "original locked");
  EXPECT_EQ(Names(m_dir.Path() / "ro"), (std::vector<std::string>{"l.pl", "w.pl"}));
}

// Files in shared folders that the saver may write. The new file must be the owner's and in
// the group the original was; where it cannot be, nothing is saved.
TEST(SafeFileWriter, AnotherUsersFileKeepsItsOwnerOrIsNotSaved) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  constexpr uid_t kOther = 4321;
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  struct Case {
    const char* name;
    mode_t folder;
    uid_t owner;
    gid_t group;
    bool asNobody;
    bool saved;
  } cases[] = {{"another user's", 0777, kOther, kOther, true, false},
               {"another user's in a sticky folder", 01777, kOther, kOther, true, false},
               {"the saver's own in a group not the saver's", 0777, kNobody, kOther, true, false},
               {"the saver's own", 0777, kNobody, kNobody, true, true},
               {"another user's, saved by root", 0755, kOther, kOther, false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.Path() / ("shared" + std::to_string(++n));
    fs::create_directories(folder);
    ::chmod(folder.c_str(), c.folder);
    const std::string path = dir.Write(folder.filename().string() + "/f.pl", "original");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ::chmod(path.c_str(), 0666);
    EXPECT_TRUE(InChild([&] {
      if (c.asNobody) BecomeNobody();
      CSafeFileWriter writer;
      EXPECT_EQ(Save(path, "new", writer), c.saved) << writer.Error();
      if (!c.saved) {
        EXPECT_EQ(writer.Refused(), CSafeFileWriter::Refusal::OwnerNotKept);
        EXPECT_EQ(writer.ErrorCode(), EPERM) << writer.Error();
      }
    }));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Read(path), c.saved ? "new" : "original");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"f.pl"});
  }
}

// A web server given read access by an ACL keeps it; the file's own attributes go with it, and
// one the folder's default ACL would give a new file does not come in.
TEST(SafeFileWriter, AclAndExtendedAttributesGoWithTheFile) {
  constexpr uid_t kWebServer = 33;
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  const std::string probe = dir.Write("probe", "");
  if (::setxattr(probe.c_str(), "user.morvane.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the test folder's file system takes no user attributes: "
                 << std::strerror(errno);
  const std::string acl = AclWithReader(kWebServer);
  if (::setxattr(probe.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the test folder's file system takes no ACLs: " << std::strerror(errno);
  fs::remove(probe);

  struct Case {
    const char* name;
    bool named;
    bool fileAcl;    // the file's ACL lets the web server read it
    bool folderAcl;  // the folder's default ACL would let it read a new file
  } cases[] = {{"unnamed temporary", false, true, false},
               {"named temporary", true, true, false},
               {"no ACL, in a folder with a default one", false, false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.Path() / ("f" + std::to_string(++n));
    fs::create_directories(folder);
    const std::string path = dir.Write(folder.filename().string() + "/a.pl", "original");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "editor", 6, 0), 0);
    if (c.fileAcl) {
      ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    }
    if (c.folderAcl) {
      ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0),
                0);
    }
    const auto before = Attributes(path);
    ASSERT_EQ(before.count("user.origin"), 1u);
    ASSERT_EQ(CanRead(path, kWebServer), c.fileAcl);

    CSafeFileWriter writer;
    writer.SetNamedTemporary(c.named);
    ASSERT_TRUE(Save(path, "new", writer)) << writer.Error();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Attributes(path), before);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(CanRead(path, kWebServer), c.fileAcl);
    EXPECT_FALSE(CanRead(path, kNobody));
  }
}

TEST(SafeFileWriter, FullFileSystemKeepsOriginal) {
  if (const std::string why = NoMountsOfOurOwn(); !why.empty())
    GTEST_SKIP() << "needs a small file system of its own: " << why;
  test::TempDir dir;
  std::string mnt = (dir.Path() / "small").string();
  fs::create_directories(mnt);
  EXPECT_TRUE(InChild([&] {
    MountSmallTmpfs(mnt, "64k");
    std::string original(8192, 'o');
    std::string path = mnt + "/a.pl";
    { std::ofstream(path, std::ios::binary) << original; }
    FillUp(mnt);
    std::string content(200000, 'n');
    for (int round = 0; round < 2; ++round) {
      // Small writes only fail at the commit, large ones at once; either is reported.
      CSafeFileWriter writer;
      ASSERT_TRUE(writer.Open(codec::FsPath(path))) << writer.Error();
      bool ok = round == 0 ? writer.Write(content.data(), static_cast<int>(content.size())) > 0
                           : writer.Write(content.data(), 5000) > 0;
      if (ok) ok = writer.Commit();
      EXPECT_FALSE(ok);
      EXPECT_EQ(writer.ErrorCode(), ENOSPC) << writer.Error();
      EXPECT_EQ(Read(path), original);
      EXPECT_EQ(Names(mnt), (std::vector<std::string>{"a.pl", "filler"}));
    }
  }));
}

TEST(SafeFileWriter, FullFileSystemWithAClosedFolderKeepsOriginal) {
  if (const std::string why = NoMountsOfOurOwn(); !why.empty())
    GTEST_SKIP() << "needs a small file system of its own: " << why;
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  std::string mnt = (dir.Path() / "small").string();
  fs::create_directories(mnt);
  EXPECT_TRUE(InChild([&] {
    MountSmallTmpfs(mnt, "64k");
    std::string folder = mnt + "/ro";
    fs::create_directories(folder);
    std::string path = folder + "/a.pl";
    std::string original(8192, 'o');
    { std::ofstream(path, std::ios::binary) << original; }
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    FillUp(mnt);
    BecomeNobody();
    CSafeFileWriter writer;
    EXPECT_FALSE(Save(path, std::string(40000, 'n'), writer));
    EXPECT_EQ(writer.Refused(), CSafeFileWriter::Refusal::NoReplacement) << writer.Error();
    EXPECT_EQ(Read(path), original);
  }));
}

TEST(SafeFileWriter, FileSizeLimitKeepsOriginal) {
  test::TempDir dir;
  std::string path = dir.Write("a.pl", "original");
  EXPECT_TRUE(InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{65536, 65536};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string content(100000, 'n');
    CSafeFileWriter writer;
    EXPECT_FALSE(Save(path, content, writer));
    EXPECT_EQ(writer.ErrorCode(), EFBIG) << writer.Error();
  }));
  EXPECT_EQ(Read(path), "original");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.pl"});
}

TEST(SafeFileWriter, SavesKilledAtRandomMomentsKeepTheFileWholeAndLeaveNoTemporary) {
  test::TempDir dir;
  const std::string contents[2] = {BigText('a'), BigText('b')};
  const std::string path = dir.Write("big.cgi", contents[0]);
  using Clock = std::chrono::steady_clock;

  // Whole saves first, to spread the kills over the time a save takes (the quickest, so that
  // a slow first one does not carry most kills past the end).
  std::chrono::microseconds whole = WholeSaveTime(path, contents[1]);
  int status = 0;
  int current = 1;
  ASSERT_EQ(Read(path), contents[current]);

  std::mt19937 random(11);
  std::uniform_real_distribution<double> moment(0.0, 1.2);
  int rounds = 0;
  int killedMidway = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (rounds < 32 && Clock::now() < deadline) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    const int next = 1 - current;
    const pid_t pid = StartSave(path, contents[next], false);
    const auto delay = static_cast<useconds_t>(moment(random) * static_cast<double>(whole.count()));
    ::usleep(delay);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // A save that ended before its kill was quicker than thought: the machine is shared.
    if (WIFEXITED(status)) whole = std::min(whole, std::chrono::microseconds(delay));
    ++rounds;
    const std::string now = Read(path);
    const bool kept = now == contents[current];
    ASSERT_TRUE(kept || now == contents[next]) << now.size() << " bytes";
    if (WIFEXITED(status)) {
      EXPECT_TRUE(WEXITSTATUS(status) == 0 && !kept);
    }
    if (kept) ++killedMidway;
    // Only in the instant between the link and the rename can a complete one have a name.
    for (const std::string& left : Temporaries(dir.Path(), "big.cgi")) {
      EXPECT_TRUE(kept && Read(left) == contents[next]) << left;
      fs::remove(left);
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"big.cgi"});
    if (!kept) current = next;
  }
  EXPECT_GE(killedMidway, rounds / 8) << "of " << rounds;  // many land before the rename
}

TEST(SafeFileWriter, NamedTemporaryOfAKilledSaveGoesAtTheNextSaveOnceAMinuteOld) {
  test::TempDir dir;
  const std::string path = dir.Write("a.pl", "original");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // As on a file system without unnamed files; killed while it writes.
    CSafeFileWriter file;
    file.SetNamedTemporary(true);
    const std::string part(1 << 20, 'n');
    if (file.Open(codec::FsPath(path)) &&
        file.Write(part.data(), static_cast<int>(part.size())) > 0)
      if (::write(ready[1], "w", 1) != 1) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  const ssize_t got = ::read(ready[0], &c, 1);
  ::close(ready[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(got, 1);
  const std::vector<std::string> left = Temporaries(dir.Path(), "a.pl");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(fs::file_size(left[0]), 1u << 20);
  EXPECT_EQ(Read(path), "original");

  // Near misses of the pattern, and a folder and a link that fit it: never ours to remove.
  const std::vector<std::string> others = {
      ".a.pl.abcdefg.tmp",   ".a.pl.abcdefghi.tmp", ".a.pl.ABCDEFGH.tmp",
      ".a.pl.abcdefgh.tmp~", ".b.pl.abcdefgh.tmp",  "a.pl.abcdefgh.tmp",
      ".a.pl.abcdefgh.txt",  ".a.pl.folder00.tmp",  ".a.pl.symlink0.tmp"};
  for (const std::string& name : others) {
    if (name == ".a.pl.folder00.tmp")
      fs::create_directory(dir.Path() / name);
    else if (name == ".a.pl.symlink0.tmp")
      fs::create_symlink(left[0], dir.Path() / name);
    else
      dir.Write(name, "x");
    MakeOlder(dir.File(name), 3600);
  }

  // Younger than a minute: it may be another instance's save in progress.
  CSafeFileWriter second;
  ASSERT_TRUE(Save(path, "second", second)) << second.Error();
  EXPECT_TRUE(fs::exists(left[0]));

  MakeOlder(left[0], 61);
  CSafeFileWriter third;
  ASSERT_TRUE(Save(path, "third", third)) << third.Error();
  EXPECT_EQ(Read(path), "third");
  EXPECT_FALSE(fs::exists(left[0]));
  for (const std::string& name : others)
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.Path() / name))) << name;
  EXPECT_EQ(Names(dir.Path()).size(), others.size() + 1);
}

TEST(SafeFileWriter, RefusedLinkFallsBackToANamedTemporary) {
  test::TempDir dir;
  const std::string path = dir.Write("a.pl", "original");
  ::chmod(path.c_str(), 0751);
  const bool attribute = ::setxattr(path.c_str(), "user.origin", "editor", 6, 0) == 0;
  const std::string content(300000, 'n');
  EXPECT_TRUE(InChild([&] {
    // Every link refused, as by a file system that cannot link an unnamed file in.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0) << errno;
    ASSERT_NE(::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, (path + ".l").c_str(), 0), 0);
    CSafeFileWriter writer;
    EXPECT_TRUE(Save(path, content, writer)) << writer.Error();
  }));
  EXPECT_EQ(Read(path), content);
  EXPECT_EQ(ModeOf(path), 0751u);
  if (attribute) {
    EXPECT_EQ(Attributes(path)["user.origin"], "editor");
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.pl"});
}

TEST(SafeFileWriter, SinkOfBlockWriterRoundTripsThroughBlockReader) {
  test::TempDir dir;
  std::string path = dir.Write("a.pl", "old");
  std::string text = codec::Utf8ToCp932("一行目\r\n二行目 abc\r\n");
  std::string big;
  for (int i = 0; i < 2000; ++i) big += text;
  for (int code : {2, 3}) {
    CSafeFileWriter file;
    ASSERT_TRUE(file.Open(codec::FsPath(path)));
    workspace::CBlockWriter writer(static_cast<codec::CharSet>(code), file.Sink());
    auto out = writer.Callback();
    for (size_t pos = 0; pos < big.size();) {
      int taken = out(big.data() + pos, static_cast<int>(std::min<size_t>(5000, big.size() - pos)));
      ASSERT_GT(taken, 0);
      pos += static_cast<size_t>(taken);
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Read(path).find('\r') == std::string::npos, code == 2);

    workspace::CBlockReader reader(static_cast<codec::CharSet>(code));
    ASSERT_TRUE(reader.Open(codec::FsPath(path)));
    std::string back;
    char buffer[4096];
    for (int n; (n = reader.Read(buffer, sizeof buffer)) > 0;) back.append(buffer, n);
    std::string expected = big;
    if (code == 2)
      expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    EXPECT_EQ(back, expected);
  }
}

}  // namespace
