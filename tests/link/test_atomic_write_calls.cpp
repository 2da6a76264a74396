// A save watched at its system calls: the order of the syncs and the naming, what a failing
// call or a crash at a chosen call leaves, and the fallbacks. The program builds the save's
// own source and the linker sends its calls of open, fsync, linkat, rename and stat to the
// wrappers here (tests/link/tests.cmake). They record and interfere only while a test has
// armed them, on the thread that armed them: the wrap reaches the test's own calls as well.

#include "../support/TestFiles.h"
#include "link/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using atomicwrite_detail::TemporaryFile;
using t388test::readFile;
using t388test::writeFile;

// The calls themselves, as the linker names them for a wrapped program.
int realOpen(const char *path, int flags, ...) __asm__("__real_open");
int realFsync(int fd) __asm__("__real_fsync");
int realLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) __asm__("__real_linkat");
int realRename(const char *from, const char *to) __asm__("__real_rename");
int realStat(const char *path, struct stat *entry) __asm__("__real_stat");

namespace {

// What a test does at one call of the save, the first time the save makes it.
struct Interference
{
    enum class Crash { None, Before, After };

    std::string call;              // as the watch records it, e.g. "fsync folder"
    int error = 0;                 // the call fails with this errno, not made
    Crash crash = Crash::None;     // the process is killed before or just after the call
    std::function<void()> first{}; // run just before the call is made
};

// The state the wrappers share with the test armed around a save.
struct Watch
{
    std::atomic<bool> armed{false};
    std::thread::id owner;
    QByteArray target;
    QByteArray folder;
    struct stat folderEntry = {};
    std::vector<std::string> calls;
    Interference interference;
    bool cameAbout = false;
};

Watch &watch()
{
    static Watch instance;
    return instance;
}

bool watching()
{
    return watch().armed && std::this_thread::get_id() == watch().owner;
}

// A name as the calls are recorded: the save's own names by their part, others as they are.
std::string nameOf(const char *path)
{
    const QByteArray name(path);
    if (name == watch().target)
        return "target";
    if (name == watch().folder)
        return "folder";
    static const QRegularExpression temporary(QStringLiteral("^\\.t388-save-[0-9a-f]{16}$"));
    if (name.startsWith(watch().folder + "/")
        && temporary.match(QFile::decodeName(name.mid(watch().folder.size() + 1))).hasMatch())
        return "temporary";
    if (name.startsWith("/proc/self/fd/"))
        return "descriptor";
    return name.toStdString();
}

std::string descriptorKind(int fd)
{
    struct stat entry = {};
    if (::fstat(fd, &entry) != 0)
        return "?";
    if (S_ISREG(entry.st_mode))
        return "file";
    if (S_ISDIR(entry.st_mode))
        return entry.st_dev == watch().folderEntry.st_dev && entry.st_ino == watch().folderEntry.st_ino
                   ? "folder"
                   : "another folder";
    return "other";
}

// Records the call and acts on it where the test said so. Returns the errno the call fails
// with, 0 where it is made.
int interfere(const std::string &call, Interference::Crash *crashAfter)
{
    Watch &w = watch();
    w.calls.push_back(call);
    Interference &i = w.interference;
    if (w.cameAbout || i.call != call)
        return 0;
    w.cameAbout = true;
    if (i.crash == Interference::Crash::Before)
        ::kill(::getpid(), SIGKILL);
    *crashAfter = i.crash;
    if (i.first) {
        w.armed = false; // its own calls are not the save's
        i.first();
        w.armed = true;
    }
    return i.error;
}

// Makes the call unless the test fails it; kills the process after it where the test said so.
template <typename Call>
int watched(const std::string &call, Call &&make)
{
    Interference::Crash crash = Interference::Crash::None;
    if (const int error = interfere(call, &crash)) {
        errno = error;
        return -1;
    }
    const int result = make();
    if (crash == Interference::Crash::After)
        ::kill(::getpid(), SIGKILL);
    return result;
}

// Records this thread's calls while it lives and does what the interference says: armed
// around one save only.
class WatchedCalls
{
public:
    explicit WatchedCalls(const QString &target, Interference interference = {})
    {
        Watch &w = watch();
        w.target = QFile::encodeName(target);
        w.folder = QFile::encodeName(QFileInfo(target).absolutePath());
        EXPECT_EQ(realStat(w.folder.constData(), &w.folderEntry), 0);
        w.calls.clear();
        w.interference = std::move(interference);
        w.cameAbout = false;
        w.owner = std::this_thread::get_id();
        w.armed = true;
    }
    ~WatchedCalls() { watch().armed = false; }
    Q_DISABLE_COPY_MOVE(WatchedCalls)

