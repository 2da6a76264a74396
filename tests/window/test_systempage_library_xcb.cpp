// The System page's PC preset library card on the X server, driven by mouse clicks: a
// folder holding every kind of file, staging, the offline preview with edit persistence,
// saving a copy, and a connect that ends the preview.

#include "DesktopDialogDriver.h"
#include "SystemPageRig.h"

#include <QFileInfo>

// Registers the statically linked QML plugin, so that the page's QML types resolve inside this
// test binary.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;

namespace {

// Row borders that the listing test reads back. The first marks a row whose file failed the
// checks, and the second a row that passed them.
const QColor kInvalidBorder(QStringLiteral("#553A32"));
const QColor kValidBorder(QStringLiteral("#252D34"));
// The status text when nothing is staged. It also stays in place after a click on an invalid row,
// which shows that such a click leaves the status alone.
const QString kSeparation = QStringLiteral("PC library is separate from the 10 hardware slots");
// The offline hint that appears once a valid file is staged while no device is connected.
const QString kOfflineHint = QStringLiteral("Offline · press Preview to inspect and edit this preset");
// The status text once Preview has turned on offline edit mode, before any edit has persisted.
const QString kPreviewText =
    QStringLiteral("Offline preview/edit · verified PEQ/fader edits persist to the staged preset");

// Each test gets its own temporary folder through `folder`, which is removed when the fixture is
// destroyed. `valid` holds the bytes of the one clean preset, so a saved copy can be diffed
// against it byte by byte.
class LibraryCardTest : public SystemPageTest
{
protected:
    // Yes to the page's replace question, clicked.
    void answerYes()
    {
        // The question is a real message box that the driver finds on screen. A fatal assertion
        // here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
        // test.
        QMessageBox *box = DesktopDialogDriver().question();
        ASSERT_TRUE(box);
        DesktopDialogDriver::click(box->button(QMessageBox::Yes));
        // Checks that Yes closed the box and that no second dialog took its place.
        ASSERT_TRUE(DesktopDialogDriver::noneShown());
    }

    // A folder with every kind of file the card must tell apart.
    void fillFolder()
    {
        // fillFolder must run before the page scans the folder. The test only calls
        // setPresetFolder afterwards, so the listing sees every file.
        ASSERT_TRUE(folder.isValid());
        const QDir dir(folder.path());
        // Stored in the fixture so that the preview test can count exactly which bytes an edit
        // changed compared with this original.
        valid = makePreset("VALID ONE", 3);
        ASSERT_TRUE(writeFile(dir.filePath("a_valid.t388"), valid));
        QByteArray badSum = makePreset("BAD SUM", 4);
        // Bumping one byte keeps the file at its full size but breaks its checksum. The card lists
        // it as INVALID, and loadFile refuses it with the checksum text.
        badSum[300] = char(badSum.at(300) + 1);
        ASSERT_TRUE(writeFile(dir.filePath("b_badsum.t388"), badSum));
        // A 100-byte file has the wrong size. loadFile refuses it with the size message, which
        // names the 1144 bytes required.
        ASSERT_TRUE(writeFile(dir.filePath("c_short.t388"), QByteArray(100, '\x01')));
        // A valid preset with an empty name is still selectable. Its row falls back to the file
        // name "d_nameless.t388".
        ASSERT_TRUE(writeFile(dir.filePath("d_nameless.t388"), makePreset("", 5)));
        // The upper-case extension is still listed. The row shows the preset's own name, and
        // sourceName later keeps the file's case.
        ASSERT_TRUE(writeFile(dir.filePath("E_UPPER.T388"), makePreset("UPPER CASE", 6)));
        // A symbolic link to the valid file, a text file and a folder named like a preset are the
        // three entries that the listing must drop.
        ASSERT_TRUE(QFile::link(dir.filePath("a_valid.t388"), dir.filePath("f_link.t388")));
        ASSERT_TRUE(writeFile(dir.filePath("notes.txt"), "not a preset"));
        ASSERT_TRUE(dir.mkdir("g_folder.t388"));
    }

    // Rows are found by objectName, so index i means the i-th row of whichever tab is showing.
    QQuickItem *row(int index) { return item(QStringLiteral("presetRow%1").arg(index)); }
    QStringList rowTexts(int count, const char *field)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << textBelow(row(i), field);
        return out;
    }
    // The list view's count, which is 10 on the bank tab and the number of matching files on the
    // folder tab.
    int rowCount() { return item("pcPresetList")->property("count").toInt(); }

