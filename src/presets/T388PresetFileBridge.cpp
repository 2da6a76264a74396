/*
 * Connects the UI to preset files: a library of catalogue presets (a valid cached copy preferred
 * over the bundled resource) plus a user folder, and a working file compared against a baseline.
 * Loading checks size, byte sum and slot conversion, and switches edit tracking off until
 * previewLoadedPreset has shown the file in the engine. From then on each stateEdited signal is
 * serialized into the working file, or queued while persistence is held. The catalogue sync
 * fetches a listing, then downloads stale files one at a time into the cache. The upload builders
 * turn files into numbered slot images.
 */
#include "presets/T388PresetFileBridge.h"

#include "BuildConfig.h"
#include "link/AtomicWrite.h"
#include "presets/GuardedRequest.h"
#include "link/DeviceMap.h"
#include "presets/CatalogueSync.h"
#include "presets/PresetCodec.h"
#include "presets/PresetEditSerializer.h"
#include "presets/PresetFileReader.h"
#include "state/StudioEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

// Settings key for the user folder. The constructor reads it, and setPresetFolder writes the
// cleaned absolute path.
const QString kFolderSetting = QStringLiteral("pcPresetLibrary/folder");
const QString kExtension = QStringLiteral(".t388");
// Slots are numbered 1 to 10, and both upload builders refuse longer lists.
constexpr int kMaxUploadEntries = 10;

struct BuiltInRow
{
    const char *displayName;
    const char *description;
    const char *fileName;
};

// Row order fixes the built-in indices 0 to 9. fileName names both the bundled resource and the
// cache file that may replace it.
const BuiltInRow kBuiltInRows[] = {
    {"ALL GENRE", "Universal karaoke flagship", "01_ALL_GENRE.t388"},
    {"BROADCAST", "Podcast, radio and MC", "02_BROADCAST.t388"},
    {"DANGDUT SUPREME", "Dangdut pitch-lock and cengkok", "03_DANGDUT_SUPREME.t388"},
    {"ROCK", "Forward vocal and punch", "04_ROCK.t388"},
    {"POP KENANGAN", "Smooth nostalgic pop vocal", "05_POP_KENANGAN.t388"},
    {"QORI / SHOLAWAT", "Long-phrase spiritual vocal support", "06_QORI_SHOLAWAT.t388"},
    {"JAZZ", "Natural dynamic vocal support", "07_JAZZ.t388"},
    {"BLUES", "Warm controlled vocal", "08_BLUES.t388"},
    {"ACOUSTIC", "Intimate vocal and music", "09_ACOUSTIC.t388"},
    {"REGGAE", "Relaxed rhythmic vocal support", "10_REGGAE.t388"},
};

// A catalogue cache file is only ever a regular file directly in the cache folder: a
// symbolic link placed there would lead the sync to read a file from elsewhere.
PresetFileRead readCacheFile(const QString &path)
{
    // isSymLink is tested first because isFile follows a link and would report on its target.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return PresetFileRead();
    return readPresetFile(path);
}

QString resourcePath(const BuiltInRow &row)
{
    return QStringLiteral(":/presets/") + QLatin1String(row.fileName);
}

// "*.t388" files of a folder (the pattern matches any letter case), readable, no symbolic
// links, sorted by name ignoring case.
QFileInfoList presetFilesIn(const QString &folder)
{
    // A missing or unreadable folder yields an empty list.
    return QDir(folder).entryInfoList({QStringLiteral("*.t388")}, QDir::Files | QDir::Readable | QDir::NoSymLinks,
                                      QDir::Name | QDir::IgnoreCase);
}

// An upload-list element is a URL (its local file, decoded by the URL once) or a plain
// path, which is used as it stands so a file literally named "a%41.t388" stays itself.
QString uploadElementPath(const QVariant &element)
{
    // A QUrl that is not a local file comes back as its decoded text, which the callers' isFile
    // tests then refuse.
    if (element.userType() == QMetaType::QUrl)
        return T388PresetFileBridge::localPresetPath(element.toUrl(), false);
    const QString text = element.toString();
    // Only text starting with "file:" is parsed as a URL. If no local file comes out of it, the
    // text is used as it stands.
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return text;
}

bool hasPresetExtension(const QString &path)
{
    // The comparison ignores case, so "A.T388" counts.
    return path.endsWith(kExtension, Qt::CaseInsensitive);
}

// ---- catalogue sync helpers

const QString kGitShaKey = QStringLiteral("officialPresetLibrary/gitSha/%1");
// %1 is the catalogue file name. The git SHA stored under kGitShaKey decides whether a cached file
// is current. The SHA-256 is recorded beside it after each download and removed together with the
// file.
const QString kSha256Key = QStringLiteral("officialPresetLibrary/sha256/%1");
// Holds the names from the previous listing, which are compared with the next listing to find
// cache files to delete.
const QString kRemoteNamesKey = QStringLiteral("officialPresetLibrary/remoteNames");
const QString kOfflineStatus = QStringLiteral("Offline · using bundled/cached Velquart presets");
const QString kFallbackStatus = QStringLiteral("Using bundled/cached Velquart presets");
const QString kInvalidListingText = QStringLiteral("Official preset catalog response is invalid.");
const QString kListingRedirectedText =
    QStringLiteral("Official preset catalog was redirected to an untrusted address.");
const QString kStoppedRespondingText = QStringLiteral("Official preset catalog stopped responding.");
const char kSyncUserAgent[] = "Velquart-T388/0.6 official-preset-sync";

// A listing of a few hundred files is far below this; a preset file is exactly 1144 bytes.
constexpr qint64 kListingBodyCap = 4 * 1024 * 1024;

// An empty host override falls back to the build configuration, and a timeout of 0 means the
// default.
QString g_releaseApiHostOverride;
QString g_rawContentHostOverride;
int g_transferTimeoutOverride = 0;

// Listing replies must be https on the release API host. File downloads are judged by
// isTrustedDownloadUrl against the raw content host.
bool isTrustedCatalogueUrl(const QUrl &url, bool listing)
{
    return listing ? isHttpsOnHost(url, T388PresetFileBridge::releaseApiHost())
                   : isTrustedDownloadUrl(url.toString(QUrl::FullyEncoded), T388PresetFileBridge::rawContentHost());
}