    // The calls that sync or name a file.
    std::vector<std::string> syncsAndNames() const
    {
        std::vector<std::string> kept;
        for (const std::string &call : watch().calls) {
            if (call.rfind("fsync ", 0) == 0 || call.rfind("link ", 0) == 0 || call.rfind("rename ", 0) == 0)
                kept.push_back(call);
        }
        return kept;
    }
    // The calls that give a file a name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> kept;
        for (const std::string &call : syncsAndNames()) {
            if (call.rfind("fsync ", 0) != 0)
                kept.push_back(call);
        }
        return kept;
    }
    bool cameAbout() const { return watch().cameAbout; }
};

} // namespace

int wrappedOpen(const char *path, int flags, ...) __asm__("__wrap_open");
int wrappedOpen(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    const auto make = [&] { return realOpen(path, flags, mode); };
    if (!watching())
        return make();
    return watched((flags & O_TMPFILE) == O_TMPFILE ? "open unnamed in " + nameOf(path) : "open " + nameOf(path), make);
}

int wrappedFsync(int fd) __asm__("__wrap_fsync");
int wrappedFsync(int fd)
{
    const auto make = [&] { return realFsync(fd); };
    return watching() ? watched("fsync " + descriptorKind(fd), make) : make();
}

int wrappedLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) __asm__("__wrap_linkat");
int wrappedLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    const auto make = [&] { return realLinkat(fromFolder, from, toFolder, to, flags); };
    return watching() ? watched("link " + nameOf(to), make) : make();
}

int wrappedRename(const char *from, const char *to) __asm__("__wrap_rename");
int wrappedRename(const char *from, const char *to)
{
    const auto make = [&] { return realRename(from, to); };
    return watching() ? watched("rename " + nameOf(from) + " -> " + nameOf(to), make) : make();
}

int wrappedStat(const char *path, struct stat *entry) __asm__("__wrap_stat");
int wrappedStat(const char *path, struct stat *entry)
{
    const auto make = [&] { return realStat(path, entry); };
    return watching() ? watched("stat " + nameOf(path), make) : make();
}

namespace {

const QByteArray kSaved = "the save";
const QByteArray kEarlier = "an earlier save";

std::string resultName(int result)
{
    const char *names[] = {"Written", "OpenFailed", "CommitFailed"};
    return result >= 0 && result < 3 ? std::string(names[result]) : std::to_string(result);
}

std::string resultName(AtomicWriteResult result)
{
    return resultName(int(result));
}

// What stands at the path before the save.
enum class Before { Nothing, File, Link };

const struct
{
    const char *name;
    TemporaryFile kind;
} kRoutes[] = {
    {"unnamed temporary file", TemporaryFile::UnnamedFirst},
    {"named temporary file", TemporaryFile::NamedOnly},
};

std::string modeOf(const QString &path)
{
    struct stat entry = {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return "not a regular file";
    return QStringLiteral("%1").arg(uint(entry.st_mode & 0777), 4, 8, QLatin1Char('0')).toStdString();
}

// Sets the umask for the scope: under 002 a new file (0664) differs from a private one (0600).
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_previous); }
    Q_DISABLE_COPY_MOVE(ScopedUmask)

private:
    mode_t m_previous;
};

class AtomicWriteCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Most rows watch the unnamed temporary file: say so plainly where none can be had.
        const int unnamed = ::open(QFile::encodeName(m_dir.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(unnamed, 0) << "the test folder's file system offers no unnamed files: " << std::strerror(errno);
        ::close(unnamed);
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("elsewhere"));
        ASSERT_TRUE(writeFile(elsewhere(), "the link's target"));
    }

    void TearDown() override
    {
        EXPECT_EQ(readFile(elsewhere()), QByteArray("the link's target")) << "a save wrote through a link";
    }

    // A new empty folder for one row of a table.
    QString place(const char *row)
    {
        const QString path =
            m_dir.path() + "/" + QString::number(++m_places) + " " + QString::fromLatin1(row).replace('/', ' ');
        EXPECT_TRUE(QDir().mkdir(path));
        return path;
    }

    QString elsewhere() const { return m_dir.path() + "/elsewhere/target.t388"; }

    // Puts in place what stands at the path before the save; a file's mode is one no umask makes.
    bool make(Before before, const QString &path) const
    {
        switch (before) {
        case Before::Nothing:
            return true;
        case Before::File:
            return writeFile(path, kEarlier) && ::chmod(QFile::encodeName(path).constData(), 0604) == 0;
        case Before::Link:
            return QFile::link(elsewhere(), path);
        }
        return false;
    }

    // Every entry of the folder, hidden ones included, as "name: content" ("name -> target"
    // for a link, "name/" for a folder), a temporary file's name without its random part.
    static std::vector<std::string> contentOf(const QString &folder)
    {
        std::vector<std::string> found;
        const QDir dir(folder);
        for (const QFileInfo &entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            QString name = entry.fileName();
            name.replace(QRegularExpression(QStringLiteral("^\\.t388-save-[0-9a-f]{16}$")), ".t388-save-*");
            if (entry.isSymLink())
                found.push_back((name + " -> " + entry.symLinkTarget()).toStdString());
            else if (entry.isDir())
                found.push_back((name + "/").toStdString());
            else
                found.push_back((name + ": " + QString::fromUtf8(readFile(entry.filePath()))).toStdString());
        }
        return found;
    }

    // One save at a new row's path, over what `before` puts there, its calls watched and the
    // interference made.
    struct Saved
    {
        QString path;
        AtomicWriteResult result = AtomicWriteResult::OpenFailed;
        bool cameAbout = false;              // the interference's call was made
        std::vector<std::string> syncsAndNames;
        std::vector<std::string> names;
    };
    Saved saveWatched(const char *row, Before before, TemporaryFile kind, Interference interference = {})
    {
        Saved saved;
        saved.path = place(row) + "/save.t388";
        EXPECT_TRUE(make(before, saved.path));
        const WatchedCalls watched(saved.path, std::move(interference));
        saved.result = atomicwrite_detail::replaceFileAtomically(saved.path, kSaved, kind);
        saved.cameAbout = watched.cameAbout();
        saved.syncsAndNames = watched.syncsAndNames();
        saved.names = watched.names();
        return saved;
    }
    // What the folder of a save over `before` holds when the save changed nothing.
    static std::vector<std::string> unchanged(Before before)
    {
        return before == Before::File ? std::vector<std::string>{"save.t388: an earlier save"}
                                      : std::vector<std::string>{};
    }

    QTemporaryDir m_dir;
    int m_places = 0;
};

// A new file, and a file over an earlier one: the two starts most rows run from.
const struct
{
    const char *name;
    Before before;
} kStarts[] = {
    {"a new file", Before::Nothing},
    {"over an earlier file", Before::File},
};

// The save run in a child process, as the interference says; the child's end as a text:
// "killed", or the save's result.
std::string saveInAChild(const QString &path, TemporaryFile kind, Interference interference)
{
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        const WatchedCalls calls(path, std::move(interference));
        ::_exit(int(atomicwrite_detail::replaceFileAtomically(path, kSaved, kind)));
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return "lost";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? "killed" : "signal " + std::to_string(WTERMSIG(status));
    return resultName(WEXITSTATUS(status));
}

} // namespace

