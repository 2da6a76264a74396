#include "BridgeFixture.h"
#include "link/AtomicWrite.h"
#include "presets/PresetEditSerializer.h"
#include "state/StudioEngine.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace presettest;

namespace {

QVariant stateValue(const QVariantMap &state, const QString &path)
{
    QVariant node = state;
    for (const QString &part : path.split('.'))
        node = node.toMap().value(part);
    return node;
}

// Lowers the file-size limit of this process so writes beyond it fail with EFBIG, even
// for root, and restores it afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Every entry of the folder, hidden ones included: what a save leaves there.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// The first file the process holds open in the folder, as /proc names it (a file with no
// name reads "<folder>/#<inode> (deleted)"); empty while it holds none.
std::string descriptorInto(pid_t pid, const QString &folder)
{
    const std::string prefix = QFile::encodeName(folder).toStdString() + "/";
    DIR *fds = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!fds)
        return {};
    std::string found;
    while (const dirent *fd = ::readdir(fds)) {
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(::dirfd(fds), fd->d_name, link, sizeof link);
        if (length > 0 && std::string(link, size_t(length)).rfind(prefix, 0) == 0) {
            found.assign(link, size_t(length));
            break;
        }
    }
    ::closedir(fds);
    return found;
}

std::string resultName(int result)
{
    const char *names[] = {"Written", "OpenFailed", "CommitFailed"};
    return result >= 0 && result < 3 ? std::string(names[result]) : std::to_string(result);
}

std::string modeOf(const QString &path)
{
    struct stat entry
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
        return "not a regular file";
    return QStringLiteral("%1").arg(uint(entry.st_mode & 0777), 4, 8, QLatin1Char('0')).toStdString();
}

// Long enough to write and sync that a test sees the save's temporary file and acts on it
// before the save ends, also on a loaded machine.
constexpr qsizetype kLongSave = qsizetype(256) << 20;

// Both temporary files a replace may use; the named one only where no unnamed one can be had.
const struct
{
    const char *name;
    atomicwrite_detail::TemporaryFile kind;
} kTemporaryFiles[] = {
    {"unnamed temporary file", atomicwrite_detail::TemporaryFile::UnnamedFirst},
    {"named temporary file", atomicwrite_detail::TemporaryFile::NamedOnly},
};

// Sets an environment variable for the scope, then puts back its value or its absence.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

TEST_F(BridgeTest, LoadBuiltInPreset)
{
    auto bridge = makeBridge();
    EXPECT_FALSE(bridge->loaded());
    ASSERT_TRUE(bridge->loadBuiltInPreset(3));
    EXPECT_EQ(bridge->sourcePath(), QString("official://04_ROCK.t388"));
    EXPECT_EQ(bridge->sourceName(), QString("04_ROCK.t388"));
    EXPECT_EQ(bridge->presetName(), QString("KARAOKE ROCK"));
    EXPECT_TRUE(bridge->checksumOk());
    EXPECT_TRUE(bridge->loaded());
    EXPECT_FALSE(bridge->dirty());
    EXPECT_EQ(bridge->changedByteCount(), 0);
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "loadedFile"}));
    EXPECT_EQ(recorder.arguments.last(), (QVariantList{"official://04_ROCK.t388", "KARAOKE ROCK"}));
    EXPECT_EQ(bridge->deviceSlotImage(), presetToSlotImage(builtIn(3)));

    EXPECT_FALSE(bridge->loadBuiltInPreset(10));
    EXPECT_EQ(bridge->lastError(), QString("Official preset index tidak valid."));
    EXPECT_FALSE(bridge->loadBuiltInPreset(-1));
    EXPECT_EQ(bridge->presetName(), QString("KARAOKE ROCK"));
    // deviceSlotImage leaves the error text alone.
    bridge->deviceSlotImage();
    EXPECT_EQ(bridge->lastError(), QString("Official preset index tidak valid."));
}

TEST_F(BridgeTest, LoadFileRefusals)
{
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    QByteArray badSum = makePreset("SUM", 1);
    badSum[500] = char(badSum.at(500) + 1);
    ASSERT_EQ(presetByteSum(badSum), 1);
    ASSERT_TRUE(writeFile(inOther("short.t388"), makePreset("S").left(1143)));
    ASSERT_TRUE(writeFile(inOther("sum.t388"), badSum));
    ASSERT_TRUE(writeFile(inOther("huge.t388"), QByteArray(300000, '\0')));
    ASSERT_EQ(::mkfifo(inOther("fifo.t388").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(other.path()).mkdir("dir.t388"));

    struct Case
    {
        QString path;
        QString error;
    } cases[] = {
        {inOther("short.t388"), "File .t388 harus tepat 0x0478 (1144) byte; file ini 1143 byte."},
        {inOther("sum.t388"), "Checksum .t388 tidak valid; import dibatalkan untuk menjaga byte/device safety."},
        {inOther("huge.t388"), "File .t388 harus tepat 0x0478 (1144) byte; file ini 300000 byte."},
        {inOther("missing.t388"), "Tidak dapat membuka preset: " + inOther("missing.t388")},
        {inOther("fifo.t388"), "Tidak dapat membuka preset: " + inOther("fifo.t388")},
        {inOther("dir.t388"), "Tidak dapat membuka preset: " + inOther("dir.t388")},
    };
    for (const Case &c : cases) {
        recorder.reset();
        EXPECT_FALSE(bridge->loadFile(QUrl::fromLocalFile(c.path)));
        EXPECT_EQ(bridge->lastError(), c.error);
        EXPECT_EQ(bridge->presetName(), QString("CONCERT HIFI V4"));
        EXPECT_EQ(bridge->sourcePath(), QString("official://01_ALL_GENRE.t388"));
        EXPECT_FALSE(recorder.names.contains("sourceChanged"));
    }
}

TEST_F(BridgeTest, LoadFileStagesAndSwitchesTrackingOff)
{
    ASSERT_TRUE(writeFile(inOther("a%41.t388"), makePreset("LITERAL", 1)));
    ASSERT_TRUE(writeFile(inOther("aA.t388"), makePreset("DECODED", 2)));
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->loadBuiltInPreset(1));
    bridge->setEditTracking(true);
    EXPECT_FALSE(bridge->editPersistenceEnabled()) << "no engine";

    recorder.reset();
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(inOther("a%41.t388"))));
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged", "loadedFile"}));
    EXPECT_EQ(recorder.arguments.last(), (QVariantList{inOther("a%41.t388"), "LITERAL"}));
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_EQ(bridge->presetName(), QString("LITERAL"));
    EXPECT_EQ(bridge->sourceName(), QString("a%41.t388"));
    EXPECT_EQ(bridge->sourcePath(), inOther("a%41.t388"));
}