struct ReplyOutcome
{
    // Only Ok carries a body; for every other kind it is cleared.
    enum Kind { Ok, Failed, TimedOut, Refused, TooLarge };
    Kind kind = Ok;
    QByteArray body;
    QString errorText;
};

// Reads and releases a finished catalogue reply. A reply counts only when its final
// address is still one the request was allowed to reach.
ReplyOutcome takeReply(QNetworkReply *reply, bool listing)
{
    ReplyOutcome outcome;
    // The body is read before any verdict and is dropped below unless the outcome stays Ok.
    if (reply->isOpen())
        outcome.body = reply->readAll();
    // The marks are tested before reply->error(), since a request stopped for its size or a
    // redirect also ends with an error and would otherwise read as a plain failure or time-out.
    if (t388net::bodyWasTooLarge(reply)) {
        outcome.kind = ReplyOutcome::TooLarge;
    } else if (t388net::redirectLeftHttps(reply)) {
        // Leaving https is a network failure, not an untrusted address.
        outcome.kind = ReplyOutcome::Failed;
        outcome.errorText = t388net::insecureRedirectText();
    } else if (t388net::redirectWasRefused(reply)) {
        outcome.kind = ReplyOutcome::Refused;
    } else if (reply->error() == QNetworkReply::OperationCanceledError
               || reply->error() == QNetworkReply::TimeoutError) {
        // Only the time-out cancels a request without one of the marks above.
        outcome.kind = ReplyOutcome::TimedOut;
        outcome.errorText = kStoppedRespondingText;
    } else if (reply->error() != QNetworkReply::NoError) {
        outcome.kind = ReplyOutcome::Failed;
        outcome.errorText = reply->errorString();
    } else if (!isTrustedCatalogueUrl(reply->url(), listing)) {
        outcome.kind = ReplyOutcome::Refused;
    }
    if (outcome.kind != ReplyOutcome::Ok)
        outcome.body.clear();
    // The reply is released later rather than deleted, as this runs from its finished signal;
    // callers must not touch it afterwards.
    reply->deleteLater();
    return outcome;
}

} // namespace

T388PresetFileBridge::T388PresetFileBridge(QObject *parent)
    : QObject(parent)
    , m_officialSyncStatus(QStringLiteral("Bundled Velquart presets ready"))
{
    // Built-ins are built first. A stored folder is used only if it still exists; otherwise the
    // combined list holds the built-ins alone.
    rebuildBuiltInPresets();
    const QString folder = QSettings().value(kFolderSetting).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        m_presetFolder = QDir::cleanPath(folder);
        scanPresetFolder();
    } else {
        rebuildCombinedPresets();
    }
}

// ---- properties -----------------------------------------------------------------------

QObject *T388PresetFileBridge::engine() const
{
    return m_engine.data();
}

void T388PresetFileBridge::setEngine(QObject *value)
{
    StudioEngine *engine = nullptr;
    // Only an object whose class is exactly StudioEngine is accepted. Any other object, a subclass
    // included, is treated as null.
    if (value && value->metaObject() == &StudioEngine::staticMetaObject)
        engine = static_cast<StudioEngine *>(value);
    // Setting the same engine again changes nothing and keeps its queued edits.
    if (engine == m_engine.data())
        return;
    if (m_stateEditConnection)
        disconnect(m_stateEditConnection);
    // Edits waiting for a link attempt to end were another engine's.
    m_heldEdits.clear();
    m_engine = engine;
    if (engine) {
        // With a direct connection, each edit is written into the working file while the engine is
        // still emitting its signal.
        m_stateEditConnection = connect(engine, &StudioEngine::stateEdited, this,
                                        &T388PresetFileBridge::persistStateEdit, Qt::DirectConnection);
    }
    emit engineChanged();
    // sourceChanged also reports that editPersistenceEnabled may have changed along with the
    // engine.
    emit sourceChanged();
}

void T388PresetFileBridge::setEditTracking(bool value)
{
    if (value == m_editTracking)
        return;
    m_editTracking = value;
    // Turning tracking off drops the queued edits, so a later release of a hold replays nothing.
    if (!value)
        m_heldEdits.clear();
    emit editTrackingChanged();
    emit sourceChanged();
}

bool T388PresetFileBridge::loaded() const
{
    // True exactly when a 1144-byte file is held; clear() empties it.
    return m_workingFile.size() == kPresetFileSize;
}

bool T388PresetFileBridge::dirty() const
{
    return loaded() && m_workingFile != m_baselineFile;
}

bool T388PresetFileBridge::editPersistenceEnabled() const
{
    // Requires a loaded file, an engine, tracking on and no hold.
    return loaded() && m_engine && m_editTracking && !m_persistenceHeld;
}

void T388PresetFileBridge::holdEditPersistence()
{
    if (m_persistenceHeld)
        return;
    // sourceChanged is emitted only when the enabled state really flips.
    const bool wasEnabled = editPersistenceEnabled();
    m_persistenceHeld = true;
    if (wasEnabled)
        emit sourceChanged();
}

void T388PresetFileBridge::releaseEditPersistence()
{
    if (!m_persistenceHeld)
        return;
    m_persistenceHeld = false;
    // The queue is swapped out before the replay, so an edit queued by a new hold during the
    // replay lands in a fresh list rather than the one being walked. Edits replay in arrival
    // order, after listeners have learned that persistence is back.
    const QList<QPair<QString, QVariant>> edits = std::exchange(m_heldEdits, {});
    if (editPersistenceEnabled())
        emit sourceChanged();
    for (const auto &edit : edits)
        persistStateEdit(edit.first, edit.second);
}

int T388PresetFileBridge::changedByteCount() const
{
    // Returns 0 unless both files are full size, so nothing is counted before a load.
    if (m_workingFile.size() != kPresetFileSize || m_baselineFile.size() != kPresetFileSize)
        return 0;
    int count = 0;
    for (int i = 0; i < kPresetFileSize; ++i) {
        if (m_workingFile.at(i) != m_baselineFile.at(i))
            ++count;
    }
    return count;
}