    QTemporaryDir folder;
    QByteArray valid;
};

TEST_F(LibraryCardTest, AFolderOfEveryKindOfFileListsOnlyPresetFilesInNameOrderWithInvalidRowsInert)
{
    fillFolder();
    ASSERT_TRUE(open(Link::Bluetooth));
    EXPECT_EQ(text("statusLine"), kSeparation);
    EXPECT_EQ(colour("statusLine"), kTextDim);
    EXPECT_EQ(text("stagedName"), QString("NO PRESET STAGED"));
    EXPECT_EQ(text("stagedBadge"), QString());

    // The built-in bank first: ten rows numbered 01..10.
    ASSERT_EQ(rowCount(), 10);
    EXPECT_EQ(textBelow(row(0), "rowNumber"), QString("01"));
    EXPECT_EQ(textBelow(row(9), "rowNumber"), QString("10"));
    // Bank rows are 40 px tall, while folder rows, checked later, are 34 px tall and carry no
    // description.
    EXPECT_EQ(row(0)->height(), 40);

    click(item("libraryTab1"));
    EXPECT_EQ(pageValue("pcLibraryTab").toInt(), 1);
    // The folder tab starts empty with a prompt, because no folder has been chosen yet.
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(text("emptyText"), QString("No .t388 files in selected folder"));
    EXPECT_EQ(text("folderPath"), QString("Choose a folder containing .t388 files"));
    EXPECT_EQ(colour("folderPath"), kTextDim);

    // What the folder dialog's accept does.
    ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    EXPECT_EQ(text("folderPath"), bridge()->presetFolder());
    EXPECT_FALSE(find("emptyText")->isVisible());
    // Of the eight entries written, only five plain files with the preset extension remain.
    ASSERT_EQ(rowCount(), 5) << "no symbolic link, text file or folder";
    // The order is by file name ignoring case. In byte order "E_UPPER" (0x45) would sort before
    // "a_valid" (0x61), yet it comes last. Valid rows show the decoded name, while invalid and
    // nameless rows show the file name.
    EXPECT_EQ(rowTexts(5, "rowName"),
              (QStringList{"VALID ONE", "b_badsum.t388", "c_short.t388", "d_nameless.t388", "UPPER CASE"}));
    EXPECT_EQ(rowTexts(5, "rowState"), (QStringList{"SELECT", "INVALID", "INVALID", "SELECT", "SELECT"}));
    EXPECT_EQ(rowTexts(5, "rowNumber"), (QStringList{"01", "02", "03", "04", "05"}));
    EXPECT_EQ(row(0)->height(), 34);
    EXPECT_FALSE(below(row(0), "rowDescription")->isVisible()) << "descriptions only on the bank tab";
    // The border is a grouped QML property, read as a QObject whose "color" is compared with the
    // two constants.
    EXPECT_EQ(row(1)->property("border").value<QObject *>()->property("color").value<QColor>(), kInvalidBorder);
    EXPECT_EQ(row(0)->property("border").value<QObject *>()->property("color").value<QColor>(), kValidBorder);
    EXPECT_EQ(below(row(1), "rowState")->property("color").value<QColor>(), kAmber);
    EXPECT_EQ(below(row(1), "rowNumber")->property("color").value<QColor>(), kTextDim);

    // An invalid row takes no click and no hover.
    harness->moveTo(harness->scenePoint(row(2)));
    // Hovering an invalid row leaves its base colour unchanged, whereas hovering the valid row 3
    // below changes it.
    EXPECT_EQ(row(2)->property("color").value<QColor>(), QColor("#0D1115"));
    click(row(2));
    // The click on an invalid row staged nothing, so the bridge still holds no preset.
    EXPECT_FALSE(bridge()->loaded());
    EXPECT_EQ(text("statusLine"), kSeparation);
    harness->moveTo(harness->scenePoint(row(3)));
    EXPECT_EQ(row(3)->property("color").value<QColor>(), QColor("#12181D"));

    // A valid row stages its file.
    click(row(4));
    ASSERT_TRUE(bridge()->loaded());
    EXPECT_EQ(bridge()->sourceName(), QString("E_UPPER.T388"));
    EXPECT_EQ(textBelow(row(4), "rowState"), QString("STAGED"));
    EXPECT_EQ(row(4)->property("color").value<QColor>(), QColor("#142328"));
    EXPECT_EQ(text("stagedName"), QString("UPPER CASE"));
    EXPECT_EQ(text("stagedBadge"), QString("STAGED"));
    EXPECT_EQ(text("statusLine"), kOfflineHint);
    EXPECT_EQ(text("previewUploadKey"), QString("Preview"));
    EXPECT_TRUE(item("previewUploadKey")->isEnabled());

    // Refresh picks up a new file; a folder that disappears lists nothing.
    ASSERT_TRUE(writeFile(QDir(folder.path()).filePath("a_added.t388"), makePreset("ADDED", 9)));
    // The new file does not appear on its own. The list is rebuilt only when Refresh is clicked.
    EXPECT_EQ(rowCount(), 5);
    click(item("refreshKey"));
    ASSERT_EQ(rowCount(), 6);
    EXPECT_EQ(textBelow(row(0), "rowName"), QString("ADDED"));
    // Removing the whole folder and refreshing gives an empty list and brings back the empty text.
    ASSERT_TRUE(folder.remove());
    click(item("refreshKey"));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(text("emptyText"), QString("No .t388 files in selected folder"));

    // Back on the bank tab the rows and their descriptions return.
    click(item("libraryTab0"));
    ASSERT_EQ(rowCount(), 10);
    EXPECT_TRUE(below(row(0), "rowDescription")->isVisible());
    // The folder row exists only on the folder tab, which is why later tests switch to tab 1
    // before using the folder key.
    EXPECT_FALSE(find("folderRow")->isVisible());
}