TEST_F(BridgeTest, SaveFile)
{
    auto bridge = makeBridge();
    EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(inOther("none.t388"))));
    EXPECT_EQ(bridge->lastError(), QString("Belum ada working .t388 valid untuk diekspor."));
    EXPECT_FALSE(QFileInfo::exists(inOther("none.t388")));

    ASSERT_TRUE(bridge->loadBuiltInPreset(2));
    recorder.reset();
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("plain"))));
    EXPECT_EQ(readFile(inOther("plain.t388")), builtIn(2));
    EXPECT_EQ(bridge->sourcePath(), inOther("plain.t388"));
    EXPECT_EQ(bridge->sourceName(), QString("plain.t388"));
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "savedFile"}));
    EXPECT_EQ(recorder.arguments.last(), QVariantList{inOther("plain.t388")});
    EXPECT_TRUE(bridge->lastError().isEmpty());

    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("CAPS.T388"))));
    EXPECT_TRUE(QFileInfo::exists(inOther("CAPS.T388")));
    EXPECT_FALSE(QFileInfo::exists(inOther("CAPS.T388.t388")));

    // Saving into the preset folder rescans it.
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    EXPECT_TRUE(bridge->folderPresets().isEmpty());
    recorder.reset();
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inFolder("mine.t388"))));
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "savedFile", "libraryChanged"}));
    ASSERT_EQ(bridge->folderPresets().size(), 1);
    EXPECT_EQ(bridge->folderPresets().first().toMap().value("presetName").toString(), QString("DGT HIFI CORE V3"));

    // A folder that does not exist cannot hold the file.
    const QString nowhere = inOther("no/such/folder/x.t388");
    EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(nowhere)));
    EXPECT_EQ(bridge->lastError(), "Tidak dapat membuat file preset: " + nowhere);
    EXPECT_EQ(bridge->sourcePath(), inFolder("mine.t388"));
    // An empty location is refused instead of writing ".t388" into the working folder.
    EXPECT_FALSE(bridge->saveFile(QUrl()));
    EXPECT_EQ(bridge->lastError(), QString("Tidak dapat membuat file preset: .t388"));
    // So is a location that names a folder: no hidden ".t388" appears in it.
    for (const QString &bare : {folder.path() + "/", folder.path() + "/.", folder.path() + "/.."}) {
        SCOPED_TRACE(bare.toStdString());
        EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(bare)));
        EXPECT_EQ(bridge->lastError(), "Tidak dapat membuat file preset: " + bare + ".t388");
    }
    // And any name that would make a hidden file (the suffix alone in any case, a name that
    // starts with "."), even where such a hidden file stands.
    ASSERT_TRUE(writeFile(inOther(".T388"), QByteArray("hidden")));
    ASSERT_TRUE(writeFile(inOther(".kept.t388"), QByteArray("hidden too")));
    const struct
    {
        QString chosen;
        QString refused; // the file the refusal names
    } hiddenNames[] = {
        {inFolder(".t388"), inFolder(".t388")},
        {inOther(".T388"), inOther(".T388")},
        {inFolder(".t388.t388"), inFolder(".t388.t388")},
        {inFolder(".hidden"), inFolder(".hidden.t388")},
        {inOther(".kept"), inOther(".kept.t388")},
    };
    for (const auto &h : hiddenNames) {
        SCOPED_TRACE(h.chosen.toStdString());
        EXPECT_TRUE(T388PresetFileBridge::presetSavePath(QUrl::fromLocalFile(h.chosen)).isEmpty());
        EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(h.chosen)));
        EXPECT_EQ(bridge->lastError(), "Tidak dapat membuat file preset: " + h.refused);
    }
    EXPECT_EQ(readFile(inOther(".T388")), QByteArray("hidden"));
    EXPECT_EQ(readFile(inOther(".kept.t388")), QByteArray("hidden too"));
    // A dot inside a name is ordinary.
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("v1.2 mix"))));
    EXPECT_TRUE(QFileInfo::exists(inOther("v1.2 mix.t388")));
    ASSERT_TRUE(QFile::remove(inOther("v1.2 mix.t388")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"mine.t388"});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.path()).absolutePath() + "/..t388"));
}