void T388PresetFileBridge::setLastError(const QString &text)
{
    // errorChanged fires only on a real change, so clearing an already empty error is silent.
    if (text == m_lastError)
        return;
    m_lastError = text;
    emit errorChanged();
}

// ---- library ----------------------------------------------------------------------------

QString T388PresetFileBridge::officialCacheDir()
{
    // Falls back to a hidden folder in the home directory when no writable app data location
    // exists. The folder is created on every call, and the path is returned even if creation
    // fails.
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.velquart-t388");
    const QString cache = QDir::cleanPath(QDir(base).filePath(QStringLiteral("official-presets")));
    QDir().mkpath(cache);
    return cache;
}

QString T388PresetFileBridge::localPresetPath(const QUrl &url, bool appendExtension)
{
    // A local file URL is decoded by the URL itself; decoding its path again would turn a
    // file literally named "a%41.t388" into "aA.t388".
    QString path =
        url.isLocalFile() ? url.toLocalFile() : QUrl::fromPercentEncoding(url.toString(QUrl::FullyEncoded).toUtf8());
    // The suffix test ignores case, so "x.T388" is kept as it is and "x" becomes "x.t388".
    if (appendExtension && !hasPresetExtension(path))
        path += kExtension;
    return path;
}

QString T388PresetFileBridge::presetSavePath(const QUrl &url)
{
    // Empty when namesAFile refuses the path; saveFile then writes nothing.
    if (!namesAFile(localPresetPath(url, false)))
        return QString();
    return localPresetPath(url, true);
}

QVariantMap T388PresetFileBridge::makeLibraryEntry(const QByteArray &bytes, const QString &displayName,
                                                   const QString &fileName, const QString &path, const QString &source,
                                                   int index)
{
    // isValidPresetFile tests size and byte sum together, so checksumOk is false for a file of the
    // wrong size. The preset name is read only from a valid file.
    const bool sizeOk = hasPresetFileSize(bytes);
    const bool valid = isValidPresetFile(bytes);
    const QString name = valid ? readPresetName(bytes) : QString();
    QVariantMap entry;
    entry.insert(QStringLiteral("index"), index);
    // The display name is the given name, else the preset's own name, else the file name.
    entry.insert(QStringLiteral("displayName"), !displayName.isEmpty() ? displayName
                                                : !name.isEmpty()      ? name
                                                                       : fileName);
    entry.insert(QStringLiteral("presetName"), name);
    entry.insert(QStringLiteral("fileName"), fileName);
    entry.insert(QStringLiteral("path"), path);
    entry.insert(QStringLiteral("source"), source);
    entry.insert(QStringLiteral("size"), qint64(bytes.size()));
    entry.insert(QStringLiteral("sizeOk"), sizeOk);
    entry.insert(QStringLiteral("checksumOk"), valid);
    entry.insert(QStringLiteral("valid"), sizeOk && valid);
    return entry;
}

void T388PresetFileBridge::rebuildBuiltInPresets()
{
    const QString cache = officialCacheDir();
    const QFileInfoList cached = presetFilesIn(cache);
    QStringList names;
    QVariantList list;
    int n = 0;
    for (const BuiltInRow &row : kBuiltInRows) {
        const QString fileName = QString::fromLatin1(row.fileName);
        const QString lower = fileName.toLower();
        // The lower-case names of the built-ins let the second loop skip their cache copies in any
        // letter case.
        names.append(lower);

        // The catalogue may list a built-in under another letter case; on a case-sensitive
        // file system the copy is found by its lower-case name (the exact name first).
        QStringList candidates{QDir(cache).filePath(fileName)};
        for (const QFileInfo &info : cached) {
            if (info.fileName() != fileName && info.fileName().toLower() == lower)
                candidates.append(info.filePath());
        }
        QByteArray bytes;
        QString path;
        QString source;
        // The exact name is tried first, then each case variant, and the first copy that reads as
        // a valid preset wins. Otherwise the bundled resource is listed, even when invalid, and
        // its entry flags say so.
        for (const QString &candidate : candidates) {
            const PresetFileRead read = readCacheFile(candidate);
            if (read.status == PresetFileRead::Ok && isValidPresetFile(read.bytes)) {
                bytes = read.bytes;
                path = candidate;
                source = QStringLiteral("official-cache");
                break;
            }
        }
        if (source.isEmpty()) {
            path = resourcePath(row);
            source = QStringLiteral("official-bundled");
            bytes = readPresetFile(path).bytes;
        }
        QVariantMap entry = makeLibraryEntry(bytes, QString::fromLatin1(row.displayName), fileName, path, source, n++);
        entry.insert(QStringLiteral("description"), QString::fromLatin1(row.description));
        entry.insert(QStringLiteral("originLabel"), QStringLiteral("VELQUART"));
        list.append(entry);
    }

    // The remaining cache files become extra entries, and only when valid. presetFilesIn already
    // excludes symbolic links, so plain readPresetFile is enough here. Their indices continue
    // after the built-ins.
    for (const QFileInfo &info : cached) {
        if (names.contains(info.fileName().toLower()))
            continue;
        const PresetFileRead read = readPresetFile(info.filePath());
        if (read.status != PresetFileRead::Ok || !isValidPresetFile(read.bytes))
            continue;
        QVariantMap entry = makeLibraryEntry(read.bytes, QString(), info.fileName(), info.absoluteFilePath(),
                                             QStringLiteral("official-cache"), n++);
        entry.insert(QStringLiteral("description"), QStringLiteral("Official Velquart preset"));
        entry.insert(QStringLiteral("originLabel"), QStringLiteral("VELQUART"));
        list.append(entry);
    }
    m_builtInPresets = list;
}

