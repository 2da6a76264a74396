// The System page's file dialogs on the X server, where Qt's own dialog stands in for a
// platform one: where each opening starts and what moves it, which file a typed name writes
// (or which folder it enters), the accept key, Return and the keyboard, the folder dialogs
// taking the folder shown unless a sub-folder was picked, the replace question's keys, and
// what happens where a part of Qt's dialog is not found.

#include "FileDialogDriver.h"
#include "SystemPageRig.h"
#include "app/qml/FileDialogStandIn.h"
#include "app/qml/QtDialogParts.h"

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
// names no file (a folder's path ending in "/", the suffix alone) is refused with the save's
// text and writes nothing.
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
        {".t388", QString(), false},
        {".T388", QString(), true},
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
            const QUrl typed = QUrl::fromLocalFile(FileDialogStandIn::typedPath(c.typed, folder.path()));
            EXPECT_EQ(bridge()->lastError(),
                      "Tidak dapat membuat file preset: " + T388PresetFileBridge::localPresetPath(typed, true));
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

// The mass-upload window's folder dialog starts in the preset folder and, like the page's,
// takes the folder shown, not the sub-folder Qt's dialog preselects: at once, and after
// entering a folder.
TEST_F(FileDialogTest, TheMassUploadFolderDialogTakesTheFolderShown)
{
    for (const char *sub : {"a-first", "leaf"})
        ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    auto *mass = qobject_cast<QQuickWindow *>(page()->findChild<QObject *>("massPresetDialog"));
    ASSERT_TRUE(mass);
    click(item("massKey"));
    ASSERT_TRUE(harness->waitUntil([&] { return mass->isVisible() && mass->opacity() == 1.0; }));
    QObject *folderDialog = mass->findChild<QObject *>("folderDialog");
    ASSERT_TRUE(folderDialog);
    const auto clickIn = [&](QQuickItem *target, bool twice = false) {
        ASSERT_TRUE(target);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        if (twice)
            QTest::mouseDClick(mass, Qt::LeftButton, {}, centre);
        else
            QTest::mouseClick(mass, Qt::LeftButton, {}, centre);
    };
    const auto openFolderDialog = [&] {
        clickIn(qobject_cast<QQuickItem *>(findNamedObject(mass->contentItem(), "folderKey")));
        ASSERT_TRUE(harness->waitUntil([&] { return folderDialog->property("visible").toBool(); }));
    };
    const auto takeShownFolder = [&](const QString &expected) {
        ASSERT_TRUE(harness->waitUntil([&] { return dialogs->shownByQt("QQuickFolderDialogImpl", mass) == expected; }));
        QQuickItem *openKey = nullptr;
        ASSERT_TRUE(harness->waitUntil([&] {
            openKey = dialogs->key(QStringLiteral("Open"), mass);
            return openKey && openKey->isEnabled();
        }));
        clickIn(openKey);
        ASSERT_TRUE(closed(folderDialog));
        EXPECT_EQ(bridge()->presetFolder(), expected);
    };

    ASSERT_NO_FATAL_FAILURE(openFolderDialog());
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(folder.path()));

    ASSERT_NO_FATAL_FAILURE(openFolderDialog());
    clickIn(dialogs->listEntry(QStringLiteral("leaf"), mass), true);
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(folder.filePath("leaf")));
    mass->close();
}