TEST_F(LibraryCardTest, EachStatusLineInItsColour)
{
    fillFolder();
    ASSERT_TRUE(open(Link::Usb));
    T388PresetFileBridge *bridge = this->bridge();
    EXPECT_EQ(text("statusLine"), kSeparation);

    // A refusal, in amber, over everything else; the next accepted load clears it.
    EXPECT_FALSE(bridge->loadFile(QUrl::fromLocalFile(QDir(folder.path()).filePath("c_short.t388"))));
    // Each refusal replaces the status in amber. The texts are compared exactly as the bridge
    // produces them.
    EXPECT_EQ(text("statusLine"), QString("File .t388 harus tepat 0x0478 (1144) byte; file ini 100 byte."));
    EXPECT_EQ(colour("statusLine"), kAmber);
    EXPECT_FALSE(bridge->loadFile(QUrl::fromLocalFile(QDir(folder.path()).filePath("b_badsum.t388"))));
    EXPECT_EQ(text("statusLine"),
              QString("Checksum .t388 tidak valid; import dibatalkan untuk menjaga byte/device safety."));
    // Index 7 is out of range, because the folder lists only rows 0 to 4.
    EXPECT_FALSE(bridge->loadFolderPreset(7));
    EXPECT_EQ(text("statusLine"), QString("Preset folder index tidak valid."));

    // An accepted load clears the amber refusal and brings back the dim offline hint.
    click(row(0));
    EXPECT_EQ(text("statusLine"), kOfflineHint);
    EXPECT_EQ(colour("statusLine"), kTextDim);

    // Online over USB the upload hint names the selected slot.
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    // Slot rows count from zero while the hint counts from one, so slotRow4 reads "slot 5".
    click(item("slotRow4"));
    EXPECT_EQ(text("statusLine"), QString("Staged only · editor remains T388 truth · Upload to hardware slot 5"));
    EXPECT_EQ(text("previewUploadKey"), QString("Upload"));
    EXPECT_TRUE(item("previewUploadKey")->isEnabled());
    EXPECT_EQ(text("stagedBadge"), QString("STAGED"));
}

