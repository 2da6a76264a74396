// Where the file dialogs start and which file a typed name stands for.

#include "app/qml/FileDialogStandIn.h"
#include "app/qml/SaveDialogPaths.h"

#include "../support/QtPrinters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