void T388PresetFileBridge::scanPresetFolder()
{
    QVariantList list;
    if (!m_presetFolder.isEmpty() && QFileInfo(m_presetFolder).isDir()) {
        const QFileInfoList files = presetFilesIn(m_presetFolder);
        // Invalid files stay in the list with their flags so the user sees why. k is the index
        // that loadFolderPreset receives.
        for (int k = 0; k < files.size(); ++k) {
            const QFileInfo &info = files.at(k);
            const PresetFileRead read = readPresetFile(info.filePath());
            QVariantMap entry = makeLibraryEntry(read.bytes, QString(), info.fileName(), info.absoluteFilePath(),
                                                 QStringLiteral("folder"), k);
            // A too-large file has no bytes, so its real size replaces the 0 that makeLibraryEntry
            // recorded.
            if (read.status == PresetFileRead::TooLarge)
                entry.insert(QStringLiteral("size"), read.size);
            entry.insert(QStringLiteral("description"), QStringLiteral("User local preset"));
            entry.insert(QStringLiteral("originLabel"), QStringLiteral("LOCAL"));
            list.append(entry);
        }
    }
    m_folderPresets = list;
    rebuildCombinedPresets();
    emit libraryChanged();
}

void T388PresetFileBridge::rebuildCombinedPresets()
{
    // Built-ins come first. Each entry's index field is its position in its own list, not in this
    // combined one.
    m_combinedPresets = m_builtInPresets + m_folderPresets;
}

bool T388PresetFileBridge::setPresetFolder(const QUrl &url)
{
    setLastError(QString());
    QString path = localPresetPath(url, false);
    if (path.isEmpty()) {
        setLastError(QStringLiteral("Folder preset tidak valid."));
        return false;
    }
    const QFileInfo info(path);
    // A file URL selects the folder that contains it.
    if (info.isFile())
        path = info.absolutePath();
    path = QDir::cleanPath(path);
    if (!QFileInfo(path).isDir()) {
        setLastError(QStringLiteral("Folder preset tidak ditemukan: %1").arg(path));
        return false;
    }
    // Stored absolute and cleaned, so that saveFile can compare folders as strings.
    m_presetFolder = QDir::cleanPath(QDir(path).absolutePath());
    QSettings().setValue(kFolderSetting, m_presetFolder);
    scanPresetFolder();
    return true;
}

void T388PresetFileBridge::refreshPresetFolder()
{
    scanPresetFolder();
}

// ---- working file -------------------------------------------------------------------------

void T388PresetFileBridge::refreshDerivedFields()
{
    m_presetName = readPresetName(m_workingFile);
    // m_checksumOk covers both size and byte sum.
    m_checksumOk = isValidPresetFile(m_workingFile);
}

bool T388PresetFileBridge::loadPresetBytes(const QByteArray &bytes, const QString &sourcePath,
                                           const QString &sourceName)
{
    setLastError(QString());
    // The checks run in order: size, byte sum, then slot conversion. The converted image serves
    // only as a test and is discarded.
    if (bytes.size() != kPresetFileSize) {
        setLastError(QStringLiteral("File .t388 harus tepat 0x0478 (1144) byte; file ini %1 byte.").arg(bytes.size()));
        return false;
    }
    if (presetByteSum(bytes) != 0) {
        setLastError(QStringLiteral("Checksum .t388 tidak valid; import dibatalkan untuk menjaga byte/device safety."));
        return false;
    }
    QString error;
    if (presetToSlotImage(bytes, &error).size() != kPresetSlotImageSize) {
        setLastError(error.isEmpty() ? QStringLiteral("Gagal membentuk native 0x0290 slot image.") : error);
        return false;
    }
    const bool wasTracking = m_editTracking;
    // A newly loaded file is not what the editor shows until previewLoadedPreset runs, so tracking
    // stops and queued edits are dropped. editTrackingChanged is emitted only if tracking was on.
    m_editTracking = false;
    m_heldEdits.clear();
    m_workingFile = bytes;
    // The baseline equals the working file, so dirty() starts false.
    m_baselineFile = bytes;
    m_sourcePath = sourcePath;
    m_sourceName = sourceName;
    refreshDerivedFields();
    if (wasTracking)
        emit editTrackingChanged();
    emit sourceChanged();
    emit loadedFile(m_sourcePath, m_presetName);
    return true;
}

bool T388PresetFileBridge::loadFile(const QUrl &url)
{
    setLastError(QString());
    const QString path = localPresetPath(url, false);
    const PresetFileRead read = readPresetFile(path);
    // A wrong-size file of up to 64 KiB still reads as Ok and is then refused by loadPresetBytes
    // with the same message as TooLarge.
    if (read.status == PresetFileRead::CannotOpen) {
        setLastError(QStringLiteral("Tidak dapat membuka preset: %1").arg(path));
        return false;
    }
    if (read.status == PresetFileRead::TooLarge) {
        setLastError(QStringLiteral("File .t388 harus tepat 0x0478 (1144) byte; file ini %1 byte.").arg(read.size));
        return false;
    }
    return loadPresetBytes(read.bytes, path, QFileInfo(path).fileName());
}

bool T388PresetFileBridge::loadBuiltInPreset(int index)
{
    setLastError(QString());
    if (index < 0 || index >= m_builtInPresets.size()) {
        setLastError(QStringLiteral("Official preset index tidak valid."));
        return false;
    }
    const QVariantMap entry = m_builtInPresets.at(index).toMap();
    const QString path = entry.value(QStringLiteral("path")).toString();
    const QString fileName = entry.value(QStringLiteral("fileName")).toString();
    const PresetFileRead read = readPresetFile(path);
    if (read.status == PresetFileRead::CannotOpen) {
        setLastError(QStringLiteral("Official preset tidak ditemukan: %1").arg(fileName));
        return false;
    }
    if (read.status == PresetFileRead::TooLarge) {
        setLastError(QStringLiteral("File .t388 harus tepat 0x0478 (1144) byte; file ini %1 byte.").arg(read.size));
        return false;
    }
    const QString source = path.startsWith(QLatin1String(":/")) ? QStringLiteral("official://%1").arg(fileName) : path;
    return loadPresetBytes(read.bytes, source, fileName);
}