// Qt's folder dialog preselects the first sub-folder of every folder it enters; Open takes the
// folder shown or typed, and a listed sub-folder only when the user picked it, by mouse or by
// keyboard, even the first one.
TEST_F(FileDialogTest, FolderOpenTakesTheFolderShownUnlessASubFolderWasPicked)
{
    for (const char *sub : {"archive", "sub/deeper"})
        ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    for (const char *sub : {"x", "y/inner"})
        ASSERT_TRUE(QDir(other.path()).mkpath(sub));
    click(item("libraryTab1"));
    QObject *folderDialog = nullptr;
    const auto openAt = [&](const QString &start) {
        folderDialog = openWith("folderKey", "presetFolderDialog");
        ASSERT_TRUE(folderDialog);
        EXPECT_EQ(dialogs->shownByQt("QQuickFolderDialogImpl"), start) << "where the last folder set lies";
    };
    const auto openTakes = [&](const QString &expected) {
        ASSERT_TRUE(harness->waitUntil([&] { return dialogs->key("Open") && dialogs->key("Open")->isEnabled(); }));
        clickKey(QStringLiteral("Open"));
        ASSERT_TRUE(closed(folderDialog));
        EXPECT_EQ(bridge()->presetFolder(), expected);
    };
    const auto takeShownFolder = [&](const QString &expected) {
        ASSERT_TRUE(harness->waitUntil([&] { return dialogs->shownByQt("QQuickFolderDialogImpl") == expected; }));
        openTakes(expected);
    };

    // At once: the preset folder itself, not "archive".
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    ASSERT_TRUE(dialogs->listEntry("archive"));
    harness->settle();
    harness->screenshot(QStringLiteral("folder-dialog-with-sub-folders"));
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(folder.path()));

    // A typed path (Ctrl+L, Return): that folder, not "x".
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    dialogs->goTo(other.path());
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(other.path()));

    // A folder entered by double click: that folder, not "inner".
    ASSERT_NO_FATAL_FAILURE(openAt(other.path()));
    harness->doubleClick(dialogs->listEntry("y"));
    ASSERT_NO_FATAL_FAILURE(takeShownFolder(other.filePath("y")));

    // A picked sub-folder, the first listed: it.
    ASSERT_NO_FATAL_FAILURE(openAt(other.filePath("y")));
    click(dialogs->listEntry("inner"));
    ASSERT_NO_FATAL_FAILURE(openTakes(other.filePath("y/inner")));

    // Picked with the keyboard after a typed path: the second one.
    ASSERT_NO_FATAL_FAILURE(openAt(other.filePath("y/inner")));
    dialogs->goTo(other.path());
    ASSERT_TRUE(harness->waitUntil([&] { return dialogs->shownByQt("QQuickFolderDialogImpl") == other.path(); }));
    ASSERT_TRUE(dialogs->listEntry("y"));
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Down);
    ASSERT_NO_FATAL_FAILURE(openTakes(other.filePath("y")));
}

// Only a save that was carried out moves where the next "Save as" starts: after a refused
// name, a cancel after browsing, a declined replace or a failed open, the next opening is in
// the preset folder again and an ordinary name is written there.
TEST_F(FileDialogTest, ARefusedCancelledOrDeclinedChoiceMovesNotWhereTheNextStarts)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Sub"));
    const QByteArray kept = makePreset("KEPT", 3);
    ASSERT_TRUE(writeFile(other.filePath("exists.t388"), kept));
    ASSERT_TRUE(writeFile(other.filePath("broken.t388"), QByteArray("not a preset")));
    enum class Way { Refused, CancelledAfterBrowsing, Declined, FailedOpen };
    const struct
    {
        const char *name;
        Way way;
        QString typed;
    } cases[] = {
        {"refused folder path", Way::Refused, "Sub/"},
        {"refused dot-dot", Way::Refused, ".."},
        {"refused suffix alone", Way::Refused, ".t388"},
        {"cancelled in Sub", Way::CancelledAfterBrowsing, QString()},
        {"declined replace elsewhere", Way::Declined, other.filePath("exists")},
        {"failed open elsewhere", Way::FailedOpen, QString()},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way == Way::FailedOpen) {
            QObject *openDialog = openWith("openKey", "openPresetDialog");
            ASSERT_TRUE(openDialog);
            ASSERT_TRUE(openDialog->setProperty("currentFolder", QUrl::fromLocalFile(other.path())));
            click(dialogs->listEntry("broken.t388"));
            clickKey(QStringLiteral("Open"));
            ASSERT_TRUE(closed(openDialog));
            EXPECT_NE(bridge()->lastError(), QString()) << "the open failed";
        } else {
            QObject *save = openWith("saveAsKey", "savePresetDialog");
            ASSERT_TRUE(save);
            if (c.way == Way::CancelledAfterBrowsing) {
                harness->doubleClick(dialogs->listEntry("Sub"));
                ASSERT_TRUE(harness->waitUntil(
                    [&] { return dialogs->shownByQt("QQuickFileDialogImpl") == folder.filePath("Sub"); }));
                clickKey(QStringLiteral("Cancel"));
                ASSERT_TRUE(closed(save));
            } else {
                ASSERT_NO_FATAL_FAILURE(dialogs->typeName(c.typed));
                clickKey(QStringLiteral("Save"));
                ASSERT_TRUE(closed(save));
            }
            if (c.way == Way::Declined) {
                QObject *question = page()->findChild<QObject *>("replacePresetDialog");
                ASSERT_TRUE(harness->waitUntil([&] { return question->property("visible").toBool(); }));
                clickKey(QStringLiteral("No"));
                ASSERT_TRUE(closed(question));
                EXPECT_EQ(readFile(other.filePath("exists.t388")), kept);
            }
        }

        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        EXPECT_EQ(dialogs->shownByQt("QQuickFileDialogImpl"), folder.path());
        const QString plain = QStringLiteral("plain %1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(dialogs->typeName(plain));
        clickKey(QStringLiteral("Save"));
        ASSERT_TRUE(closed(save));
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(folder.filePath(plain + ".t388")), builtIn(0));
    }
    EXPECT_EQ(entries(folder.filePath("Sub")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(".t388")));
}

