// The System page's file dialogs on the X server, where Qt's own dialog stands in for a
// platform one: where each opening starts, which file a typed name writes, the accept key
// and Return, and the folder dialogs taking a folder without sub-folders.

#include "FileDialogDriver.h"
#include "SystemPageRig.h"
#include "app/qml/FileDialogStandIn.h"

#include <QFileInfo>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;

namespace {

class FileDialogTest : public SystemPageTest
{
protected:
    // The page offline with a preset folder of its own and a built-in preset staged.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid() && other.isValid());
        ASSERT_TRUE(open(Link::Bluetooth));
        ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
        click(item("presetRow0"));
        ASSERT_TRUE(bridge()->loaded());
        dialogs = std::make_unique<FileDialogDriver>(*harness);
    }

    QObject *dialog(const char *name) { return page()->findChild<QObject *>(QLatin1String(name)); }
    // Opens a dialog with its key on the library card.
    QObject *openWith(const char *key, const char *dialogName)
    {
        QObject *shown = dialog(dialogName);
        if (!shown) {
            ADD_FAILURE() << "no " << dialogName;
            return nullptr;
        }
        click(item(key));
        if (!harness->waitUntil([&] { return shown->property("visible").toBool(); }))
            ADD_FAILURE() << dialogName << " did not open";
        return shown;
    }
    bool closed(QObject *shown)
    {
        return harness->waitUntil([&] { return !shown->property("visible").toBool(); });
    }
    void clickKey(const QString &text)
    {
        QQuickItem *found = dialogs->key(text);
        ASSERT_NE(found, nullptr) << text.toStdString();
        ASSERT_TRUE(found->isEnabled()) << text.toStdString();
        click(found);
    }
    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    QTemporaryDir other;
    std::unique_ptr<FileDialogDriver> dialogs;
};

// Each "Save as" opens where the last copy went (at first the preset folder) with an empty
// name, even when that is the folder it showed before, and each copy lands there and is
// listed under LOCAL FOLDER.
TEST_F(FileDialogTest, ThreeSaveAsInARowEachLandInThePresetFolderAndAreListed)
{
    const QString working = QDir::currentPath();
    const QStringList names{"first", "second", "third"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        EXPECT_EQ(FileDialogDriver::shownFolder(save), folder.path());
        EXPECT_EQ(dialogs->typedName(), QString());
        if (name == "second")
            harness->screenshot(QStringLiteral("file-dialog-second-save-as"));
        ASSERT_NO_FATAL_FAILURE(dialogs->typeName(name));
        clickKey(QStringLiteral("Save"));
        ASSERT_TRUE(closed(save));
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(folder.filePath(name + ".t388")), builtIn(0));
        EXPECT_EQ(bridge()->sourcePath(), folder.filePath(name + ".t388"));
        EXPECT_FALSE(QFileInfo::exists(QDir(working).filePath(name + ".t388"))) << "nothing in the working folder";
    }
    EXPECT_EQ(entries(folder.path()), (QStringList{"first.t388", "second.t388", "third.t388"}));
    click(item("libraryTab1"));
    ASSERT_EQ(item("pcPresetList")->property("count").toInt(), 3);
    EXPECT_EQ(textBelow(item("presetRow2"), "rowState"), QString("STAGED")) << "the last copy is the staged file";
}