// Every byte is on disk before the file has a name, and the folder is synced once the name is
// in place: before that sync a power loss could undo the rename or the link. A new file on
// the unnamed route is linked at its own name; anything else is named beside it and renamed.
TEST_F(AtomicWriteCalls, TheFileIsSyncedBeforeItsNamingAndTheFolderAfter)
{
    const std::vector<std::string> linkedAsItself = {"fsync file", "link target", "fsync folder"};
    const std::vector<std::string> linkedAndRenamed = {"fsync file", "link temporary", "rename temporary -> target",
                                                       "fsync folder"};
    const std::vector<std::string> renamed = {"fsync file", "rename temporary -> target", "fsync folder"};
    const struct
    {
        const char *name;
        Before before;
        TemporaryFile kind;
        std::vector<std::string> calls;
    } rows[] = {
        {"a new file, unnamed", Before::Nothing, TemporaryFile::UnnamedFirst, linkedAsItself},
        {"over a file, unnamed", Before::File, TemporaryFile::UnnamedFirst, linkedAndRenamed},
        {"over a link, unnamed", Before::Link, TemporaryFile::UnnamedFirst, linkedAndRenamed},
        {"a new file, named", Before::Nothing, TemporaryFile::NamedOnly, renamed},
        {"over a file, named", Before::File, TemporaryFile::NamedOnly, renamed},
        {"over a link, named", Before::Link, TemporaryFile::NamedOnly, renamed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Saved saved = saveWatched(row.name, row.before, row.kind);
        EXPECT_EQ(resultName(saved.result), "Written");
        EXPECT_EQ(saved.syncsAndNames, row.calls);
        EXPECT_EQ(contentOf(QFileInfo(saved.path).path()), std::vector<std::string>{"save.t388: the save"});
    }
}

// A new file takes its own name at once, of any length, and never a temporary one. Where
// something takes the name between the save's look and its link, the link finds the name
// taken and the save falls back to a temporary name and a rename, which replaces what came,
// a link too, never written through; a folder that came refuses the rename.
TEST_F(AtomicWriteCalls, ANewFileTakesOnlyItsOwnNameAndANameTakenMeanwhileIsReplaced)
{
    const QString longest = QString(250, QLatin1Char('n')) + ".t388";
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    const auto nothing = [](const QString &) {};
    const std::vector<std::string> linkedAsItself = {"link target"};
    const std::vector<std::string> renamed = {"link target", "link temporary", "rename temporary -> target"};
    const struct
    {
        const char *name;
        QString file;
        std::function<void(const QString &)> came; // at the path, just before the save's link
        std::vector<std::string> names;
        const char *result;
        std::string content; // at the path afterwards
    } rows[] = {
        {"nothing came", "save.t388", nothing, linkedAsItself, "Written", "save.t388: the save"},
        {"nothing came, a 255-byte name", longest, nothing, linkedAsItself, "Written",
         longest.toStdString() + ": the save"},
        {"a file came", "save.t388", [](const QString &at) { EXPECT_TRUE(writeFile(at, "came meanwhile")); }, renamed,
         "Written", "save.t388: the save"},
        {"a link came", "save.t388", [this](const QString &at) { EXPECT_TRUE(QFile::link(elsewhere(), at)); }, renamed,
         "Written", "save.t388: the save"},
        {"a dangling link came", "save.t388",
         [this](const QString &at) { EXPECT_TRUE(QFile::link(m_dir.path() + "/never.t388", at)); }, renamed, "Written",
         "save.t388: the save"},
        {"a folder came", "save.t388", [](const QString &at) { EXPECT_TRUE(QDir().mkdir(at)); }, renamed,
         "CommitFailed", "save.t388/"},
    };
    const ScopedUmask mask(0002);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = place(row.name) + "/" + row.file;
        std::vector<std::string> names;
        AtomicWriteResult result;
        {
            const WatchedCalls watched(path, {"link target", 0, Interference::Crash::None, [&] { row.came(path); }});
            result = atomicwrite_detail::replaceFileAtomically(path, kSaved, TemporaryFile::UnnamedFirst);
            names = watched.names();
            EXPECT_TRUE(watched.cameAbout()) << "the save made no link at its own name";
        }
        EXPECT_EQ(resultName(result), row.result);
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(contentOf(QFileInfo(path).path()), std::vector<std::string>{row.content})
            << "no temporary file is left behind";
        if (row.content.back() != '/') {
            EXPECT_EQ(modeOf(path), "0664") << "the mode of a new file";
        }
    }
}