TEST_F(BridgeTest, FailedSaveLeavesTheOldFileUntouched)
{
    const QString target = inOther("keep.t388");
    const QByteArray old = "old content that must survive";
    ASSERT_TRUE(writeFile(target, old));

    StudioEngine engine;
    auto bridge = makeBridge();
    bridge->setEngine(&engine);
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    ASSERT_TRUE(bridge->previewLoadedPreset());
    engine.editDevicePath("music.key", 2);
    ASSERT_TRUE(bridge->dirty());
    const QString sourceBefore = bridge->sourcePath();
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.ok());
        recorder.reset();
        EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(target)));
    }
    EXPECT_EQ(bridge->lastError(), "Gagal menyimpan preset secara atomik: " + target);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.t388"})
        << "no temporary file is left behind";
    EXPECT_TRUE(bridge->dirty());
    EXPECT_EQ(bridge->sourcePath(), sourceBefore);
    EXPECT_FALSE(recorder.names.contains("savedFile"));

    // The same save succeeds without the limit, and the staged file is clean afterwards.
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(target)));
    EXPECT_EQ(readFile(target).size(), 1144);
    EXPECT_FALSE(bridge->dirty());
    EXPECT_EQ(bridge->changedByteCount(), 0);
    EXPECT_TRUE(bridge->editTracking()) << "saving leaves tracking alone";
}

// "Save as" onto a symbolic link writes the file the link's own name stands for: the link
// becomes a regular file holding the preset, and whatever it pointed at stays as it was
// (a file elsewhere keeps its bytes, a missing target is not created).
TEST_F(BridgeTest, SavingOntoASymbolicLinkReplacesTheLinkAndLeavesItsTargetAlone)
{
    const QByteArray rock = makePreset("ROCK ORIGINAL", 7);
    ASSERT_TRUE(writeFile(inOther("a_rock.t388"), rock));
    const struct
    {
        const char *link;
        QString target;
    } cases[] = {
        {"e_link.t388", inOther("a_rock.t388")},
        {"f_dangling.t388", inOther("missing/never.t388")},
        {"g_dangling_here.t388", inOther("not_yet.t388")},
    };
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    ASSERT_TRUE(bridge->loadBuiltInPreset(3));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = inFolder(QString::fromLatin1(c.link));
        ASSERT_TRUE(QFile::link(c.target, link));

        ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(link))) << bridge->lastError().toStdString();
        const QFileInfo saved(link);
        EXPECT_FALSE(saved.isSymLink());
        EXPECT_TRUE(saved.isFile());
        EXPECT_EQ(readFile(link), builtIn(3));
        EXPECT_EQ(bridge->sourcePath(), link);
        EXPECT_FALSE(bridge->dirty());
        EXPECT_EQ(saved.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther)
            << "an ordinary file, not a private temporary one";
    }
    EXPECT_EQ(readFile(inOther("a_rock.t388")), rock) << "the link's target keeps its bytes";
    EXPECT_FALSE(QFileInfo::exists(inOther("missing")));
    EXPECT_FALSE(QFileInfo::exists(inOther("not_yet.t388"))) << "a dangling link creates no file elsewhere";
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a_rock.t388"});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"e_link.t388", "f_dangling.t388", "g_dangling_here.t388"}))
        << "no temporary file is left behind";
    EXPECT_EQ(bridge->folderPresets().size(), 3) << "the replaced links now list as files";
}

// Whether a symbolic link stood at the name or nothing did, the saved file is made as any
// new file is: 0666 less the umask, so a private umask keeps a replaced link private too.
// Only the umasks 002 and 0 keep group write, so only they tell 0644 from 0666. A file that
// stood at the name passes its permission bits on instead, whatever the umask; 0604 is what
// no umask makes, so neither a new file's mode nor the link's target's (also 0604) passes.
TEST_F(BridgeTest, ASavedFileGetsTheModeOfANewFileUnlessAFileStoodThere)
{
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->loadBuiltInPreset(1));
    ASSERT_TRUE(writeFile(inOther("target.t388"), makePreset("TARGET", 2)));
    constexpr mode_t kept = 0604;
    ASSERT_EQ(::chmod(QFile::encodeName(inOther("target.t388")).constData(), kept), 0);
    // Octal text, so a failure reads as modes do.
    const auto octal = [](mode_t mode) {
        return QStringLiteral("%1").arg(uint(mode & 0777), 4, 8, QLatin1Char('0')).toStdString();
    };
    const auto modeOf = [&octal](const QString &path) -> std::string {
        struct stat entry
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
            return "not a regular file";
        return octal(entry.st_mode);
    };
    for (const mode_t mask : {mode_t(0077), mode_t(0022), mode_t(0027), mode_t(0002), mode_t(0)}) {
        SCOPED_TRACE("umask " + octal(mask));
        const QString suffix = QString::number(mask, 8);
        const QString fresh = inFolder("new_" + suffix + ".t388");
        const QString link = inFolder("link_" + suffix + ".t388");
        const QString file = inFolder("file_" + suffix + ".t388");
        ASSERT_TRUE(QFile::link(inOther("target.t388"), link));
        ASSERT_TRUE(writeFile(file, "an earlier save"));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), kept), 0);
        const mode_t previous = ::umask(mask);
        const bool savedFresh = bridge->saveFile(QUrl::fromLocalFile(fresh));
        const bool savedLink = bridge->saveFile(QUrl::fromLocalFile(link));
        const bool savedFile = bridge->saveFile(QUrl::fromLocalFile(file));
        ::umask(previous);
        ASSERT_TRUE(savedFresh && savedLink && savedFile) << bridge->lastError().toStdString();
        EXPECT_EQ(modeOf(fresh), octal(0666 & ~mask)) << "the new save";
        EXPECT_EQ(modeOf(link), octal(0666 & ~mask)) << "the save onto the link";
        EXPECT_EQ(modeOf(file), octal(kept)) << "the save over a file";
        EXPECT_EQ(readFile(file), builtIn(1));
    }
    EXPECT_EQ(modeOf(inOther("target.t388")), octal(kept));
    EXPECT_EQ(readFile(inOther("target.t388")), makePreset("TARGET", 2));
}