// The file written is the name as typed, "#", "?" and "%" included, in the folder shown, or
// where an absolute path or a file URL points; ".t388" is added when missing. A name that
// names no file is refused with the save's text and writes nothing.
TEST_F(FileDialogTest, TheFileWrittenIsTheNameAsTyped)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    const struct
    {
        QString typed;
        QString written; // empty: refused
        bool viaReturn;
    } cases[] = {
        {"Song #2", folder.filePath("Song #2.t388"), false},
        {"what?", folder.filePath("what?.t388"), true},
        {"rel #3", folder.filePath("rel #3.t388"), false},
        {"a%41", folder.filePath("a%41.t388"), true},
        {"  two  spaces ", folder.filePath("  two  spaces .t388"), false},
        {"caps.T388", folder.filePath("caps.T388"), false},
        {"sub/relative", folder.filePath("sub/relative.t388"), false},
        {"sub//inner", folder.filePath("sub/inner.t388"), true},
        {other.filePath("absolute #1"), other.filePath("absolute #1.t388"), false},
        {"file://" + other.filePath("from%20url"), other.filePath("from url.t388"), true},
        {"sub/", QString(), false},
        {other.path() + "/", QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = entries(folder.path()) + entries(folder.filePath("sub")) + entries(other.path());
        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        // As the user would browse there: relative names lie in the preset folder.
        ASSERT_TRUE(save->setProperty("currentFolder", QUrl::fromLocalFile(folder.path())));
        ASSERT_NO_FATAL_FAILURE(dialogs->typeName(c.typed));
        if (c.viaReturn)
            harness->key(Qt::Key_Return);
        else
            clickKey(QStringLiteral("Save"));
        ASSERT_TRUE(closed(save));
        const QStringList after = entries(folder.path()) + entries(folder.filePath("sub")) + entries(other.path());
        if (c.written.isEmpty()) {
            EXPECT_EQ(bridge()->lastError(), "Tidak dapat membuat file preset: "
                                                 + FileDialogStandIn::typedPath(c.typed, folder.path()) + ".t388");
            EXPECT_EQ(after, before) << "nothing written";
            continue;
        }
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(c.written), builtIn(0));
        EXPECT_EQ(after.size(), before.size() + 1) << "one file more, no other";
    }
}

// Typing a name enables "Save" and Return saves; an emptied field disables it again.
TEST_F(FileDialogTest, TypingANameEnablesSaveAndReturnSaves)
{
    QObject *save = openWith("saveAsKey", "savePresetDialog");
    ASSERT_TRUE(save);
    QQuickItem *accept = dialogs->key(QStringLiteral("Save"));
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->isEnabled()) << "no name yet";
    ASSERT_NO_FATAL_FAILURE(dialogs->typeName("k"));
    EXPECT_TRUE(accept->isEnabled());
    harness->key(Qt::Key_Backspace);
    EXPECT_FALSE(accept->isEnabled());
    harness->typeText(QStringLiteral("keyed"));
    EXPECT_TRUE(accept->isEnabled());
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(closed(save));
    EXPECT_EQ(readFile(folder.filePath("keyed.t388")), builtIn(0));
}

// A file picked from the list names itself in the name field; saving onto it asks first.
TEST_F(FileDialogTest, AFilePickedFromTheListIsNamedAndReplacedOnlyAfterTheQuestion)
{
    const QByteArray old = makePreset("OLD COPY", 5);
    ASSERT_TRUE(writeFile(folder.filePath("old copy.t388"), old));
    QObject *save = openWith("saveAsKey", "savePresetDialog");
    ASSERT_TRUE(save);
    ASSERT_NO_FATAL_FAILURE(dialogs->typeName("typed first"));
    QQuickItem *entry = dialogs->listEntry("old copy.t388");
    ASSERT_TRUE(entry);
    click(entry);
    EXPECT_EQ(dialogs->typedName(), QString("old copy.t388"));
    clickKey(QStringLiteral("Save"));
    ASSERT_TRUE(closed(save));
    QObject *question = page()->findChild<QObject *>("replacePresetDialog");
    ASSERT_TRUE(question);
    ASSERT_TRUE(harness->waitUntil([&] { return question->property("visible").toBool(); }));
    EXPECT_EQ(question->property("text").toString(), "Replace " + folder.filePath("old copy.t388") + "?");
    EXPECT_EQ(readFile(folder.filePath("old copy.t388")), old);
    clickKey(QStringLiteral("Yes"));
    ASSERT_TRUE(closed(question));
    EXPECT_EQ(readFile(folder.filePath("old copy.t388")), builtIn(0));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("typed first.t388")));
}