// A typed name of an existing folder enters that folder with an empty name and writes nothing,
// by Save and by Return, as the desktop's dialogs do; a name typed there is written there.
TEST_F(FileDialogTest, ATypedFolderNameEntersTheFolderAndWritesNothing)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Sub"));
    const struct
    {
        QString typed;
        QString entered;
        bool viaReturn;
    } cases[] = {
        {"Sub", folder.filePath("Sub"), false},
        {other.path(), other.path(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = entries(folder.path()) + entries(folder.filePath("Sub")) + entries(other.path());
        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        ASSERT_NO_FATAL_FAILURE(dialogs->typeName(c.typed));
        if (c.viaReturn)
            harness->key(Qt::Key_Return);
        else
            clickKey(QStringLiteral("Save"));
        ASSERT_TRUE(harness->waitUntil([&] { return dialogs->shownByQt("QQuickFileDialogImpl") == c.entered; }));
        EXPECT_TRUE(save->property("visible").toBool());
        EXPECT_EQ(dialogs->typedName(), QString());
        EXPECT_FALSE(dialogs->key(QStringLiteral("Save"))->isEnabled());
        EXPECT_EQ(entries(folder.path()) + entries(folder.filePath("Sub")) + entries(other.path()), before)
            << "nothing written";
        harness->typeText(QStringLiteral("inside"));
        harness->key(Qt::Key_Return);
        ASSERT_TRUE(closed(save));
        EXPECT_EQ(readFile(QDir(c.entered).filePath("inside.t388")), builtIn(0));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Sub.t388")));
}

// The name field has the keyboard at every opening: a name typed at once, without a click,
// is the name saved.
TEST_F(FileDialogTest, TheNameFieldHasTheKeyboardAtEveryOpening)
{
    for (const QString &name : {QStringLiteral("at once"), QStringLiteral("again at once")}) {
        SCOPED_TRACE(name.toStdString());
        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        harness->typeText(name);
        EXPECT_EQ(dialogs->typedName(), name);
        harness->key(Qt::Key_Return);
        ASSERT_TRUE(closed(save));
        EXPECT_EQ(readFile(folder.filePath(name + ".t388")), builtIn(0));
    }
}

// The replace question's keys are in one place and of one size at every opening, so a click
// aimed at where one was lands on it again.
TEST_F(FileDialogTest, TheReplaceQuestionKeepsItsKeysInPlace)
{
    ASSERT_TRUE(writeFile(folder.filePath("taken.t388"), makePreset("TAKEN", 4)));
    QObject *question = page()->findChild<QObject *>("replacePresetDialog");
    ASSERT_TRUE(question);
    QRectF firstYes;
    QRectF firstNo;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        QObject *save = openWith("saveAsKey", "savePresetDialog");
        ASSERT_TRUE(save);
        ASSERT_NO_FATAL_FAILURE(dialogs->typeName("taken"));
        harness->key(Qt::Key_Return);
        ASSERT_TRUE(closed(save));
        ASSERT_TRUE(harness->waitUntil([&] { return question->property("visible").toBool(); }));
        harness->settle();
        const QRectF yes = FileDialogDriver::sceneRect(dialogs->key(QStringLiteral("Yes")));
        const QRectF no = FileDialogDriver::sceneRect(dialogs->key(QStringLiteral("No")));
        ASSERT_FALSE(yes.isEmpty() || no.isEmpty());
        EXPECT_LT(yes.right(), no.left()) << "Yes, then No";
        if (opening == 1) {
            firstYes = yes;
            firstNo = no;
        }
        EXPECT_EQ(yes, firstYes);
        EXPECT_EQ(no, firstNo);
        if (opening <= 2)
            harness->screenshot(QStringLiteral("replace-question-opening-%1").arg(opening), QRect(520, 320, 440, 260));
        clickKey(QStringLiteral("No"));
        ASSERT_TRUE(closed(question));
    }
}

// Where a part of Qt's dialog that the studio relies on is not found (as with another Qt
// version), a save writes no file under any name, a folder choice sets no folder and the
// question still asks; the log says once what was not found.
class MissingDialogPartTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        previousHandler = qInstallMessageHandler(&MissingDialogPartTest::collect);
    }
    void TearDown() override
    {
        setQtDialogPartNamesOverride(nullptr);
        qInstallMessageHandler(previousHandler);
        FileDialogTest::TearDown();
    }
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("Qt's own dialog")))
            logged().append(text);
        else
            previousHandler(type, context, text);
    }
    static QStringList &logged()
    {
        static QStringList lines;
        return lines;
    }
    static inline QtMessageHandler previousHandler = nullptr;
};