bool T388PresetFileBridge::loadFolderPreset(int index)
{
    setLastError(QString());
    if (index < 0 || index >= m_folderPresets.size()) {
        setLastError(QStringLiteral("Preset folder index tidak valid."));
        return false;
    }
    const QVariantMap entry = m_folderPresets.at(index).toMap();
    // Validity comes from the last scan. loadFile checks the file again, since it may have changed
    // in the meantime.
    if (!entry.value(QStringLiteral("valid")).toBool()) {
        setLastError(QStringLiteral("Preset %1 tidak valid dan tidak akan diload.")
                         .arg(entry.value(QStringLiteral("fileName")).toString()));
        return false;
    }
    return loadFile(QUrl::fromLocalFile(entry.value(QStringLiteral("path")).toString()));
}

void T388PresetFileBridge::clear()
{
    const bool wasTracking = m_editTracking;
    m_editTracking = false;
    m_heldEdits.clear();
    // With nothing loaded, only the tracking change, if any, is reported.
    if (m_workingFile.isEmpty() && m_sourcePath.isEmpty() && m_presetName.isEmpty()) {
        if (wasTracking) {
            emit editTrackingChanged();
            emit sourceChanged();
        }
        return;
    }
    m_workingFile.clear();
    m_baselineFile.clear();
    m_sourcePath.clear();
    m_sourceName.clear();
    m_presetName.clear();
    m_checksumOk = false;
    setLastError(QString());
    if (wasTracking)
        emit editTrackingChanged();
    emit sourceChanged();
}

bool T388PresetFileBridge::saveFile(const QUrl &url)
{
    setLastError(QString());
    // isValidPresetFile also covers the size, so an empty working file is refused here.
    if (!isValidPresetFile(m_workingFile)) {
        setLastError(QStringLiteral("Belum ada working .t388 valid untuk diekspor."));
        return false;
    }
    // A location that names no file (empty, a folder) or a hidden one (the suffix alone, any
    // name starting with ".") is refused: it would become a hidden file nobody sees listed.
    const QString named = presetSavePath(url);
    // When presetSavePath refuses the location, this path only feeds the error text and no write
    // is attempted.
    const QString path = named.isEmpty() ? localPresetPath(url, true) : named;
    // A symbolic link at the path is replaced, not written through: the replace question
    // names this path, so the file a link points at (or, dangling, would create in another
    // folder) must stay as it is.
    const AtomicWriteResult written =
        named.isEmpty() ? AtomicWriteResult::OpenFailed : replaceFileAtomically(path, m_workingFile);
    if (written == AtomicWriteResult::OpenFailed) {
        setLastError(QStringLiteral("Tidak dapat membuat file preset: %1").arg(path));
        return false;
    }
    if (written == AtomicWriteResult::CommitFailed) {
        setLastError(QStringLiteral("Gagal menyimpan preset secara atomik: %1").arg(path));
        return false;
    }
    // The saved bytes become the baseline, so dirty() turns false and the source becomes the saved
    // path.
    m_baselineFile = m_workingFile;
    m_sourcePath = path;
    m_sourceName = QFileInfo(path).fileName();
    refreshDerivedFields();
    emit sourceChanged();
    emit savedFile(path);
    // The library is rescanned only when the file landed in the chosen folder.
    if (!m_presetFolder.isEmpty()
        && QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(m_presetFolder)) {
        scanPresetFolder();
    }
    return true;
}

QByteArray T388PresetFileBridge::deviceSlotImage() const
{
    // Empty unless the working file passes both the size and byte-sum checks.
    if (!isValidPresetFile(m_workingFile))
        return QByteArray();
    return presetToSlotImage(m_workingFile);
}

bool T388PresetFileBridge::previewLoadedPreset()
{
    setLastError(QString());
    if (!m_engine) {
        setLastError(QStringLiteral("Editor belum tersedia untuk offline preview."));
        return false;
    }
    if (!isValidPresetFile(m_workingFile)) {
        setLastError(QStringLiteral("Belum ada preset .t388 valid untuk dipreview."));
        return false;
    }
    QString error;
    const QByteArray image = presetToSlotImage(m_workingFile, &error);
    if (image.size() != kPresetSlotImageSize) {
        setLastError(error.isEmpty() ? QStringLiteral("Gagal membentuk image offline preview 0x0290.") : error);
        return false;
    }
    // The mode names and Bluetooth names after the slot image stay empty.
    QByteArray memory(kActiveMemorySize, '\0');
    // The slot image fills the start of a zero-filled buffer of kActiveMemorySize bytes.
    memory.replace(0, image.size(), image);
    // The editor shows the working file again: edits waiting for a link attempt are no
    // longer what it shows.
    m_heldEdits.clear();
    m_engine->hydrateFromDeviceMemory(memory);
    // Crossover settings are pushed per section after hydration. Sections whose name ends in "Alt"
    // are skipped, and the engine pointer is tested on each pass.
    for (const PresetSectionRecord &record : presetSectionRecords(m_workingFile)) {
        if (record.name.endsWith(QLatin1String("Alt")) || !m_engine)
            continue;
        m_engine->applyPresetCrossover(record.name, record.hpHz, record.lpHz, crossoverTypeLabel(record.hpType, true),
                                       crossoverTypeLabel(record.lpType, false));
    }
    // Tracking is switched on only after the engine shows the file, so when it was off, nothing
    // the engine emitted during hydration was written back.
    if (!m_editTracking) {
        m_editTracking = true;
        emit editTrackingChanged();
        emit sourceChanged();
    }
    return true;
}