TEST_F(BridgeTest, AFailedSaveOntoASymbolicLinkKeepsTheLinkAndItsTarget)
{
    const QByteArray rock = makePreset("ROCK ORIGINAL", 7);
    ASSERT_TRUE(writeFile(inOther("a_rock.t388"), rock));
    const QString link = inFolder("e_link.t388");
    ASSERT_TRUE(QFile::link(inOther("a_rock.t388"), link));
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->loadBuiltInPreset(3));
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(link)));
    }
    EXPECT_EQ(bridge->lastError(), "Gagal menyimpan preset secara atomik: " + link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), inOther("a_rock.t388"));
    EXPECT_EQ(readFile(inOther("a_rock.t388")), rock);
    EXPECT_EQ(entriesOf(folder.path()),
              QStringList{"e_link.t388"})
        << "no temporary file is left behind";
}

// Whatever stands at the name when a save begins is replaced by the new file, renamed into
// place from beside it; nothing at the name is ever opened. A pipe shows it: any byte
// written through it would reach the reader held open here. A file keeps its permission
// bits; anything else leaves the new file the mode of any new file, not its target's.
TEST_F(BridgeTest, AReplaceTakesWhateverStandsAtTheNameAndWritesThroughNothing)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QByteArray elsewhere = "the link's target";
    ASSERT_TRUE(writeFile(inOther("target.t388"), elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(inOther("target.t388")).constData(), 0604), 0);
    ASSERT_TRUE(QFile::link(inOther("target.t388"), inOther("hop.t388")));
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> make;
        mode_t mode; // of the file that replaces it
    } cases[] = {
        {"file",
         [](const QString &at) {
             return writeFile(at, "before") && ::chmod(QFile::encodeName(at).constData(), 0604) == 0;
         },
         0604},
        {"link_to_file", [this](const QString &at) { return QFile::link(inOther("target.t388"), at); }, 0666 & ~mask},
        {"link_to_link", [this](const QString &at) { return QFile::link(inOther("hop.t388"), at); }, 0666 & ~mask},
        {"dangling_link", [this](const QString &at) { return QFile::link(inOther("never.t388"), at); }, 0666 & ~mask},
        {"pipe", [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; },
         0666 & ~mask},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = inFolder(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.make(path));
        // Only a pipe opens for reading without blocking: for the others this stays -1.
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(encoded(path).constData(), &before), 0);
        const int reader =
            S_ISFIFO(before.st_mode) ? ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

        EXPECT_EQ(replaceFileAtomically(path, "the save"), AtomicWriteResult::Written);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written through the pipe";
            ::close(reader);
        }
        struct stat after
        {
        };
        ASSERT_EQ(::lstat(encoded(path).constData(), &after), 0);
        // Before the read: a pipe still standing there would block it until a writer came.
        ASSERT_TRUE(S_ISREG(after.st_mode)) << "not replaced by a regular file";
        EXPECT_EQ(QString::number(after.st_mode & 0777, 8).toStdString(), QString::number(c.mode, 8).toStdString())
            << "the mode, octal";
        EXPECT_EQ(readFile(path), "the save");
    }
    EXPECT_EQ(readFile(inOther("target.t388")), elsewhere);
    struct stat target
    {
    };
    ASSERT_EQ(::lstat(encoded(inOther("target.t388")).constData(), &target), 0);
    EXPECT_EQ(QString::number(target.st_mode & 0777, 8).toStdString(), "604") << "the link's target keeps its mode";
    EXPECT_EQ(entriesOf(other.path()),
              (QStringList{"hop.t388", "target.t388"}))
        << "no file made where a link points";
    EXPECT_EQ(entriesOf(folder.path()),
              (QStringList{"dangling_link", "file", "link_to_file", "link_to_link", "pipe"}))
        << "no temporary file is left behind";
}

// The entry at the name is looked at once, before the save; a link that takes a file's
// place after that look must still be replaced, never written through. Another thread
// swaps the name between a file and a link to a file elsewhere, each put in place by a
// rename, as fast as it can, while saves go on: the file elsewhere keeps its bytes.
TEST_F(BridgeTest, ALinkSwappedInForTheFileDuringASaveIsReplacedNotWrittenThrough)
{
    const QString path = inFolder("raced.t388");
    const QString target = inOther("target.t388");
    const QByteArray elsewhere = "the link's target";
    ASSERT_TRUE(writeFile(target, elsewhere));
    ASSERT_TRUE(writeFile(path, "before"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray pointed = QFile::encodeName(target);
    const QByteArray spareFile = QFile::encodeName(inOther("spare_file"));
    const QByteArray spareLink = QFile::encodeName(inOther("spare_link"));
    constexpr int kRounds = 400; // a look at the name, then a save file opening it, lost in every run
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            const int fd = ::open(spareFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
            ::rename(spareFile.constData(), name.constData());
            ::symlink(pointed.constData(), spareLink.constData());
            ::rename(spareLink.constData(), name.constData());
            ++swaps;
        }
    });
    int saves = 0;
    int written = 0;
    QElapsedTimer clock;
    clock.start();
    while ((saves < kRounds || swaps < kRounds) && clock.elapsed() < 120000) {
        written += replaceFileAtomically(path, "the save") == AtomicWriteResult::Written;
        ++saves;
    }
    stop = true;
    swapper.join();
    ASSERT_TRUE(saves >= kRounds && swaps >= kRounds)
        << "the race did not come about in two minutes: " << saves << " saves, " << swaps << " swaps";
    EXPECT_EQ(written, saves);
    EXPECT_EQ(readFile(target), elsewhere) << "a save wrote through the link";
    EXPECT_EQ(entriesOf(other.path()),
              QStringList{"target.t388"});
    EXPECT_EQ(entriesOf(folder.path()),
              QStringList{"raced.t388"})
        << "no temporary file is left behind";
}