// A data sync that fails fails the save before anything is named: the earlier file stays as it
// was and nothing of the save is left, whichever temporary file it used.
TEST_F(AtomicWriteCalls, AFailedDataSyncFailsTheSaveAndLeavesTheFolderAsItWas)
{
    for (const auto &route : kRoutes) {
        SCOPED_TRACE(route.name);
        for (const auto &start : kStarts) {
            SCOPED_TRACE(start.name);
            const Saved saved = saveWatched(route.name, start.before, route.kind, {"fsync file", EIO});
            EXPECT_TRUE(saved.cameAbout) << "the save synced no file";
            EXPECT_EQ(resultName(saved.result), "CommitFailed");
            EXPECT_EQ(contentOf(QFileInfo(saved.path).path()), unchanged(start.before));
            EXPECT_EQ(modeOf(saved.path), start.before == Before::File ? "0604" : "not a regular file");
        }
    }
}

// A crash (the process killed at a chosen call) leaves the earlier file or the whole new one at
// the path, and beside it at most what the header names: the named temporary file, partly
// written, where no unnamed one is used; the whole new file under a temporary name between a
// replace's link and its rename. Once the folder is being synced, the new file is in place.
TEST_F(AtomicWriteCalls, ACrashLeavesTheEarlierFileOrTheWholeNewOne)
{
    using Crash = Interference::Crash;
    const std::vector<std::string> nothing;
    const std::vector<std::string> earlier = {"save.t388: an earlier save"};
    const std::vector<std::string> temporary = {".t388-save-*: the save"};
    const std::vector<std::string> temporaryAndEarlier = {".t388-save-*: the save", "save.t388: an earlier save"};
    const std::vector<std::string> whole = {"save.t388: the save"};
    const struct
    {
        const char *name;
        Before before;
        TemporaryFile kind;
        const char *call;
        Crash crash;
        const std::vector<std::string> &left;
    } rows[] = {
        {"a new file, unnamed, at the data sync", Before::Nothing, TemporaryFile::UnnamedFirst, "fsync file",
         Crash::Before, nothing},
        {"over a file, unnamed, at the data sync", Before::File, TemporaryFile::UnnamedFirst, "fsync file",
         Crash::Before, earlier},
        {"a new file, named, at the data sync", Before::Nothing, TemporaryFile::NamedOnly, "fsync file", Crash::Before,
         temporary},
        {"over a file, named, at the data sync", Before::File, TemporaryFile::NamedOnly, "fsync file", Crash::Before,
         temporaryAndEarlier},
        {"a new file, unnamed, at its link", Before::Nothing, TemporaryFile::UnnamedFirst, "link target", Crash::Before,
         nothing},
        {"over a file, unnamed, just after the temporary link", Before::File, TemporaryFile::UnnamedFirst,
         "link temporary", Crash::After, temporaryAndEarlier},
        {"a new file, unnamed, at the folder sync", Before::Nothing, TemporaryFile::UnnamedFirst, "fsync folder",
         Crash::Before, whole},
        {"over a file, unnamed, at the folder sync", Before::File, TemporaryFile::UnnamedFirst, "fsync folder",
         Crash::Before, whole},
        {"a new file, named, at the folder sync", Before::Nothing, TemporaryFile::NamedOnly, "fsync folder",
         Crash::Before, whole},
        {"over a file, named, at the folder sync", Before::File, TemporaryFile::NamedOnly, "fsync folder",
         Crash::Before, whole},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = place(row.name) + "/save.t388";
        ASSERT_TRUE(make(row.before, path));
        const std::string end = saveInAChild(path, row.kind, {row.call, 0, row.crash});
        EXPECT_EQ(end, "killed") << "the crash at \"" << row.call << "\" did not come about";
        if (end == "killed") {
            EXPECT_EQ(contentOf(QFileInfo(path).path()), row.left);
        }
    }
}

