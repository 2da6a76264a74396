#pragma once
// The interface's one door to preset files on the PC: the preset library (built-in,
// official cache and user folder), one staged working file with its offline preview and
// edit persistence, the official catalogue sync and the slot upload lists.
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QNetworkAccessManager;
class QNetworkReply;
class StudioEngine;

class T388PresetFileBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(bool editTracking READ editTracking WRITE setEditTracking NOTIFY editTrackingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY sourceChanged)
    Q_PROPERTY(bool editPersistenceEnabled READ editPersistenceEnabled NOTIFY sourceChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString presetName READ presetName NOTIFY sourceChanged)
    Q_PROPERTY(bool checksumOk READ checksumOk NOTIFY sourceChanged)
    Q_PROPERTY(int changedByteCount READ changedByteCount NOTIFY sourceChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY errorChanged)
    Q_PROPERTY(QString presetFolder READ presetFolder NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList folderPresets READ folderPresets NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList builtInPresets READ builtInPresets NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList combinedPresets READ combinedPresets NOTIFY libraryChanged)
    Q_PROPERTY(bool officialSyncBusy READ officialSyncBusy NOTIFY officialSyncChanged)
    Q_PROPERTY(QString officialSyncStatus READ officialSyncStatus NOTIFY officialSyncChanged)
    Q_PROPERTY(QString officialSyncError READ officialSyncError NOTIFY officialSyncChanged)
    Q_PROPERTY(int officialUpdateCount READ officialUpdateCount NOTIFY officialSyncChanged)

public:
    explicit T388PresetFileBridge(QObject *parent = nullptr);

    QObject *engine() const;
    void setEngine(QObject *value);
    bool editTracking() const { return m_editTracking; }
    void setEditTracking(bool value);
    bool loaded() const;
    bool dirty() const;
    bool editPersistenceEnabled() const;
    QString sourcePath() const { return m_sourcePath; }
    QString sourceName() const { return m_sourceName; }
    QString presetName() const { return m_presetName; }
    bool checksumOk() const { return m_checksumOk; }
    int changedByteCount() const;
    QString lastError() const { return m_lastError; }
    QString presetFolder() const { return m_presetFolder; }
    QVariantList folderPresets() const { return m_folderPresets; }
    QVariantList builtInPresets() const { return m_builtInPresets; }
    QVariantList combinedPresets() const { return m_combinedPresets; }
    bool officialSyncBusy() const { return m_officialSyncBusy; }
    QString officialSyncStatus() const { return m_officialSyncStatus; }
    QString officialSyncError() const { return m_officialSyncError; }
    int officialUpdateCount() const { return m_officialUpdateCount; }

    Q_INVOKABLE bool loadFile(const QUrl &url);
    Q_INVOKABLE bool saveFile(const QUrl &url);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QByteArray deviceSlotImage() const;
    Q_INVOKABLE bool previewLoadedPreset();
    Q_INVOKABLE bool setPresetFolder(const QUrl &url);
    Q_INVOKABLE void refreshPresetFolder();
    Q_INVOKABLE bool loadFolderPreset(int index);
    Q_INVOKABLE bool loadBuiltInPreset(int index);
    Q_INVOKABLE void syncOfficialPresets();
    Q_INVOKABLE QVariantList buildMassUploadEntries(const QVariantList &urls, int startSlotOneBased);
    Q_INVOKABLE QVariantList buildTransferUploadEntries(const QVariantList &paths);

    // While a link is being made a readback may be about to replace what the engine shows,
    // so edits wait instead of reaching the working file (and editPersistenceEnabled reads
    // false; editTracking keeps its value). Releasing the hold writes the waiting edits in the
    // order they came; ending edit tracking, a load, clear(), a new preview or another
    // engine drops them.
    void holdEditPersistence();
    void releaseEditPersistence();

    // Shared by the library, the working file, the catalogue sync and the upload lists.
    void setLastError(const QString &text);
    void rebuildBuiltInPresets();
    void scanPresetFolder();
    void rebuildCombinedPresets();
    static QString officialCacheDir();
    static QString localPresetPath(const QUrl &url, bool appendExtension);
    // The file saveFile writes for url (".t388" appended); empty when url names no file or a
    // hidden one.
    static QString presetSavePath(const QUrl &url);
    static QVariantMap makeLibraryEntry(const QByteArray &bytes, const QString &displayName, const QString &fileName,
                                        const QString &path, const QString &source, int index);
    void setOfficialSyncState(bool busy, const QString &status, const QString &error);

    // The catalogue hosts ("host" or "host:port") and the transfer time-out are values of
    // the build; tests point them at a loopback server in-process. Empty texts and 0
    // return to the build values.
    static void setHostOverride(const QString &releaseApiHost, const QString &rawContentHost);
    static void setTransferTimeoutOverride(int milliseconds);
    static QString releaseApiHost();
    static QString rawContentHost();

signals:
    void engineChanged();
    void editTrackingChanged();
    void sourceChanged();
    void errorChanged();
    void libraryChanged();
    void officialSyncChanged();
    void loadedFile(const QString &path, const QString &presetName);
    void savedFile(const QString &path);
    void persistedEdit(const QString &path, int changedByteCount);
    void persistenceRejected(const QString &path, const QString &reason);

private slots:
    void persistStateEdit(const QString &path, const QVariant &value);

private:
    bool loadPresetBytes(const QByteArray &bytes, const QString &sourcePath, const QString &sourceName);
    void refreshDerivedFields();

    enum class CatalogueReply { Listing, File };
    QNetworkReply *startCatalogueRequest(const QUrl &url, CatalogueReply kind);
    void onOfficialIndexReply(QNetworkReply *reply);
    void downloadNextOfficialPreset();
    void onOfficialFileReply(QNetworkReply *reply, const QString &name, const QString &gitSha);
    void finishOfficialSync();
    void removeStaleCatalogueNames(const QStringList &names);

    QPointer<StudioEngine> m_engine;
    QMetaObject::Connection m_stateEditConnection;
    bool m_editTracking = false;
    bool m_persistenceHeld = false;
    QList<QPair<QString, QVariant>> m_heldEdits;
    QByteArray m_workingFile;
    QByteArray m_baselineFile;
    QString m_sourcePath;
    QString m_sourceName;
    QString m_presetName;
    bool m_checksumOk = false;
    QString m_lastError;
    QString m_presetFolder;
    QVariantList m_folderPresets;
    QVariantList m_builtInPresets;
    QVariantList m_combinedPresets;
    QNetworkAccessManager *m_networkManager = nullptr;
    bool m_officialSyncBusy = false;
    QString m_officialSyncStatus;
    QString m_officialSyncError;
    int m_officialUpdateCount = 0;
    int m_downloadTotal = 0;
    QVariantList m_downloadQueue;
};