// A file the user may not write is not replaced (as a save file refused it), although its
// folder would let a rename replace it: refused at once, the file kept. Root may write any
// file, so as root the saves run in a child process as nobody.
TEST_F(BridgeTest, ASaveOverAFileTheUserMayNotWriteIsRefused)
{
    const QString locked = inFolder("locked.t388");
    const QString fresh = inFolder("fresh.t388");
    ASSERT_TRUE(writeFile(locked, "kept"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    // Both results in one number, so a child can hand them back as its exit code; a new
    // file beside it shows the folder lets this user save.
    const auto attempt = [&] {
        return int(replaceFileAtomically(locked, "replaced")) * 4 + int(replaceFileAtomically(fresh, "new"));
    };
    int results = -1;
    if (::geteuid() != 0) {
        results = attempt();
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt() : 99);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 99) << "the child could not become nobody";
        results = WEXITSTATUS(status);
    }
    EXPECT_EQ(resultName(results / 4), resultName(int(AtomicWriteResult::OpenFailed))) << "the locked file";
    EXPECT_EQ(resultName(results % 4), resultName(int(AtomicWriteResult::Written))) << "a new file beside it";
    EXPECT_EQ(readFile(locked), QByteArray("kept"));
    EXPECT_EQ(readFile(fresh), QByteArray("new"));
    EXPECT_EQ(entriesOf(folder.path()),
              (QStringList{"fresh.t388", "locked.t388"}))
        << "no temporary file is left behind";
}

// A folder, or a symbolic link to one, where "Save as" would write: the page asks nothing,
// and the save is refused at once with its text, the folder and the link left as they were.
TEST_F(BridgeTest, SavingOntoAFolderOrALinkToOneIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(QDir(other.path()).mkdir("kept"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("a_folder.t388"));
    ASSERT_TRUE(QFile::link(inOther("kept"), inFolder("b_to_folder.t388")));
    ASSERT_TRUE(QFile::link(inFolder("b_to_folder.t388"), inFolder("c_to_link.t388")));
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge->loadBuiltInPreset(2));
    const QString sourceBefore = bridge->sourcePath();
    const struct
    {
        const char *chosen;
        QString linkTarget; // empty: no link
    } cases[] = {
        {"a_folder", QString()},
        {"b_to_folder.t388", inOther("kept")},
        {"c_to_link", inFolder("b_to_folder.t388")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString path = T388PresetFileBridge::presetSavePath(QUrl::fromLocalFile(inFolder(c.chosen)));
        EXPECT_FALSE(saveReplaces(path)) << "nothing asked";
        recorder.reset();
        EXPECT_FALSE(bridge->saveFile(QUrl::fromLocalFile(inFolder(c.chosen))));
        EXPECT_EQ(bridge->lastError(), "Tidak dapat membuat file preset: " + path);
        EXPECT_FALSE(recorder.names.contains("savedFile"));
        EXPECT_EQ(bridge->sourcePath(), sourceBefore);
        const QFileInfo info(path);
        EXPECT_EQ(info.isSymLink(), !c.linkTarget.isEmpty());
        if (!c.linkTarget.isEmpty()) {
            EXPECT_EQ(info.symLinkTarget(), c.linkTarget);
        }
        EXPECT_TRUE(info.isDir());
    }
    EXPECT_TRUE(QDir(inFolder("a_folder.t388")).isEmpty());
    EXPECT_TRUE(QDir(inOther("kept")).isEmpty());
    EXPECT_EQ(entriesOf(folder.path()),
              (QStringList{"a_folder.t388", "b_to_folder.t388", "c_to_link.t388"}))
        << "no temporary file is left behind";
}

// A save cut off while it writes (its process killed, as a crash or a power loss would cut
// it) leaves the folder as it was: its file has no name until every byte is on disk. The cut
// comes at a chosen byte: the child may write files of a mebibyte at most, and the signal the
// kernel sends at the first byte beyond kills it there. Root runs it once more as nobody,
// whose /proc/self/fd root owns after the switch: the unnamed file must be had there as well.
TEST_F(BridgeTest, ASaveCutOffMidWriteLeavesNothingNewInTheFolder)
{
    constexpr rlim_t kLimit = 1 << 20;
    ASSERT_TRUE(writeFile(inFolder("earlier.t388"), "an earlier save"));
    const QByteArray big(qsizetype(4 * kLimit), 'x');
    struct Case
    {
        const char *name;
        const char *target;
        bool asNobody;
    };
    std::vector<Case> cases = {{"a new file", "new.t388", false}, {"over an earlier save", "earlier.t388", false}};
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
        cases.push_back({"a new file, as nobody", "new.t388", true});
    }
    const QStringList before = entriesOf(folder.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = inFolder(QString::fromLatin1(c.target));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
            // Killed outright, as a crash ends it, and without a core file.
            std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(98);
            ::_exit(int(replaceFileAtomically(target, big)));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the cut did not come about: the save ended "
            << (WIFEXITED(status) ? "with " + resultName(WEXITSTATUS(status)) : std::string("by another signal"));
        EXPECT_EQ(entriesOf(folder.path()), before) << "left by the save cut off";
        EXPECT_EQ(readFile(inFolder("earlier.t388")), QByteArray("an earlier save"));
    }
}