// A file system that syncs no folder refuses it (EINVAL, EOPNOTSUPP): the save is done without
// it. A folder the user may not open is not synced either, and the save is done. Any other
// failure fails the save although its file is in place, whole: a power loss may undo it.
TEST_F(AtomicWriteCalls, AFolderSyncRefusedByTheFileSystemIsNoFailureAndAnyOtherIs)
{
    const struct
    {
        const char *name;
        Interference failure;
        const char *result;
    } rows[] = {
        {"the sync refused, EINVAL", {"fsync folder", EINVAL}, "Written"},
        {"the sync refused, EOPNOTSUPP", {"fsync folder", EOPNOTSUPP}, "Written"},
        {"the sync failed, EIO", {"fsync folder", EIO}, "CommitFailed"},
        {"the sync failed, ENOSPC", {"fsync folder", ENOSPC}, "CommitFailed"},
        {"the folder not to be read, EACCES", {"open folder", EACCES}, "Written"},
        {"no descriptor left, EMFILE", {"open folder", EMFILE}, "CommitFailed"},
    };
    for (const auto &route : kRoutes) {
        SCOPED_TRACE(route.name);
        for (const auto &row : rows) {
            SCOPED_TRACE(row.name);
            for (const auto &start : kStarts) {
                SCOPED_TRACE(start.name);
                const Saved saved = saveWatched(row.name, start.before, route.kind, row.failure);
                EXPECT_TRUE(saved.cameAbout) << "the save made no \"" << row.failure.call << "\"";
                EXPECT_EQ(resultName(saved.result), row.result);
                EXPECT_EQ(contentOf(QFileInfo(saved.path).path()), std::vector<std::string>{"save.t388: the save"});
            }
        }
    }
}

// A folder the user may write and enter but not read cannot be opened to sync: the save is
// done without the sync. Root reads any folder, so as root the save runs as nobody.
TEST_F(AtomicWriteCalls, AFolderTheUserMayNotReadStillTakesASave)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const QString folder = place("write and search only");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0333), 0);
    const QString path = folder + "/save.t388";
    for (const auto &route : kRoutes) {
        SCOPED_TRACE(route.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
            const bool unreadable =
                ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY) < 0 && errno == EACCES;
            ::_exit(unreadable ? int(atomicwrite_detail::replaceFileAtomically(path, kSaved, route.kind)) : 98);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 99) << "the child could not become nobody";
        ASSERT_NE(WEXITSTATUS(status), 98) << "the folder could be opened for reading";
        EXPECT_EQ(resultName(WEXITSTATUS(status)), "Written");
        EXPECT_EQ(readFile(path), kSaved);
        ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(contentOf(folder), std::vector<std::string>{});
}

// Where no unnamed file can be had (a file system without them, a kernel that does not know
// them, no /proc to name one through), the save still succeeds with a named one: the bytes
// and the mode are those of any save, and nothing is left beside the file.
TEST_F(AtomicWriteCalls, ASaveWithoutAnUnnamedFileFallsBackToANamedOne)
{
    const struct
    {
        const char *name;
        Interference refusal;
    } rows[] = {
        {"a file system without unnamed files", {"open unnamed in folder", EOPNOTSUPP}},
        {"a kernel without unnamed files", {"open unnamed in folder", EISDIR}},
        {"no /proc", {"stat descriptor", ENOENT}},
    };
    const ScopedUmask mask(0002);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &start : kStarts) {
            SCOPED_TRACE(start.name);
            const Saved saved = saveWatched(row.name, start.before, TemporaryFile::UnnamedFirst, row.refusal);
            EXPECT_TRUE(saved.cameAbout) << "the save made no \"" << row.refusal.call << "\"";
            EXPECT_EQ(resultName(saved.result), "Written");
            EXPECT_EQ(saved.names, std::vector<std::string>{"rename temporary -> target"});
            EXPECT_EQ(contentOf(QFileInfo(saved.path).path()), std::vector<std::string>{"save.t388: the save"});
            EXPECT_EQ(modeOf(saved.path), start.before == Before::File ? "0604" : "0664");
        }
    }
}