TEST_F(LibraryCardTest, PreviewPersistsEditsCountsChangedBytesAndSaveAsWritesAT388Copy)
{
    fillFolder();
    ASSERT_TRUE(open(Link::Usb));
    T388PresetFileBridge *bridge = this->bridge();
    click(item("libraryTab1"));
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    click(row(0));
    ASSERT_TRUE(bridge->loaded());
    // A staged file does not track engine edits until Preview is pressed.
    EXPECT_FALSE(bridge->editTracking()) << "staged only";
    engine().editDevicePath(QStringLiteral("music.key"), 3);
    // The same edit made before Preview leaves the staged bytes untouched.
    EXPECT_FALSE(bridge->dirty()) << "no edit persists before the preview";

    click(item("previewUploadKey"));
    ASSERT_TRUE(pageValue("offlineEditMode").toBool()) << bridge->lastError().toStdString();
    EXPECT_EQ(text("previewUploadKey"), QString("Preview again"));
    EXPECT_EQ(text("stagedBadge"), QString("PREVIEW"));
    EXPECT_EQ(colour("stagedBadge"), kAccent);
    EXPECT_EQ(text("statusLine"), kPreviewText);
    // Preview edits the staged bytes only. The device slot list keeps its own names.
    EXPECT_EQ(text("slotName"), QString("SLOT 01")) << "the slot list is never filled from a file";

    engine().editDevicePath(QStringLiteral("music.key"), 3);
    // Made after Preview, the same edit now persists into the staged preset and marks it dirty.
    ASSERT_TRUE(bridge->dirty()) << bridge->lastError().toStdString();
    const int changed = bridge->changedByteCount();
    // At least two bytes change: the edited value and the checksum that keeps the image
    // consistent.
    EXPECT_GE(changed, 2) << "the value and the checksum";
    EXPECT_EQ(text("statusLine"), QStringLiteral("Verified edit · %1 changed byte(s) incl. checksum").arg(changed));
    EXPECT_EQ(text("stagedBadge"), QString("EDITED"));
    EXPECT_EQ(colour("stagedBadge"), kAmber);

    // "Save as" a name without an extension writes "<name>.t388", which becomes the reference.
    const QString bare = QDir(folder.path()).filePath("my copy");
    const QString written = bare + ".t388";
    // Calls the page function directly with a URL, without going through the file dialog. The
    // suffix is appended because the name has none.
    call("savePresetCopy", QUrl::fromLocalFile(bare));
    const QByteArray saved = readFile(written);
    ASSERT_EQ(saved.size(), 1144);
    // The saved copy keeps the full size and passes the same sum check as a clean preset.
    EXPECT_EQ(byteSum(saved), 0);
    int differences = 0;
    for (int i = 0; i < saved.size(); ++i)
        differences += saved.at(i) != valid.at(i) ? 1 : 0;
    // changedByteCount matches a byte-by-byte diff against the file first loaded, here `valid`.
    EXPECT_EQ(differences, changed);
    EXPECT_FALSE(QFileInfo::exists(bare));
    // The written copy becomes the new reference, so dirty clears while tracking stays on.
    EXPECT_FALSE(bridge->dirty());
    EXPECT_TRUE(bridge->editTracking()) << "saving leaves edit persistence on";
    EXPECT_EQ(text("stagedBadge"), QString("PREVIEW"));
    // Five earlier rows plus the copy make six, because saving into the shown folder triggers a
    // rescan.
    EXPECT_EQ(bridge->folderPresets().size(), 6) << "saved into the folder: rescanned";

    // The same name again: the page asks before it replaces the file.
    engine().editDevicePath(QStringLiteral("music.key"), 5);
    ASSERT_TRUE(bridge->dirty());
    call("savePresetCopy", QUrl::fromLocalFile(bare));
    // The replace question is a QML object found by objectName. It must be visible, and the file
    // must be untouched until it is answered.
    QObject *question = page()->findChild<QObject *>("replacePresetDialog");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->property("visible").toBool());
    EXPECT_EQ(question->property("text").toString(), "Replace " + written + "?");
    EXPECT_EQ(readFile(written), saved) << "nothing replaced before the answer";
    // Rejecting leaves the first copy's bytes. Only the later Yes overwrites it, again with a
    // valid sum.
    QMetaObject::invokeMethod(question, "reject");
    ASSERT_TRUE(DesktopDialogDriver::noneShown());
    EXPECT_EQ(readFile(written), saved);
    call("savePresetCopy", QUrl::fromLocalFile(bare));
    ASSERT_NO_FATAL_FAILURE(answerYes());
    EXPECT_NE(readFile(written), saved);
    EXPECT_EQ(byteSum(readFile(written)), 0);

    // Connecting ends the preview: later live edits stay out of the file.
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_FALSE(pageValue("offlineEditMode").toBool());
    EXPECT_EQ(text("stagedBadge"), QString("STAGED"));
    EXPECT_EQ(text("previewUploadKey"), QString("Upload"));
    EXPECT_TRUE(text("statusLine").startsWith("Staged only")) << text("statusLine").toStdString();
    engine().editDevicePath(QStringLiteral("music.key"), 1);
    EXPECT_FALSE(bridge->dirty());
}

} // namespace