// A save whose rename is refused after every byte was written (a folder took the name
// meanwhile) fails as a commit and leaves nothing of its own, whichever temporary file it
// used: the folder holds what it held and that new folder.
TEST_F(BridgeTest, ASaveWhoseRenameIsRefusedLeavesNothingBehind)
{
    const QString watched = QFileInfo(folder.path()).canonicalFilePath();
    ASSERT_TRUE(writeFile(inFolder("earlier.t388"), "an earlier save"));
    const QByteArray big(kLongSave, 'x');
    for (const auto &temporary : kTemporaryFiles) {
        SCOPED_TRACE(temporary.name);
        const QString target = inFolder(QStringLiteral("taken_%1.t388").arg(int(temporary.kind)));
        QStringList expected = entriesOf(folder.path()) << QFileInfo(target).fileName();
        expected.sort();
        std::atomic<int> result{-1};
        std::thread saver(
            [&] { result = int(atomicwrite_detail::replaceFileAtomically(target, big, temporary.kind)); });
        std::string seen;
        QElapsedTimer clock;
        clock.start();
        while (seen.empty() && result == -1 && clock.elapsed() < 120000)
            seen = descriptorInto(::getpid(), watched);
        // Made before the rename, the folder refuses it; after, the saved file holds the name.
        const bool cameFirst = !seen.empty() && ::mkdir(QFile::encodeName(target).constData(), 0777) == 0;
        saver.join();
        ASSERT_TRUE(cameFirst) << "the refused rename did not come about: the save ended with " << resultName(result)
                               << " before a folder took its name";
        EXPECT_EQ(resultName(result), resultName(int(AtomicWriteResult::CommitFailed)));
        EXPECT_EQ(entriesOf(folder.path()), expected) << "left by the save whose rename was refused";
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    EXPECT_EQ(readFile(inFolder("earlier.t388")), QByteArray("an earlier save"));
}

// Whichever temporary file a save uses, any name the folder takes is saved, 255 bytes long
// too (as UTF-8 as well); a file keeps its permission bits while anything else gets those of
// a new file; and nothing is left beside the saved files. Under umask 002 a new file (0664)
// differs from a private temporary one (0600), and 0604 is what no umask makes.
TEST_F(BridgeTest, EitherTemporaryFileSavesAnyNameWithItsModeAndLeavesNothing)
{
    const QString longest = QString(250, QLatin1Char('n')) + ".t388";
    const QString longestUtf8 = QString(125, QChar(0xFC)) + ".t388";
    const QString longestFile = QString(250, QLatin1Char('f')) + ".t388";
    for (const QString &name : {longest, longestUtf8, longestFile})
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
    ASSERT_TRUE(writeFile(inOther("target.t388"), "the link's target"));
    const auto nothing = [](const QString &) { return true; };
    const struct
    {
        const char *name;
        QString file;
        std::function<bool(const QString &)> make;
        mode_t mode;
    } cases[] = {
        {"a new short name", "short.t388", nothing, 0664},
        {"a new 255-byte name", longest, nothing, 0664},
        {"a new 255-byte UTF-8 name", longestUtf8, nothing, 0664},
        {"over a file with a 255-byte name", longestFile,
         [](const QString &at) {
             return writeFile(at, "an earlier save") && ::chmod(QFile::encodeName(at).constData(), 0604) == 0;
         },
         0604},
        {"over a link", "link.t388", [this](const QString &at) { return QFile::link(inOther("target.t388"), at); },
         0664},
    };
    for (const auto &temporary : kTemporaryFiles) {
        SCOPED_TRACE(temporary.name);
        const QString place = inFolder(QString::number(int(temporary.kind)));
        ASSERT_TRUE(QDir().mkdir(place));
        QStringList names;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QString path = place + "/" + c.file;
            ASSERT_TRUE(c.make(path));
            const QByteArray content = "saved as " + QByteArray(c.name);
            const mode_t previous = ::umask(0002);
            const AtomicWriteResult result = atomicwrite_detail::replaceFileAtomically(path, content, temporary.kind);
            ::umask(previous);
            EXPECT_EQ(resultName(int(result)), resultName(int(AtomicWriteResult::Written)));
            EXPECT_EQ(readFile(path).toStdString(), content.toStdString());
            EXPECT_EQ(modeOf(path), QStringLiteral("%1").arg(uint(c.mode), 4, 8, QLatin1Char('0')).toStdString());
            names << c.file;
        }
        names.sort();
        EXPECT_EQ(entriesOf(place), names) << "no temporary file is left behind";
    }
    EXPECT_EQ(readFile(inOther("target.t388")), QByteArray("the link's target"));
    EXPECT_EQ(entriesOf(other.path()), QStringList{"target.t388"});
}

