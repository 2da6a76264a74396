// Where the save dialogs start and which file their choice names. The selected files below
// are what Qt 6.4's own file dialog hands over: the folder's local path, "/" and the typed
// text, read as a URL without scheme.

#include "app/qml/SaveDialogPaths.h"

#include "../support/QtPrinters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SaveDialogPaths, ATypedAbsolutePathIsTakenAsTyped)
{
    const SaveDialogPaths paths;
    const struct
    {
        const char *selected;
        const char *folder;
        QUrl chosen;
    } cases[] = {
        // Typed absolute paths, joined to the folder by the dialog.
        {"/usr/share//tmp/typed/x.t388", "file:///usr/share", QUrl::fromLocalFile("/tmp/typed/x.t388")},
        {"/tmp/with space//tmp/r.t388", "file:///tmp/with%20space", QUrl::fromLocalFile("/tmp/r.t388")},
        {"/home/u/Documents//home/u/Documents/a.json", "file:///home/u/Documents",
         QUrl::fromLocalFile("/home/u/Documents/a.json")},
        // Names relative to the folder stay as the dialog gave them.
        {"/usr/share/mine.t388", "file:///usr/share", QUrl("/usr/share/mine.t388")},
        {"/usr/share/sub/y.t388", "file:///usr/share", QUrl("/usr/share/sub/y.t388")},
        {"/usr/share/sub//y.t388", "file:///usr/share", QUrl("/usr/share/sub//y.t388")},
        // In the root folder the join already names the typed path.
        {"///tmp/r.t388", "file:///", QUrl("///tmp/r.t388")},
        // A platform dialog's choice, or a file picked from the list: a local file URL.
        {"file:///usr/share//tmp/x.t388", "file:///usr/share", QUrl("file:///usr/share//tmp/x.t388")},
        {"file:///srv/presets/a.t388", "file:///usr/share", QUrl("file:///srv/presets/a.t388")},
        // No folder to compare with.
        {"/usr/share//tmp/x.t388", "", QUrl("/usr/share//tmp/x.t388")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        EXPECT_EQ(paths.chosenFile(QUrl(QString::fromUtf8(c.selected)), QUrl(QString::fromUtf8(c.folder))), c.chosen);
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