namespace {

// "Save as" reads "Save" on its accept key, starts in the preset folder, then in the folder
// of the last copy, and writes a typed absolute path where it points, after the replace
// question when something stands there.
TEST_F(LibraryCardTest, SaveAsStartsInThePresetFolderThenTheLastFolderAndTakesATypedAbsolutePath)
{
    fillFolder();
    ASSERT_TRUE(open(Link::Bluetooth));
    ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    click(item("presetRow0"));
    ASSERT_TRUE(bridge()->loaded());
    // The driver finds the dialog windows that the page opens, so the test can type into them and
    // click them like a user.
    DesktopDialogDriver dialogs;
    QFileDialog *dialog = nullptr;
    // A fatal assertion inside the lambda only returns from it, which is why every call is wrapped
    // in ASSERT_NO_FATAL_FAILURE.
    const auto openDialog = [&] {
        click(item("saveAsKey"));
        dialog = dialogs.fileDialog();
        ASSERT_TRUE(dialog);
    };
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // The first "Save as" opens in the preset folder, not in the folder of the staged file.
    EXPECT_EQ(dialog->directory().path(), folder.path());
    EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(dialog)), QString("Save"));

    // An absolute path typed while the dialog shows the preset folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // An absolute path without a suffix. The dialog's default suffix, checked in the keys test,
    // makes the saved file "typed copy.t388".
    const QString typed = elsewhere.filePath("typed copy");
    const auto typeAndSave = [&](const QString &name) {
        DesktopDialogDriver::type(name);
        DesktopDialogDriver::click(DesktopDialogDriver::acceptKey(dialog));
    };
    ASSERT_NO_FATAL_FAILURE(typeAndSave(typed));
    ASSERT_TRUE(DesktopDialogDriver::noneShown());
    EXPECT_EQ(bridge()->lastError(), QString());
    // Row 0 was clicked on the bank tab, so the copy is the unedited built-in preset 0. The saved
    // copy also becomes the bridge's source path.
    EXPECT_EQ(readFile(typed + ".t388"), builtIn(0));
    EXPECT_EQ(bridge()->sourcePath(), typed + ".t388");

    // The next "Save as" starts where the last copy went; the same name asks first.
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // The dialog now remembers the folder of the last copy. A bare name typed there resolves to
    // the same file and raises the question.
    EXPECT_EQ(dialog->directory().path(), elsewhere.path());
    ASSERT_NO_FATAL_FAILURE(typeAndSave("typed copy"));
    QMessageBox *box = dialogs.question();
    ASSERT_TRUE(box);
    EXPECT_TRUE(page()->findChild<QObject *>("replacePresetDialog")->property("visible").toBool());
    EXPECT_EQ(box->text(), "Replace " + typed + ".t388?");
    // Escape dismisses the question, and no dialog remains shown.
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(DesktopDialogDriver::noneShown());
}