// "Open file" and "Folder" start in the folder last used, else the preset folder; a folder
// without sub-folders can be chosen by entering it or typing its path.
TEST_F(FileDialogTest, OpenAndFolderStartInTheFolderLastUsedAndTakeAFolderWithoutSubFolders)
{
    const QByteArray elsewhere = makePreset("ELSEWHERE", 9);
    ASSERT_TRUE(writeFile(other.filePath("elsewhere.t388"), elsewhere));
    ASSERT_TRUE(QDir(other.path()).mkpath("leaf"));
    ASSERT_TRUE(QDir(other.path()).mkpath("typed leaf"));

    QObject *openDialog = openWith("openKey", "openPresetDialog");
    ASSERT_TRUE(openDialog);
    EXPECT_EQ(FileDialogDriver::shownFolder(openDialog), folder.path());
    ASSERT_TRUE(openDialog->setProperty("currentFolder", QUrl::fromLocalFile(other.path())));
    QQuickItem *entry = dialogs->listEntry("elsewhere.t388");
    ASSERT_TRUE(entry);
    click(entry);
    clickKey(QStringLiteral("Open"));
    ASSERT_TRUE(closed(openDialog));
    EXPECT_EQ(bridge()->sourcePath(), other.filePath("elsewhere.t388"));

    // The folder dialog (on the LOCAL FOLDER tab) starts where the file came from; "leaf"
    // is entered and taken.
    click(item("libraryTab1"));
    QObject *folderDialog = openWith("folderKey", "presetFolderDialog");
    ASSERT_TRUE(folderDialog);
    EXPECT_EQ(FileDialogDriver::shownFolder(folderDialog), other.path());
    QQuickItem *leaf = dialogs->listEntry("leaf");
    ASSERT_TRUE(leaf);
    // Once the dialog shows the folder, "Open" takes it.
    const auto takeShownFolder = [&](const QString &expected) {
        ASSERT_TRUE(harness->waitUntil([&] { return FileDialogDriver::shownFolder(folderDialog) == expected; }));
        ASSERT_TRUE(harness->waitUntil([&] { return dialogs->key("Open") && dialogs->key("Open")->isEnabled(); }));
        clickKey(QStringLiteral("Open"));
        ASSERT_TRUE(closed(folderDialog));
        EXPECT_EQ(bridge()->presetFolder(), expected);
    };
    harness->doubleClick(leaf);
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(other.filePath("leaf")));

    // The next opening starts in that folder; a typed path is taken too.
    folderDialog = openWith("folderKey", "presetFolderDialog");
    ASSERT_TRUE(folderDialog);
    EXPECT_EQ(FileDialogDriver::shownFolder(folderDialog), other.filePath("leaf"));
    dialogs->goTo(other.filePath("typed leaf"));
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(other.filePath("typed leaf")));

    // And "Open file" starts there as well.
    openDialog = openWith("openKey", "openPresetDialog");
    ASSERT_TRUE(openDialog);
    EXPECT_EQ(FileDialogDriver::shownFolder(openDialog), other.filePath("typed leaf"));
    QMetaObject::invokeMethod(openDialog, "reject");
    ASSERT_TRUE(closed(openDialog));
}

// The mass-upload window's folder dialog starts in the preset folder and takes a folder
// without sub-folders.
TEST_F(FileDialogTest, TheMassUploadFolderDialogStartsInThePresetFolderAndTakesALeaf)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("leaf"));
    auto *mass = qobject_cast<QQuickWindow *>(page()->findChild<QObject *>("massPresetDialog"));
    ASSERT_TRUE(mass);
    click(item("massKey"));
    ASSERT_TRUE(harness->waitUntil([&] { return mass->isVisible() && mass->opacity() == 1.0; }));
    QObject *folderDialog = mass->findChild<QObject *>("folderDialog");
    ASSERT_TRUE(folderDialog);
    QQuickItem *folderKey = qobject_cast<QQuickItem *>(findNamedObject(mass->contentItem(), "folderKey"));
    ASSERT_TRUE(folderKey);
    const QPointF centre = folderKey->mapToScene(QPointF(folderKey->width() / 2, folderKey->height() / 2));
    QTest::mouseClick(mass, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(harness->waitUntil([&] { return folderDialog->property("visible").toBool(); }));
    EXPECT_EQ(FileDialogDriver::shownFolder(folderDialog), folder.path());
    folderDialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.filePath("leaf")));
    QQuickItem *openKey = nullptr;
    ASSERT_TRUE(harness->waitUntil([&] {
        openKey = dialogs->key(QStringLiteral("Open"), mass);
        return openKey && openKey->isEnabled();
    }));
    const QPointF keyCentre = openKey->mapToScene(QPointF(openKey->width() / 2, openKey->height() / 2));
    QTest::mouseClick(mass, Qt::LeftButton, {}, keyCentre.toPoint());
    ASSERT_TRUE(closed(folderDialog));
    EXPECT_EQ(bridge()->presetFolder(), folder.filePath("leaf"));
    mass->close();
}

} // namespace