void T388PresetFileBridge::persistStateEdit(const QString &path, const QVariant &value)
{
    // Edits are dropped while tracking is off or no file is loaded. During a hold they are queued
    // for releaseEditPersistence.
    if (!m_editTracking || m_workingFile.size() != kPresetFileSize)
        return;
    if (m_persistenceHeld) {
        m_heldEdits.append(qMakePair(path, value));
        return;
    }
    const PresetEditResult result = serializeStateEdit(m_workingFile, path, value);
    // Paths the serializer does not know are ignored without an error.
    if (!result.handled)
        return;
    if (!result.ok) {
        const QString reason =
            result.error.isEmpty() ? QStringLiteral("Edit tidak lolos whitelist serializer.") : result.error;
        setLastError(QStringLiteral("%1: %2").arg(path, reason));
        emit persistenceRejected(path, reason);
        return;
    }
    // An edit that changes no byte emits nothing.
    if (result.bytes == m_workingFile)
        return;
    // The working file is only replaced by a copy that passes size and byte sum.
    if (!isValidPresetFile(result.bytes)) {
        const QString reason = QStringLiteral("Serializer menghasilkan checksum tidak valid; perubahan ditolak.");
        setLastError(reason);
        emit persistenceRejected(path, reason);
        return;
    }
    m_workingFile = result.bytes;
    refreshDerivedFields();
    setLastError(QString());
    emit sourceChanged();
    // The count includes the checksum byte when it was rewritten.
    emit persistedEdit(path, result.changedOffsets.size());
}

// ---- catalogue sync -----------------------------------------------------------------------

void T388PresetFileBridge::setOfficialSyncState(bool busy, const QString &status, const QString &error)
{
    // officialSyncChanged fires only when one of the three values changes.
    if (busy == m_officialSyncBusy && status == m_officialSyncStatus && error == m_officialSyncError)
        return;
    m_officialSyncBusy = busy;
    m_officialSyncStatus = status;
    m_officialSyncError = error;
    emit officialSyncChanged();
}

void T388PresetFileBridge::setHostOverride(const QString &releaseApiHost, const QString &rawContentHost)
{
    // Both hosts are trimmed, and an empty or blank text restores the build-configured host.
    g_releaseApiHostOverride = releaseApiHost.trimmed();
    g_rawContentHostOverride = rawContentHost.trimmed();
}

void T388PresetFileBridge::setTransferTimeoutOverride(int milliseconds)
{
    // Negative values become 0, which selects the default timeout.
    g_transferTimeoutOverride = std::max(0, milliseconds);
}

QString T388PresetFileBridge::releaseApiHost()
{
    return g_releaseApiHostOverride.isEmpty() ? QString::fromUtf8(t388build::releaseApiHost).trimmed()
                                              : g_releaseApiHostOverride;
}

QString T388PresetFileBridge::rawContentHost()
{
    return g_rawContentHostOverride.isEmpty() ? QString::fromUtf8(t388build::rawContentHost).trimmed()
                                              : g_rawContentHostOverride;
}

QNetworkReply *T388PresetFileBridge::startCatalogueRequest(const QUrl &url, CatalogueReply kind)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kSyncUserAgent);
    // Listing requests ask for the JSON API format, while file downloads send only the user agent.
    if (kind == CatalogueReply::Listing) {
        request.setRawHeader("Accept", "application/vnd.github+json");
        request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    }
    // No request leaves the catalogue's hosts, even through a redirect.
    const bool listing = kind == CatalogueReply::Listing;
    // The body cap is 4 MiB for the listing and exactly 1144 bytes for a file, so a longer file
    // comes back as TooLarge.
    return t388net::startGuardedGet(
        m_networkManager, request, [listing](const QUrl &target) { return isTrustedCatalogueUrl(target, listing); },
        listing ? kListingBodyCap : qint64(kPresetFileSize),
        g_transferTimeoutOverride > 0 ? g_transferTimeoutOverride : t388net::kTransferTimeoutMs);
}

void T388PresetFileBridge::syncOfficialPresets()
{
    // A second call during a sync is ignored.
    if (m_officialSyncBusy)
        return;
    // The network manager is created on first use and owned by this object.
    if (!m_networkManager)
        m_networkManager = new QNetworkAccessManager(this);
    m_officialUpdateCount = 0;
    m_downloadTotal = 0;
    m_downloadQueue.clear();
    // Starting also clears the previous sync error.
    setOfficialSyncState(true, QStringLiteral("Checking Velquart preset updates…"), QString());

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(releaseApiHost());
    url.setPath(QStringLiteral("/repos/halvoret/t388/contents/resources/presets"));
    url.setQuery(QStringLiteral("ref=main"));
    QNetworkReply *reply = startCatalogueRequest(url, CatalogueReply::Listing);
    // takeReply releases the reply, so nothing may use it after onOfficialIndexReply returns.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onOfficialIndexReply(reply); });
}

void T388PresetFileBridge::onOfficialIndexReply(QNetworkReply *reply)
{
    const ReplyOutcome outcome = takeReply(reply, true);
    switch (outcome.kind) {
    case ReplyOutcome::Failed:
    case ReplyOutcome::TimedOut:
        // A network failure or time-out keeps the bundled and cached presets and reports offline.
        setOfficialSyncState(false, kOfflineStatus, outcome.errorText);
        return;
    case ReplyOutcome::Refused:
        setOfficialSyncState(false, kFallbackStatus, kListingRedirectedText);
        return;
    case ReplyOutcome::TooLarge:
        setOfficialSyncState(false, kFallbackStatus, kInvalidListingText);
        return;
    case ReplyOutcome::Ok:
        break;
    }

    // The listing is parsed against the raw content host. A listing that is not an array or has no
    // files ends the sync without touching the cache.
    const CatalogueListing listing = parseCatalogueListing(outcome.body, rawContentHost());
    if (!listing.isArray) {
        setOfficialSyncState(false, kFallbackStatus, kInvalidListingText);
        return;
    }
    if (listing.files.isEmpty()) {
        setOfficialSyncState(false, kFallbackStatus,
                             QStringLiteral("No valid .t388 files were found in the official GitHub catalog."));
        return;
    }

    const QString cache = officialCacheDir();
    QSettings settings;
    QStringList names;
    QVariantList queue;
    for (const CatalogueFile &file : listing.files) {
        names.append(file.name);
        const PresetFileRead cached = readCacheFile(catalogueCachePath(cache, file.name));
        // A file counts as current when its cache copy is a valid preset and the git SHA stored
        // for its name equals the listing's. Anything else is queued for download.
        const bool current = cached.status == PresetFileRead::Ok && isValidPresetFile(cached.bytes)
                             && settings.value(kGitShaKey.arg(file.name)).toString() == file.gitSha;
        if (!current) {
            queue.append(QVariantMap{{QStringLiteral("name"), file.name},
                                     {QStringLiteral("gitSha"), file.gitSha},
                                     {QStringLiteral("url"), file.url}});
        }
    }

    // Stale names are removed before the new list is stored, since removeStaleCatalogueNames reads
    // the previous list from settings.
    removeStaleCatalogueNames(names);
    settings.setValue(kRemoteNamesKey, names);
    m_downloadQueue = queue;
    m_downloadTotal = int(queue.size());
    // With nothing to download, the sync finishes at once and still rebuilds the library.
    if (m_downloadQueue.isEmpty()) {
        finishOfficialSync();
        return;
    }
    setOfficialSyncState(true, QStringLiteral("Updating Velquart presets · 0/%1").arg(m_downloadTotal), QString());
    downloadNextOfficialPreset();
}