// "Save as" onto a symbolic link: the question names the link, and Yes makes the link a
// regular file holding the copy; the file it pointed at keeps its bytes, and a dangling
// link's target is not created. A link to a folder is a folder: no question, and the save
// is refused with its text.
TEST_F(LibraryCardTest, SaveAsOntoASymbolicLinkReplacesOnlyTheFileTheQuestionNames)
{
    ASSERT_TRUE(open(Link::Bluetooth));
    QTemporaryDir elsewhere;
    // This test does not call fillFolder. It uses the fixture's empty folder and builds its links
    // in it.
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    const QDir dir(folder.path());
    const QByteArray rock = makePreset("ROCK", 4);
    ASSERT_TRUE(writeFile(dir.filePath("a_rock.t388"), rock));
    ASSERT_TRUE(QFile::link(dir.filePath("a_rock.t388"), dir.filePath("e_link.t388")));
    const QString missing = QDir(elsewhere.path()).filePath("new.t388");
    // A dangling link whose target does not yet exist. Yes must replace the link itself and not
    // create the target.
    ASSERT_TRUE(QFile::link(missing, dir.filePath("f_dangling.t388")));
    // The bank row 1 is staged, so each copy written through a link holds built-in preset 1.
    click(item("presetRow1"));
    ASSERT_TRUE(bridge()->loaded());
    QObject *question = page()->findChild<QObject *>("replacePresetDialog");
    ASSERT_TRUE(question);

    for (const char *name : {"e_link", "f_dangling"}) {
        SCOPED_TRACE(name);
        const QString link = dir.filePath(QString::fromLatin1(name) + ".t388");
        call("savePresetCopy", QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name))));
        ASSERT_TRUE(question->property("visible").toBool());
        EXPECT_EQ(question->property("text").toString(), "Replace " + link + "?");
        ASSERT_NO_FATAL_FAILURE(answerYes());
        EXPECT_EQ(bridge()->lastError(), QString());
        // Yes replaced the link itself with a regular file, and the question named the link path,
        // not its target.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readFile(link), builtIn(1));
    }
    // The file that the first link pointed at keeps its bytes, and the dangling target is still
    // absent.
    EXPECT_EQ(readFile(dir.filePath("a_rock.t388")), rock);
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString toFolder = dir.filePath("g_to_folder.t388");
    // A link to a folder counts as a folder. No question is shown, and the bridge reports that it
    // could not create the file.
    ASSERT_TRUE(QFile::link(elsewhere.path(), toFolder));
    call("savePresetCopy", QUrl::fromLocalFile(dir.filePath("g_to_folder")));
    EXPECT_FALSE(question->property("visible").toBool());
    EXPECT_TRUE(DesktopDialogDriver::noneShown());
    EXPECT_EQ(bridge()->lastError(), "Tidak dapat membuat file preset: " + toFolder);
    EXPECT_EQ(QFileInfo(toFolder).symLinkTarget(), elsewhere.path());
    // The save wrote nothing into the linked folder, and the link still points at it.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(LibraryCardTest, TheKeysOpenTheirDialogsAndTheMassUploadWindow)
{
    ASSERT_TRUE(open(Link::Bluetooth));
    const struct
    {
        const char *key;
        const char *dialog;
        const char *title;
    } cases[] = {
        {"openKey", "openPresetDialog", "Open T388 preset"},
        {"folderKey", "presetFolderDialog", "Select folder containing T388 presets"},
        {"saveAsKey", "savePresetDialog", "Save T388 preset copy"},
    };
    // "Save as" is disabled until a preset is staged.
    EXPECT_FALSE(item("saveAsKey")->isEnabled()) << "nothing to save yet";
    click(item("presetRow0"));
    ASSERT_TRUE(item("saveAsKey")->isEnabled());
    // Switches to the folder tab, where the folder key is shown. The folder row is hidden on the
    // bank tab.
    click(item("libraryTab1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // Each QML dialog is found by objectName and stays hidden until its key is clicked. The
        // on-screen file dialog carries the same title.
        QObject *dialog = page()->findChild<QObject *>(c.dialog);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->property("title").toString(), QString(c.title));
        EXPECT_FALSE(dialog->property("visible").toBool());
        click(item(c.key));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, kStepWaitMs));
        QFileDialog *shown = DesktopDialogDriver().fileDialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->windowTitle(), QString(c.title));
        // Rejecting through the QML object closes the dialog, leaving the page ready for the next
        // key.
        QMetaObject::invokeMethod(dialog, "reject");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, kStepWaitMs));
    }
    QObject *save = page()->findChild<QObject *>("savePresetDialog");
    // The default suffix and the single name filter explain why names typed without an extension
    // are saved with ".t388".
    EXPECT_EQ(save->property("defaultSuffix").toString(), QString("t388"));
    EXPECT_EQ(save->property("nameFilters").toStringList(), QStringList{"T388 preset (*.t388)"});
    // Opening and cancelling the dialogs does not switch on edit tracking.
    EXPECT_FALSE(bridge()->editTracking());

    // "Mass" opens the transfer window, offline too.
    click(item("massKey"));
    // The mass transfer dialog is a separate QQuickWindow. The test waits for it to be both
    // visible and fully opaque.
    auto *mass = qobject_cast<QQuickWindow *>(page()->findChild<QObject *>("massPresetDialog"));
    ASSERT_TRUE(mass);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mass->isVisible() && mass->opacity() == 1.0; }, kStepWaitMs));
    // It is offered the ten presets of the built-in bank as sources, even while offline.
    EXPECT_EQ(mass->property("sourcePresets").toList().size(), 10);
    mass->close();
}

} // namespace