TEST_F(MissingDialogPartTest, ASaveIsRefusedRatherThanWrittenUnderAnotherName)
{
    QtDialogPartNames renamedDialog;
    renamedDialog.fileDialog = "QQuickFileDialogImplOfAnotherQt";
    QtDialogPartNames renamedField;
    renamedField.nameField = QStringLiteral("fileNameFieldOfAnotherQt");
    const struct
    {
        const char *name;
        const QtDialogPartNames *names;
        QString missing;
    } cases[] = {
        {"dialog", &renamedDialog, "QQuickFileDialogImplOfAnotherQt"},
        {"name field", &renamedField, "fileNameFieldOfAnotherQt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setQtDialogPartNamesOverride(c.names);
        logged().clear();
        for (int opening = 0; opening < 2; ++opening) {
            QObject *save = openWith("saveAsKey", "savePresetDialog");
            ASSERT_TRUE(save);
            QQuickItem *field = dialogs->nameField();
            ASSERT_TRUE(field);
            harness->click(field);
            harness->key(Qt::Key_A, Qt::ControlModifier);
            harness->typeText(QStringLiteral("Song #2"));
            // Qt's own dialog left alone enables Save only after Return.
            harness->key(Qt::Key_Return);
            harness->settle();
            if (save->property("visible").toBool())
                clickKey(QStringLiteral("Save"));
            ASSERT_TRUE(closed(save));
            EXPECT_EQ(entries(folder.path()), QStringList()) << "no file under any name";
            EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(".t388")));
        }
        EXPECT_EQ(bridge()->lastError(), QString("Tidak dapat membuat file preset: .t388"));
        ASSERT_EQ(logged().size(), 1) << logged().join('\n').toStdString();
        EXPECT_TRUE(logged().first().contains(c.missing)) << logged().first().toStdString();
        EXPECT_TRUE(logged().first().contains("Save T388 preset copy")) << logged().first().toStdString();
    }
}

TEST_F(MissingDialogPartTest, AFolderChoiceIsRefusedAndTheQuestionStillAsks)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("first"));
    click(item("libraryTab1"));
    QtDialogPartNames renamedDialog;
    renamedDialog.folderDialog = "QQuickFolderDialogImplOfAnotherQt";
    QtDialogPartNames renamedList;
    renamedList.folderList = QStringLiteral("folderListOfAnotherQt");
    for (const QtDialogPartNames *names : {&renamedDialog, &renamedList}) {
        setQtDialogPartNamesOverride(names);
        logged().clear();
        for (int opening = 0; opening < 2; ++opening) {
            QObject *folderDialog = openWith("folderKey", "presetFolderDialog");
            ASSERT_TRUE(folderDialog);
            ASSERT_TRUE(harness->waitUntil([&] { return dialogs->key("Open") && dialogs->key("Open")->isEnabled(); }));
            clickKey(QStringLiteral("Open"));
            ASSERT_TRUE(closed(folderDialog));
            EXPECT_EQ(bridge()->presetFolder(), folder.path()) << "no folder set";
            EXPECT_EQ(bridge()->lastError(), QString("Folder preset tidak valid."));
        }
        EXPECT_EQ(logged().size(), 1) << logged().join('\n').toStdString();
    }

    QtDialogPartNames renamedQuestion;
    renamedQuestion.messageDialog = "QQuickMessageDialogImplOfAnotherQt";
    setQtDialogPartNamesOverride(&renamedQuestion);
    logged().clear();
    const QByteArray taken = makePreset("TAKEN", 4);
    ASSERT_TRUE(writeFile(folder.filePath("taken.t388"), taken));
    QObject *question = page()->findChild<QObject *>("replacePresetDialog");
    for (int opening = 0; opening < 2; ++opening) {
        call("savePresetCopy", QUrl::fromLocalFile(folder.filePath("taken")));
        ASSERT_TRUE(harness->waitUntil([&] { return question->property("visible").toBool(); }));
        clickKey(QStringLiteral("No"));
        ASSERT_TRUE(closed(question));
        EXPECT_EQ(readFile(folder.filePath("taken.t388")), taken);
    }
    ASSERT_EQ(logged().size(), 1) << logged().join('\n').toStdString();
    EXPECT_TRUE(logged().first().contains("QQuickMessageDialogImplOfAnotherQt"));
}

} // namespace
