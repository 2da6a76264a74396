// Where the file dialogs start and the folder a chosen file lies in.

#include "app/qml/SaveDialogPaths.h"

#include "../support/QtPrinters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// folderOf gives the parent folder as a local-file URL; a path without a scheme is taken as local,
// "%41" in a file name stays literal, and an empty or non-local URL gives an empty URL.
TEST(SaveDialogPaths, TheFolderOfAChosenFile)
{
    const SaveDialogPaths paths;
    EXPECT_EQ(paths.folderOf(QUrl::fromLocalFile("/tmp/typed/x.t388")), QUrl::fromLocalFile("/tmp/typed"));
    EXPECT_EQ(paths.folderOf(QUrl("/usr/share/sub/y.t388")), QUrl::fromLocalFile("/usr/share/sub"));
    EXPECT_EQ(paths.folderOf(QUrl::fromLocalFile("/a b/c%41.json")), QUrl::fromLocalFile("/a b"));
    EXPECT_EQ(paths.folderOf(QUrl()), QUrl());
    EXPECT_EQ(paths.folderOf(QUrl("https://example.org/x.t388")), QUrl());
}

// Candidates may be URLs or plain paths; the first one naming an existing folder wins, in list
// order.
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
    // The writable documents location is created first, because the fallback answer is compared
    // against it.
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(paths.startFolder({QUrl(), missing}), QUrl::fromLocalFile(documents));
    EXPECT_EQ(paths.startFolder({}), QUrl::fromLocalFile(documents));
}

} // namespace
