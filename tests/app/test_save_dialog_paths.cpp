// Where the file dialogs start, what an opening hands a dialog, and which file a typed name
// stands for.

#include "app/qml/FileDialogStandIn.h"
#include "app/qml/SaveDialogPaths.h"

#include "../support/QtPrinters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The QML dialogs' properties the stand-in writes, each write recorded in order, and open().
class RecordingDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl currentFolder READ url WRITE setCurrentFolder)
    Q_PROPERTY(QUrl selectedFile READ url WRITE setSelectedFile)
    Q_PROPERTY(int fileMode MEMBER m_fileMode)
    Q_PROPERTY(QString title MEMBER m_title)
public:
    explicit RecordingDialog(int fileMode)
        : m_fileMode(fileMode)
    {
    }
    QUrl url() const { return QUrl(); }
    void setCurrentFolder(const QUrl &url) { writes << "currentFolder " + url.toString(); }
    void setSelectedFile(const QUrl &url) { writes << "selectedFile " + url.toString(); }
    Q_INVOKABLE void open() { writes << QStringLiteral("open"); }

    QStringList writes;

private:
    int m_fileMode;
    QString m_title = QStringLiteral("A dialog");
};

class RecordingFolderDialog : public RecordingDialog
{
    Q_OBJECT
    Q_PROPERTY(QUrl selectedFolder READ url WRITE setSelectedFolder)
public:
    RecordingFolderDialog()
        : RecordingDialog(0)
    {
    }
    void setSelectedFolder(const QUrl &url) { writes << "selectedFolder " + url.toString(); }
};

// A platform dialog is handed its start folder, and a selected file only where a name is
// proposed: given a folder as its file, the desktop's dialog starts in the folder's parent.
TEST(FileDialogOpening, ADialogIsHandedItsStartFolderAndOnlyAProposedNameAsItsFile)
{
    constexpr int kOpenFile = 0;
    constexpr int kSaveFile = 2;
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/srv/presets"));
    const QString start = QStringLiteral("currentFolder file:///srv/presets");
    const struct
    {
        const char *name;
        int fileMode; // -1: a folder dialog
        QString proposed;
        QStringList writes;
    } cases[] = {
        {"open", kOpenFile, QString(), {start, "open"}},
        {"folder", -1, QString(), {start, "open"}},
        {"save without a name", kSaveFile, QString(), {start, "open"}},
        {"save with a name",
         kSaveFile,
         "report #1.json",
         {start, "selectedFile file:///srv/presets/report %231.json", "open"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RecordingDialog> dialog;
        if (c.fileMode < 0)
            dialog = std::make_unique<RecordingFolderDialog>();
        else
            dialog = std::make_unique<RecordingDialog>(c.fileMode);
        FileDialogStandIn standIn;
        standIn.setDialog(dialog.get());
        standIn.open(folder, c.proposed);
        EXPECT_EQ(dialog->writes, c.writes);
    }
}

// The name typed into a save dialog is the file: every character counts as itself, an
// absolute path or a file URL stands as it is, anything else lies in the folder shown.
TEST(SaveDialogPaths, ATypedNameIsTheFileItSays)
{
    const struct
    {
        const char *typed;
        const char *folder;
        const char *path;
    } cases[] = {
        {"first", "/srv/presets", "/srv/presets/first"},
        {"Song #2", "/srv/presets", "/srv/presets/Song #2"},
        {"what?", "/srv/presets", "/srv/presets/what?"},
        {"a%41", "/srv/presets", "/srv/presets/a%41"},
        {"rel #3", "/srv/presets", "/srv/presets/rel #3"},
        {"  spaced  name ", "/srv/with space", "/srv/with space/  spaced  name "},
        {"sub//inner", "/srv/presets", "/srv/presets/sub//inner"},
        {"sub/../x", "/srv/presets", "/srv/presets/sub/../x"},
        {"/tmp/typed/x #1", "/srv/presets", "/tmp/typed/x #1"},
        {"/tmp//double", "/srv/presets", "/tmp//double"},
        {"file:///tmp/from%20url", "/srv/presets", "/tmp/from url"},
        {"FILE:///tmp/caps", "/srv/presets", "/tmp/caps"},
        {"x", "/", "/x"},
        // Names that are no file: the save refuses them.
        {"folder/", "/srv/presets", "/srv/presets/folder/"},
        {"/tmp/", "/srv/presets", "/tmp/"},
        {"", "/srv/presets", "/srv/presets/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FileDialogStandIn::typedPath(QString::fromUtf8(c.typed), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.path));
    }
}

TEST(SaveDialogPaths, TheFolderOfAChosenFile)
{
    const SaveDialogPaths paths;
    EXPECT_EQ(paths.folderOf(QUrl::fromLocalFile("/tmp/typed/x.t388")), QUrl::fromLocalFile("/tmp/typed"));
    EXPECT_EQ(paths.folderOf(QUrl("/usr/share/sub/y.t388")), QUrl::fromLocalFile("/usr/share/sub"));
    EXPECT_EQ(paths.folderOf(QUrl::fromLocalFile("/a b/c%41.json")), QUrl::fromLocalFile("/a b"));
    EXPECT_EQ(paths.folderOf(QUrl()), QUrl());
    EXPECT_EQ(paths.folderOf(QUrl("https://example.org/x.t388")), QUrl());
}

TEST(SaveDialogPaths, ADialogStartsInTheFirstExistingCandidateElseTheDocumentsFolder)
{
    const SaveDialogPaths paths;
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString missing = first.filePath(QStringLiteral("gone"));
    const QString plainFile = first.filePath(QStringLiteral("file.t388"));
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    EXPECT_EQ(paths.startFolder({QUrl::fromLocalFile(first.path()), second.path()}), QUrl::fromLocalFile(first.path()));
    EXPECT_EQ(paths.startFolder({QUrl(), QString(), QUrl::fromLocalFile(missing), plainFile, second.path()}),
              QUrl::fromLocalFile(second.path()))
        << "empty, missing and non-folder candidates are passed over";

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(paths.startFolder({QUrl(), missing}), QUrl::fromLocalFile(documents));
    EXPECT_EQ(paths.startFolder({}), QUrl::fromLocalFile(documents));
}

} // namespace

#include "test_save_dialog_paths.moc"