void T388PresetFileBridge::removeStaleCatalogueNames(const QStringList &names)
{
    QSettings settings;
    const QString cache = QDir::cleanPath(officialCacheDir());
    const QStringList previous = settings.value(kRemoteNamesKey).toStringList();
    for (const QString &old : previous) {
        // Exactly: on a case-sensitive file system a renamed file is another file.
        if (names.contains(old))
            continue;
        // The stored list is only as trustworthy as the settings file: a name that is not
        // a plain catalogue file name touches neither the disk nor other settings keys.
        if (catalogueFileName(old).isEmpty())
            continue;
        const QFileInfo info(catalogueCachePath(cache, old));
        // Only a regular, non-link file whose folder is exactly the cache folder is deleted. The
        // settings keys are removed even when no file was found.
        if (info.isFile() && !info.isSymLink() && QDir::cleanPath(info.absolutePath()) == cache)
            QFile::remove(info.filePath());
        settings.remove(kGitShaKey.arg(old));
        settings.remove(kSha256Key.arg(old));
    }
}

void T388PresetFileBridge::downloadNextOfficialPreset()
{
    if (m_downloadQueue.isEmpty()) {
        finishOfficialSync();
        return;
    }
    // Downloads run one at a time: each reply's handler starts the next, and an empty queue ends
    // the sync.
    const QVariantMap entry = m_downloadQueue.takeFirst().toMap();
    const QString name = entry.value(QStringLiteral("name")).toString();
    const QString gitSha = entry.value(QStringLiteral("gitSha")).toString();
    QNetworkReply *reply = startCatalogueRequest(entry.value(QStringLiteral("url")).toUrl(), CatalogueReply::File);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, name, gitSha] { onOfficialFileReply(reply, name, gitSha); });
}

void T388PresetFileBridge::onOfficialFileReply(QNetworkReply *reply, const QString &name, const QString &gitSha)
{
    const ReplyOutcome outcome = takeReply(reply, false);
    // Failures do not stop the sync and the previous cache copy stays. Each failure overwrites
    // m_officialSyncError, so only the last one is shown.
    const QString keptText = QStringLiteral("%1 failed T388 size/checksum validation; cached copy was kept.").arg(name);
    switch (outcome.kind) {
    case ReplyOutcome::Failed:
    case ReplyOutcome::TimedOut:
        m_officialSyncError = QStringLiteral("%1: %2").arg(name, outcome.errorText);
        break;
    case ReplyOutcome::Refused:
        m_officialSyncError =
            QStringLiteral("%1 was redirected to an untrusted address; cached copy was kept.").arg(name);
        break;
    case ReplyOutcome::TooLarge:
        m_officialSyncError = keptText;
        break;
    case ReplyOutcome::Ok:
        // The checks run in order: size and byte sum, then the git blob SHA-1 against the listing,
        // then the atomic write.
        if (!isValidPresetFile(outcome.body)) {
            m_officialSyncError = keptText;
        } else if (gitBlobSha1(outcome.body).compare(gitSha, Qt::CaseInsensitive) != 0) {
            m_officialSyncError = QStringLiteral("%1 failed git SHA-1 verification; cached copy was kept.").arg(name);
        } else {
            const QString path = catalogueCachePath(officialCacheDir(), name);
            // The new file replaces a symbolic link found in its place, never the link's target.
            if (replaceFileAtomically(path, outcome.body) == AtomicWriteResult::Written) {
                // Settings change only after the file is written. A failed write therefore leaves
                // the old SHA in place, and the file is fetched again on the next sync.
                QSettings settings;
                settings.setValue(kGitShaKey.arg(name), gitSha);
                settings.setValue(
                    kSha256Key.arg(name),
                    QString::fromLatin1(QCryptographicHash::hash(outcome.body, QCryptographicHash::Sha256).toHex()));
                ++m_officialUpdateCount;
            } else {
                m_officialSyncError = QStringLiteral("Could not update official preset cache: %1").arg(name);
            }
        }
        break;
    }
    // Progress counts finished replies: with 3 queued, the first reply leaves 2 waiting and shows
    // 1/3.
    const int done = m_downloadTotal - int(m_downloadQueue.size());
    setOfficialSyncState(true, QStringLiteral("Updating Velquart presets · %1/%2").arg(done).arg(m_downloadTotal),
                         m_officialSyncError);
    downloadNextOfficialPreset();
}

void T388PresetFileBridge::finishOfficialSync()
{
    // Rebuilding picks up new cache files. The status reports fallback when any error occurred;
    // otherwise it reports how many files were updated.
    rebuildBuiltInPresets();
    rebuildCombinedPresets();
    emit libraryChanged();
    const int count = int(m_builtInPresets.size());
    QString status;
    if (!m_officialSyncError.isEmpty())
        status = QStringLiteral("Preset sync completed with fallback · %1 official ready").arg(count);
    else if (m_officialUpdateCount < 1)
        status = QStringLiteral("Preset library up to date · %1 official").arg(count);
    else
        status = QStringLiteral("Updated %1 preset(s) · %2 official ready").arg(m_officialUpdateCount).arg(count);
    m_downloadQueue.clear();
    m_downloadTotal = 0;
    setOfficialSyncState(false, status, m_officialSyncError);
}