// The temporary file lies beside the path, never in the temporary folder: a save works while
// TMPDIR names a folder that cannot be used, and leaves nothing there.
TEST_F(BridgeTest, ASaveNeedsNoUsableTemporaryFolder)
{
    ASSERT_TRUE(writeFile(inOther("a_file"), "not a folder"));
    const struct
    {
        const char *name;
        QString tmpdir;
    } places[] = {
        {"TMPDIR missing", inOther("missing")},
        {"TMPDIR a file", inOther("a_file")},
    };
    for (const auto &temporary : kTemporaryFiles) {
        SCOPED_TRACE(temporary.name);
        for (const auto &p : places) {
            SCOPED_TRACE(p.name);
            const QString place = inFolder(QStringLiteral("%1 %2").arg(int(temporary.kind)).arg(p.name));
            ASSERT_TRUE(QDir().mkdir(place));
            const QString path = place + "/saved.t388";
            AtomicWriteResult result;
            {
                ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(p.tmpdir));
                result = atomicwrite_detail::replaceFileAtomically(path, "the save", temporary.kind);
            }
            EXPECT_EQ(resultName(int(result)), resultName(int(AtomicWriteResult::Written)));
            EXPECT_EQ(readFile(path).toStdString(), "the save");
            EXPECT_EQ(entriesOf(place), QStringList{"saved.t388"});
        }
    }
    EXPECT_EQ(readFile(inOther("a_file")), QByteArray("not a folder"));
    EXPECT_EQ(entriesOf(other.path()), QStringList{"a_file"});
}

TEST_F(BridgeTest, ClearDropsTheStagedFile)
{
    auto bridge = makeBridge();
    bridge->clear();
    EXPECT_TRUE(recorder.names.isEmpty());

    bridge->setEditTracking(true);
    recorder.reset();
    bridge->clear();
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));

    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    EXPECT_FALSE(bridge->loadBuiltInPreset(99));
    bridge->setEditTracking(true);
    recorder.reset();
    bridge->clear();
    EXPECT_EQ(recorder.names, (QStringList{"errorChanged", "editTrackingChanged", "sourceChanged"}));
    EXPECT_FALSE(bridge->loaded());
    EXPECT_TRUE(bridge->sourcePath().isEmpty());
    EXPECT_TRUE(bridge->sourceName().isEmpty());
    EXPECT_TRUE(bridge->presetName().isEmpty());
    EXPECT_FALSE(bridge->checksumOk());
    EXPECT_TRUE(bridge->deviceSlotImage().isEmpty());
}

TEST_F(BridgeTest, EngineProperty)
{
    StudioEngine engine;
    StudioEngine second;
    QObject stranger;
    auto bridge = makeBridge();

    bridge->setEngine(&stranger);
    EXPECT_EQ(bridge->engine(), nullptr);
    EXPECT_TRUE(recorder.names.isEmpty());

    bridge->setEngine(&engine);
    bridge->setEngine(&engine);
    EXPECT_EQ(bridge->engine(), &engine);
    EXPECT_EQ(recorder.names, (QStringList{"engineChanged", "sourceChanged"}));

    // A new engine replaces the old one's edits.
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    bridge->setEditTracking(true);
    bridge->setEngine(&second);
    recorder.reset();
    engine.editDevicePath("music.key", 4);
    EXPECT_TRUE(recorder.names.isEmpty());
    second.editDevicePath("music.key", 4);
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "persistedEdit"}));

    recorder.reset();
    bridge->setEngine(&stranger);
    EXPECT_EQ(bridge->engine(), nullptr);
    EXPECT_EQ(recorder.names, (QStringList{"engineChanged", "sourceChanged"}));
    EXPECT_FALSE(bridge->editPersistenceEnabled());
}

TEST_F(BridgeTest, PreviewHydratesTheEngine)
{
    auto bridge = makeBridge();
    EXPECT_FALSE(bridge->previewLoadedPreset());
    EXPECT_EQ(bridge->lastError(), QString("Editor belum tersedia untuk offline preview."));
    StudioEngine engine;
    bridge->setEngine(&engine);
    EXPECT_FALSE(bridge->previewLoadedPreset());
    EXPECT_EQ(bridge->lastError(), QString("Belum ada preset .t388 valid untuk dipreview."));
    EXPECT_FALSE(bridge->editTracking());

    // The music high-pass edge is bypassed: only its frequency applies.
    QByteArray file = builtIn(6);
    putWord(file, 498, 0x0400);
    putWord(file, 156, 35);
    putWord(file, 500, 35);
    putWord(file, 490, 0x0305); // music low-pass Bessel 24
    fixPresetChecksum(file);
    ASSERT_TRUE(writeFile(inOther("jazz.t388"), file));
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(inOther("jazz.t388"))));
    engine.musicEqBands()->setHpType("HP Bessel 18");

    recorder.reset();
    ASSERT_TRUE(bridge->previewLoadedPreset()) << bridge->lastError().toStdString();
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));
    EXPECT_TRUE(bridge->editTracking());
    EXPECT_TRUE(bridge->editPersistenceEnabled());
    EXPECT_FALSE(bridge->dirty());

    const QVariantMap state = engine.deviceState();
    EXPECT_TRUE(engine.deviceStateReady());
    EXPECT_EQ(stateValue(state, "system.topMusicVol").toInt(), quint8(file.at(8)));
    EXPECT_EQ(stateValue(state, "music.key").toInt(), 0);
    EXPECT_EQ(stateValue(state, "presetName").toString(), QString());
    EXPECT_EQ(stateValue(state, "system.activeModeName").toString(), QString());
    EXPECT_EQ(stateValue(state, "system.btName").toString(), QString());
    EXPECT_EQ(stateValue(state, "system.bleName").toString(), QString());
    for (const QVariant &name : stateValue(state, "system.deviceModeNames").toList())
        EXPECT_TRUE(name.toString().isEmpty());
    EXPECT_EQ(stateValue(state, "eq.micA.hpType").toString(), QString("HP LR 24"));
    EXPECT_EQ(stateValue(state, "eq.micB.lpType").toString(), QString("LP LR 24"));
    EXPECT_EQ(stateValue(state, "eq.surround.hpType").toString(), QString("HP Bessel 12"));
    EXPECT_EQ(stateValue(state, "eq.sub.lpType").toString(), QString("LP Butter 24"));
    EXPECT_EQ(stateValue(state, "eq.reverb.hpType").toString(), QString("HP Butter 12"));
    EXPECT_EQ(stateValue(state, "eq.music.hpType").toString(), QString("HP Bessel 18"));
    EXPECT_EQ(stateValue(state, "eq.music.lpType").toString(), QString("LP Bessel 24"));
    EXPECT_DOUBLE_EQ(stateValue(state, "eq.music.hpfHz").toDouble(), 35);
    EXPECT_EQ(engine.hpType(), QString("HP Bessel 18"));
    EXPECT_EQ(engine.lpType(), QString("LP Bessel 24"));
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 35);
    EXPECT_EQ(engine.micAEqBands()->hpType(), QString("HP LR 24"));

    // A second preview keeps tracking on and emits nothing of its own.
    recorder.reset();
    ASSERT_TRUE(bridge->previewLoadedPreset());
    EXPECT_TRUE(recorder.names.isEmpty());
}