// ---- upload lists -------------------------------------------------------------------------

QVariantList T388PresetFileBridge::buildTransferUploadEntries(const QVariantList &paths)
{
    setLastError(QString());
    // All or nothing: the first bad element stops the build with an error naming its slot, and an
    // empty list is returned.
    const int n = paths.size();
    if (n == 0) {
        setLastError(QStringLiteral("Tambahkan minimal satu preset ke daftar Device Slots."));
        return {};
    }
    if (n > kMaxUploadEntries) {
        setLastError(QStringLiteral("Device hanya menerima maksimum 10 preset."));
        return {};
    }
    QVariantList entries;
    // Slot numbers follow list order, with the first element in slot 1.
    for (int slot = 1; slot <= n; ++slot) {
        const QString path = uploadElementPath(paths.at(slot - 1));
        // Bundled resource paths are accepted here and skip the isFile test. Other paths must name
        // an existing file with the .t388 suffix.
        const bool resource = path.startsWith(QLatin1String(":/"));
        QString shown = resource ? path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) : QFileInfo(path).fileName();
        if (shown.isEmpty())
            shown = path;
        if (path.isEmpty() || (!resource && !QFileInfo(path).isFile()) || !hasPresetExtension(path)) {
            setLastError(QStringLiteral("Slot %1 bukan sumber .t388 yang valid: %2").arg(slot).arg(shown));
            return {};
        }
        const PresetFileRead read = readPresetFile(path);
        if (read.status == PresetFileRead::CannotOpen) {
            setLastError(QStringLiteral("Tidak dapat membuka preset slot %1: %2").arg(slot).arg(shown));
            return {};
        }
        // The checks mirror loadPresetBytes: size, byte sum, then slot conversion.
        if (read.bytes.size() != kPresetFileSize) {
            setLastError(QStringLiteral("%1 bukan file T388 1144-byte.").arg(shown));
            return {};
        }
        if (presetByteSum(read.bytes) != 0) {
            setLastError(QStringLiteral("Checksum tidak valid pada %1; seluruh batch dibatalkan.").arg(shown));
            return {};
        }
        QString error;
        const QByteArray image = presetToSlotImage(read.bytes, &error);
        if (image.size() != kPresetSlotImageSize) {
            setLastError(QStringLiteral("Konversi %1 gagal: %2")
                             .arg(shown, error.isEmpty() ? QStringLiteral("slot image invalid") : error));
            return {};
        }
        QVariantMap entry;
        entry.insert(QStringLiteral("slot"), slot);
        entry.insert(QStringLiteral("image"), image);
        entry.insert(QStringLiteral("name"), readPresetName(read.bytes));
        entry.insert(QStringLiteral("path"), path);
        entries.append(entry);
    }
    return entries;
}

QVariantList T388PresetFileBridge::buildMassUploadEntries(const QVariantList &urls, int startSlotOneBased)
{
    setLastError(QString());
    const int n = urls.size();
    if (n == 0) {
        setLastError(QStringLiteral("Pilih minimal satu file .t388 untuk Mass Upload."));
        return {};
    }
    if (n > kMaxUploadEntries) {
        setLastError(QStringLiteral("Mass Upload maksimum 10 preset."));
        return {};
    }
    // The start slot is clamped to 1..10 and the batch must fit. Three files from slot 8 fill
    // slots 8, 9 and 10; from slot 9 they would need slot 11 and are refused.
    const int start = std::clamp(startSlotOneBased, 1, kMaxUploadEntries);
    if (n + start - 1 > kMaxUploadEntries) {
        setLastError(QStringLiteral("Batch %1 file tidak muat mulai slot %2; slot maksimum 10.").arg(n).arg(start));
        return {};
    }
    struct Pending
    {
        QString path;
        QString fileName;
    };
    QList<Pending> pending;
    // Every path is checked before any file is read, so one bad element fails the batch before
    // anything is read.
    for (const QVariant &element : urls) {
        const QString path = uploadElementPath(element);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            setLastError(QStringLiteral("Mass Upload hanya menerima file lokal .t388 yang valid."));
            return {};
        }
        const QString fileName = QFileInfo(path).fileName();
        if (!hasPresetExtension(path)) {
            setLastError(QStringLiteral("File batch bukan .t388: %1").arg(fileName));
            return {};
        }
        pending.append({path, fileName});
    }
    // Slots follow file-name order ignoring case, not selection order. Equal names fall back to
    // the full path, and the stable sort keeps input order for paths that still compare equal.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) {
        const int byName = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
    });

    QVariantList entries;
    for (int k = 0; k < pending.size(); ++k) {
        const Pending &file = pending.at(k);
        const PresetFileRead read = readPresetFile(file.path);
        if (read.status == PresetFileRead::CannotOpen) {
            setLastError(QStringLiteral("Tidak dapat membuka batch preset: %1").arg(file.fileName));
            return {};
        }
        if (read.bytes.size() != kPresetFileSize) {
            setLastError(QStringLiteral("%1 bukan file T388 1144-byte.").arg(file.fileName));
            return {};
        }
        if (presetByteSum(read.bytes) != 0) {
            setLastError(QStringLiteral("Checksum tidak valid pada %1; seluruh batch dibatalkan.").arg(file.fileName));
            return {};
        }
        QString error;
        const QByteArray image = presetToSlotImage(read.bytes, &error);
        if (image.size() != kPresetSlotImageSize) {
            setLastError(QStringLiteral("Konversi %1 gagal: %2")
                             .arg(file.fileName, error.isEmpty() ? QStringLiteral("slot image invalid") : error));
            return {};
        }
        QVariantMap entry;
        // Slot k of the sorted list goes to start + k.
        entry.insert(QStringLiteral("slot"), start + k);
        entry.insert(QStringLiteral("image"), image);
        entry.insert(QStringLiteral("name"), readPresetName(read.bytes));
        entry.insert(QStringLiteral("path"), file.path);
        entries.append(entry);
    }
    return entries;
}