TEST_F(BridgeTest, EditPersistence)
{
    StudioEngine engine;
    auto bridge = makeBridge();
    bridge->setEngine(&engine);
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    const QByteArray original = builtIn(0);

    // Tracking off: edits are not persisted.
    recorder.reset();
    engine.editDevicePath("music.key", 3);
    EXPECT_TRUE(recorder.names.isEmpty());
    EXPECT_FALSE(bridge->dirty());

    ASSERT_TRUE(bridge->previewLoadedPreset());
    recorder.reset();
    engine.editDevicePath("music.key", 3);
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "persistedEdit"}));
    EXPECT_EQ(recorder.arguments.last(), (QVariantList{"music.key", 2}));
    EXPECT_TRUE(bridge->dirty());
    EXPECT_EQ(bridge->changedByteCount(), 2);
    EXPECT_TRUE(bridge->checksumOk());
    EXPECT_EQ(quint8(bridge->deviceSlotImage().at(17 - 8)), 10);

    // Unchanged bytes and paths without a place in the file: nothing at all.
    recorder.reset();
    engine.editDevicePath("music.key", 3);
    engine.editDevicePath("music.bassDb", 5);
    engine.setBass(4);
    EXPECT_TRUE(recorder.names.isEmpty());

    // A band-model edit reaches the file through the engine.
    engine.musicEqBands()->setBand(0, 100, 3, 1);
    EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "persistedEdit"}));
    EXPECT_EQ(recorder.arguments.last().toList().at(0).toString(), QString("eq.music.bands.0"));
    EXPECT_GE(bridge->changedByteCount(), 3);

    // Rejections keep the working file and report through lastError and the signal.
    const int countBefore = bridge->changedByteCount();
    const QByteArray imageBefore = bridge->deviceSlotImage();
    recorder.reset();
    engine.editDevicePath("eq.music.crossover.hpType", "Bypass");
    EXPECT_EQ(recorder.names, (QStringList{"errorChanged", "persistenceRejected"}));
    EXPECT_EQ(recorder.arguments.last(),
              (QVariantList{"eq.music.crossover.hpType", "Unknown verified crossover filter label: Bypass"}));
    EXPECT_EQ(bridge->lastError(),
              QString("eq.music.crossover.hpType: Unknown verified crossover filter label: Bypass"));
    EXPECT_EQ(bridge->changedByteCount(), countBefore);
    EXPECT_EQ(bridge->deviceSlotImage(), imageBefore);

    engine.editDevicePath("eq.micA.bands.10", QVariantMap{{"frequency", 100}});
    EXPECT_EQ(bridge->lastError(), QString("eq.micA.bands.10: EQ band index out of range for micA: 10"));

    // The next accepted edit clears the error.
    recorder.reset();
    engine.editDevicePath("outputs.main.lVolDb", -6);
    EXPECT_EQ(recorder.names, (QStringList{"errorChanged", "sourceChanged", "persistedEdit"}));
    EXPECT_TRUE(bridge->lastError().isEmpty());

    // Saving makes the edited bytes the new baseline.
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("edited.t388"))));
    EXPECT_FALSE(bridge->dirty());
    const QByteArray saved = readFile(inOther("edited.t388"));
    EXPECT_TRUE(isValidPresetFile(saved));
    EXPECT_EQ(quint8(saved.at(17)), 10);
    EXPECT_EQ(quint8(saved.at(36)), 63);
    EXPECT_EQ(word(saved, 436), 100);
    // Only the edited fields and the checksum differ from the file that was loaded.
    for (int i = 0; i < 1144; ++i) {
        if (saved.at(i) != original.at(i)) {
            EXPECT_TRUE(i == 17 || i == 36 || (i >= 434 && i <= 441) || i == 1141) << i;
        }
    }

    // Switching tracking off stops persistence.
    bridge->setEditTracking(false);
    recorder.reset();
    engine.editDevicePath("music.key", 1);
    EXPECT_TRUE(recorder.names.isEmpty());
    EXPECT_FALSE(bridge->dirty());
}
