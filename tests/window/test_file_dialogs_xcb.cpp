// The System page's file dialogs and its replace question on the X server, driven as a user
// drives them (typed keys, Return, Escape, clicks and double clicks on rows, arrow keys),
// with every file checked on disk: where each opening starts and what moves it (one folder
// last used, shared with the mass-upload window), which file a typed name writes or which
// folder it enters, which names are refused, the folder dialogs taking the folder shown
// unless a sub-folder was picked, the question that never replaces on a stray key, and the
// dialogs modal to the studio and centred over it.

#include "DesktopDialogDriver.h"
#include "DesktopDialogProbe.h"
#include "SystemPageRig.h"

#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <pwd.h>
#include <map>
#include <string>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;

namespace {

// How long a box of Qt's own may stay up before its test fails: far beyond what a loaded
// machine needs, far below the suite's limit for a whole test program.
constexpr int kBoxDeadlineMs = 90000;
constexpr int kHardDeadlineMs = 30000;

// Acts from inside the event loop of a box of Qt's own ("File not found", the Delete question)
// that the next step brings up over a dialog: Qt runs the box inside that step (a key press, a
// click), which returns only once the box has gone. Once the box is on the screen with the
// keyboard, `act` runs with it, once. A box still up at the deadline fails the test and is
// closed as Escape closes it, with every dialog, so the step returns; should the step still
// run half a minute later, the program ends with a message instead of at the suite's limit.
// Once the box has gone the watch ends, so the rest of the test runs free of its deadline.
class QtBoxWatch
{
public:
    QtBoxWatch(const QPointer<QFileDialog> &dialog, std::function<void(QMessageBox *)> act)
        : m_dialog(dialog)
        , m_act(std::move(act))
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this] { look(); });
        m_watch.start(20);
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] { giveUp(); });
        m_deadline.start(kBoxDeadlineMs);
        m_hardDeadline.setSingleShot(true);
        QObject::connect(&m_hardDeadline, &QTimer::timeout,
                         [] { qFatal("a step of the test still ran %d s after its deadline", kHardDeadlineMs / 1000); });
    }
    bool acted() const { return m_acted; }
    // The box's text, as it came up.
    QString text() const { return m_text; }

    QPointer<QMessageBox> box;

private:
    void look()
    {
        if (m_acted) {
            if (!box || !box->isVisible()) {
                m_watch.stop();
                m_deadline.stop();
            }
            return;
        }
        if (!m_dialog)
            return;
        const QList<QMessageBox *> boxes = m_dialog->findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly);
        for (QMessageBox *shown : boxes) {
            if (shown->isVisible() && shown->windowHandle() && shown->windowHandle()->isExposed()
                && QGuiApplication::focusWindow() == shown->windowHandle())
                box = shown;
        }
        if (!box)
            return;
        m_acted = true;
        m_text = box->text();
        m_act(box);
    }
    void giveUp()
    {
        ADD_FAILURE() << "still up " << kBoxDeadlineMs / 1000 << " s after the step began: "
                      << DesktopDialogDriver::describe(QApplication::activeModalWidget());
        m_hardDeadline.start(kHardDeadlineMs);
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget *top : tops) {
            if (!top->isVisible())
                continue;
            if (qobject_cast<QMessageBox *>(top))
                top->close();
            else if (auto *dialog = qobject_cast<QDialog *>(top))
                dialog->reject();
        }
        // Ends the studio's main loop where a test runs one; nothing where none runs.
        QCoreApplication::quit();
    }

    QPointer<QFileDialog> m_dialog;
    std::function<void(QMessageBox *)> m_act;
    QTimer m_watch;
    QTimer m_deadline;
    QTimer m_hardDeadline;
    bool m_acted = false;
    QString m_text;
};

class FileDialogTest : public SystemPageTest
{
protected:
    // The page offline with a preset folder of its own and a built-in preset staged.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openPage(QSize(1484, 920))); }

    void openPage(QSize size)
    {
        ASSERT_TRUE(folder.isValid() && other.isValid());
        ASSERT_TRUE(open(Link::Bluetooth, size));
        ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
        click(item("presetRow0"));
        ASSERT_TRUE(bridge()->loaded());
    }

    QObject *owner(const char *name) { return page()->findChild<QObject *>(QLatin1String(name)); }
    // Opens a dialog with its key on the library card, as a click does.
    QFileDialog *openWith(const char *key, const char *ownerName)
    {
        QObject *shownBy = owner(ownerName);
        if (!shownBy) {
            ADD_FAILURE() << "no " << ownerName;
            return nullptr;
        }
        click(item(key));
        QFileDialog *dialog = dialogs.fileDialog();
        if (dialog && !shownBy->property("visible").toBool())
            ADD_FAILURE() << ownerName << " did not open it";
        return dialog;
    }
    QFileDialog *saveAs() { return openWith("saveAsKey", "savePresetDialog"); }
    QFileDialog *openFile() { return openWith("openKey", "openPresetDialog"); }
    QFileDialog *chooseFolder() { return openWith("folderKey", "presetFolderDialog"); }

    // Types a name at once, without a click (or pastes it), and saves with Return or the
    // accept key.
    void saveTyped(QFileDialog *dialog, const QString &typed, bool viaReturn, bool pasted = false)
    {
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(DesktopDialogDriver::nameField(dialog)) << "the name field has the keyboard";
        if (pasted)
            DesktopDialogDriver::paste(typed);
        else
            DesktopDialogDriver::type(typed);
        ASSERT_EQ(DesktopDialogDriver::nameField(dialog)->text(), typed);
        if (viaReturn)
            DesktopDialogDriver::key(Qt::Key_Return);
        else
            clickAccept(dialog);
    }
    void clickAccept(QFileDialog *dialog)
    {
        QAbstractButton *accept = DesktopDialogDriver::acceptKey(dialog);
        ASSERT_TRUE(accept);
        ASSERT_TRUE(accept->isEnabled()) << DesktopDialogDriver::keyText(accept).toStdString();
        DesktopDialogDriver::click(accept);
    }
    static bool closed() { return DesktopDialogDriver::noneShown(); }
    // Runs each row of a table in turn. A row that failed leaves its dialog open; it is closed
    // here, so the next starts afresh.
    template <class Rows, class Run>
    static void eachRow(const Rows &rows, const Run &run)
    {
        for (const auto &row : rows) {
            SCOPED_TRACE(row.name);
            run(row);
            if (auto *left = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                left->reject();
            ASSERT_TRUE(closed());
        }
    }
    // The page's own question, once it asks.
    QMessageBox *question()
    {
        QMessageBox *box = dialogs.question();
        if (box && !owner("replacePresetDialog")->property("visible").toBool())
            ADD_FAILURE() << "the question is not the page's";
        return box;
    }
    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList everything() { return entries(folder.path()) + entries(folder.filePath("Sub")) + entries(other.path()); }
    QStringList localFolderNames()
    {
        QStringList names;
        for (const QVariant &entry : bridge()->property("folderPresets").toList())
            names << entry.toMap().value("fileName").toString();
        return names;
    }

    QTemporaryDir folder;
    QTemporaryDir other;
    DesktopDialogDriver dialogs;
};

// Each "Save as" opens where the last copy went (at first the preset folder) with an empty
// name field that has the keyboard, and each copy lands there and is listed under LOCAL FOLDER.
TEST_F(FileDialogTest, ThreeSaveAsInARowEachLandInThePresetFolderAndAreListed)
{
    const QString working = QDir::currentPath();
    for (const QString name : {"first", "second", "third"}) {
        SCOPED_TRACE(name.toStdString());
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        EXPECT_EQ(save->windowTitle(), QString("Save T388 preset copy"));
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Save"));
        EXPECT_EQ(save->directory().path(), folder.path());
        ASSERT_TRUE(DesktopDialogDriver::nameField(save));
        EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
        if (name == "second")
            DesktopDialogDriver::screenshot(QStringLiteral("save-dialog-name-focused"), window());
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, name, name != "first"));
        ASSERT_TRUE(closed());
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

// The file written is the name as typed, "#", "?" and "%" ordinary, accents and other
// scripts too, in the folder shown (where the last copy went) or where an absolute path
// points; ".t388" is added where the name has no suffix.
TEST_F(FileDialogTest, TheFileWrittenIsTheNameAsTyped)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    const struct
    {
        QString typed;
        QString written; // relative: in the folder the dialog starts in
        bool viaReturn;
    } cases[] = {
        {"Song #2", "Song #2.t388", false},
        {"what?", "what?.t388", true},
        {"a%41 %20 %zz", "a%41 %20 %zz.t388", true},
        {"café é", "café é.t388", false},
        {"日本 preset", "日本 preset.t388", true},
        {"two  spaces", "two  spaces.t388", false},
        {"caps.T388", "caps.T388", true},
        {"my.song", "my.song.t388", false},
        {"v1.2", "v1.2.t388", true},
        {"sub/relative #1", "sub/relative #1.t388", false},
        {"in sub too", "in sub too.t388", true},
        {other.filePath("absolute #1 %zz"), other.filePath("absolute #1 %zz.t388"), true},
    };
    const auto all = [&] { return everything() + entries(folder.filePath("sub")); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = all();
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        const QString written = QDir(save->directory()).filePath(c.written);
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, c.typed, c.viaReturn));
        ASSERT_TRUE(closed());
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(written), builtIn(0)) << written.toStdString();
        EXPECT_EQ(all().size(), before.size() + 1) << "one file more, no other";
    }
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("sub/in sub too.t388"))) << "the next started where the last went";
}

// Names that would make a hidden file, or name a folder, write nothing: an existing folder's
// name (and "..") enters that folder; a hidden name is refused with the save's text, also
// where such a file exists already, which stays as it is; so is a name whose file would be
// an existing folder, at once.
TEST_F(FileDialogTest, NamesThatMakeNoVisibleFileWriteNothing)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Sub"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("dir.t388"));
    const QByteArray hidden = makePreset("HIDDEN", 6);
    ASSERT_TRUE(writeFile(folder.filePath(".T388"), hidden));
    const struct
    {
        QString typed;
        QString entered; // the folder the dialog then shows; empty: the save is refused
        QString refusal;
        bool viaReturn;
    } cases[] = {
        {"Sub/", folder.filePath("Sub"), QString(), true},
        {"Sub", folder.filePath("Sub"), QString(), false},
        {"..", QFileInfo(folder.path()).absolutePath(), QString(), true},
        {".t388", QString(), folder.filePath(".t388"), true},
        {".T388", QString(), folder.filePath(".T388"), false},
        {".hidden", QString(), folder.filePath(".hidden.t388"), true},
        {"x.t388.t388", QString(), QString(), true}, // an ordinary name beside them
        {"New/", QString(), folder.filePath("New/.t388"), true},
        // A folder stands where the file would be written: no question, which the save could
        // not carry out, and the folder stays as it is.
        {"dir", QString(), folder.filePath("dir.t388"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = everything();
        QFileDialog *save = saveAs();
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, c.typed, c.viaReturn));
        if (!c.entered.isEmpty()) {
            ASSERT_TRUE(DesktopDialogDriver::shows(save, c.entered));
            EXPECT_TRUE(save->isVisible()) << "entering a folder saves nothing";
            DesktopDialogDriver::key(Qt::Key_Escape);
            ASSERT_TRUE(closed());
            EXPECT_EQ(everything(), before) << "nothing written";
            continue;
        }
        ASSERT_TRUE(closed()) << "no question";
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(readFile(folder.filePath(c.typed)), builtIn(0));
            ASSERT_TRUE(QFile::remove(folder.filePath(c.typed)));
            continue;
        }
        EXPECT_EQ(bridge()->lastError(), "Tidak dapat membuat file preset: " + c.refusal);
        EXPECT_EQ(everything(), before) << "nothing written";
    }
    EXPECT_EQ(readFile(folder.filePath(".T388")), hidden);
    EXPECT_EQ(entries(folder.filePath("dir.t388")), QStringList());
    // Neither the library nor the dialog lists a hidden file.
    bridge()->refreshPresetFolder();
    click(item("libraryTab1"));
    EXPECT_EQ(item("pcPresetList")->property("count").toInt(), 0);
    QFileDialog *open = openFile();
    ASSERT_TRUE(open);
    ASSERT_FALSE(DesktopDialogDriver::row(open, "Sub").isEmpty());
    EXPECT_FALSE(open->findChild<QAbstractItemView *>() == nullptr);
    auto *model = qobject_cast<QFileSystemModel *>(DesktopDialogDriver::folderView(open)->model());
    EXPECT_FALSE(model->index(folder.filePath(".T388")).isValid()
                 && DesktopDialogDriver::folderView(open)->visualRect(model->index(folder.filePath(".T388"))).isValid())
        << "no hidden file listed";
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
}

// Typing a name enables "Save" and Return saves; an emptied field disables it again.
TEST_F(FileDialogTest, TypingANameEnablesSaveAndReturnSaves)
{
    QFileDialog *save = saveAs();
    ASSERT_TRUE(save);
    QAbstractButton *accept = DesktopDialogDriver::acceptKey(save);
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->isEnabled()) << "no name yet";
    DesktopDialogDriver::type("k");
    EXPECT_TRUE(accept->isEnabled());
    DesktopDialogDriver::key(Qt::Key_Backspace);
    EXPECT_FALSE(accept->isEnabled());
    DesktopDialogDriver::type("keyed");
    EXPECT_TRUE(accept->isEnabled());
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(readFile(folder.filePath("keyed.t388")), builtIn(0));
}

// Ten "Save as" in a row, each after one that entered "Sub" by its typed name and was left
// with Escape: each opens in the preset folder with the keyboard in an empty name field, and
// the name typed at once is written there.
TEST_F(FileDialogTest, EveryOpeningAfterAFolderWasEnteredByNameStartsAfresh)
{
    for (const char *sub : {"aa", "Sub"})
        ASSERT_TRUE(QDir(folder.path()).mkdir(sub));
    ASSERT_TRUE(writeFile(folder.filePath("zz.t388"), makePreset("ZZ", 2)));
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        QFileDialog *save = saveAs();
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, "Sub", true));
        ASSERT_TRUE(DesktopDialogDriver::shows(save, folder.filePath("Sub")));
        DesktopDialogDriver::key(Qt::Key_Escape);
        ASSERT_TRUE(closed());

        save = saveAs();
        ASSERT_TRUE(save);
        EXPECT_EQ(save->directory().path(), folder.path());
        ASSERT_TRUE(DesktopDialogDriver::nameField(save));
        EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
        EXPECT_EQ(save->selectedFiles(), QStringList{folder.path()}) << "nothing selected";
        const QString name = QStringLiteral("lostc%1").arg(round);
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, name, true));
        ASSERT_TRUE(closed());
        EXPECT_EQ(readFile(folder.filePath(name + ".t388")), builtIn(0));
    }
    EXPECT_EQ(entries(folder.filePath("Sub")), QStringList());
    EXPECT_EQ(entries(folder.filePath("aa")), QStringList());
}

// Any folder a typed name enters ("Sub", "Sub/", "..", a quoted "\"Sub\"", the first of
// several quoted names "\"Sub\" \"x\"", "~", "~/", "~/Sub", an absolute path, by the accept
// key, by Return, or by Return in the list after Shift+Tab), the folder already shown
// included (".", "./", "~" at home, its own path with or without "/"), is entered and
// nothing is written; the name field is then empty with the keyboard in it and Save grey, as
// in the desktop's dialogs, and a name typed there at once is written there (the folder
// shown, named, leaves Qt's accept key grey: Return enters it). Each row starts where the
// copy before it went. A folder never listed before gets its listing only after it was
// entered: no completion list opens then for the name typed before.
TEST_F(FileDialogTest, AnyFolderEnteredByATypedNameEmptiesTheNameField)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Sub"));
    // A folder whose listing takes a while: it arrives after the folder was entered.
    const QString late = other.filePath("late");
    ASSERT_TRUE(QDir().mkpath(late));
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(QFile(QDir(late).filePath(QStringLiteral("late song %1.t388").arg(i))).open(QIODevice::WriteOnly));
    const QString home = QDir::homePath();
    const QString sub = folder.filePath("Sub");
    const QString homeSub = QDir(home).filePath("Sub");
    ASSERT_TRUE(QDir().mkpath(homeSub));
    enum Shown { Another, TheSame, NeverListed }; // the folder entered, beside the one shown
    const struct
    {
        QString typed;
        QString entered;
        bool viaReturn;
        Shown shown;
        bool inTheList = false; // Return pressed in the list, which the text leaves Qt's row of it selected in
    } cases[] = {
        {"Sub", sub, false, Another},
        {"..", folder.path(), true, Another},
        {"Sub", sub, true, Another, true},
        {"..", folder.path(), true, Another},
        // Read as Qt reads a text holding quotes: a list of names, the first acted on.
        {"\"Sub\"", sub, true, Another},
        {"..", folder.path(), true, Another},
        // Several quoted names: the first is the one Qt enters.
        {"\"Sub\" \"x\"", sub, false, Another},
        {"..", folder.path(), true, Another},
        {"Sub/", sub, true, Another},
        {".", sub, true, TheSame},
        {"./", sub, true, TheSame},
        {sub, sub, true, TheSame},
        {sub + "/", sub, true, TheSame},
        {"~", home, true, Another},
        {"~", home, true, TheSame},
        {"~/", home, true, TheSame},
        {home, home, true, TheSame},
        {"~/Sub", homeSub, true, Another},
        {other.path(), other.path(), true, Another},
        {late + "/", late, true, NeverListed},
        {"~/", home, false, Another},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = everything();
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        ASSERT_EQ(QDir(save->directory()) == QDir(c.entered), c.shown == TheSame) << "the row's folder shown";
        auto *model = qobject_cast<QFileSystemModel *>(DesktopDialogDriver::folderView(save)->model());
        ASSERT_TRUE(model);
        QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
        // A folder never listed is pasted: typed key by key, its listing would arrive while
        // the name is typed, as the completion list looks into it.
        if (c.inTheList) {
            ASSERT_TRUE(DesktopDialogDriver::listed(save));
            DesktopDialogDriver::type(c.typed);
            DesktopDialogDriver::key(Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), DesktopDialogDriver::folderView(save))
                << "Shift+Tab reaches the list";
            DesktopDialogDriver::key(Qt::Key_Return);
        } else {
            ASSERT_NO_FATAL_FAILURE(saveTyped(save, c.typed, c.viaReturn, c.shown == NeverListed));
        }
        ASSERT_TRUE(DesktopDialogDriver::shows(save, c.entered));
        EXPECT_TRUE(save->isVisible());
        EXPECT_EQ(everything(), before) << "nothing written";
        if (c.shown == NeverListed) {
            // The completion list hears of the listing in the same step as the folder list.
            ASSERT_TRUE(harness->waitUntil([&] {
                return std::any_of(listed.cbegin(), listed.cend(),
                                   [&](const QList<QVariant> &loaded) { return QDir(loaded.value(0).toString()) == QDir(c.entered); });
            })) << "the folder entered was listed";
        }
        ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(save) != nullptr; }))
            << "the name field has the keyboard";
        EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
        EXPECT_FALSE(DesktopDialogDriver::acceptKey(save)->isEnabled());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no completion list left open";
        const QString name = QStringLiteral("inside %1").arg(++n);
        DesktopDialogDriver::type(name);
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(closed());
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(QDir(c.entered).filePath(name + ".t388")), builtIn(0));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Sub.t388")));
    EXPECT_EQ(entries(home).filter(QStringLiteral("~")), QStringList()) << "no file named after the typed folder";
    EXPECT_EQ(entries(QFileInfo(sub).absolutePath()).filter(QStringLiteral("Subinside")), QStringList())
        << "no file beside the folder named after it";
}

// Qt's file dialogs act on the rows selected in their list before the typed text, and while
// a path is typed they select each folder the text passes through; such a folder was seen
// selected again after the file-system model inserted a row, with no signal. Each row here
// leaves the list in that state after the typing (the folder Qt would have left selected, put
// back silently), in "Save as", "Open file" or "Folder", after acts that pick nothing (a
// click on a column header, which sorts, a switch of view, the pointer moved across the list)
// where the row says, and then presses Return or clicks the accept key: the typed text
// decides, a folder it names is entered with the field emptied, and a name typed there lands
// there; "Open file" opens the file typed, "Folder" takes the folder typed. Meanwhile the
// accept key's label keeps saying what the typed text does.
TEST_F(FileDialogTest, TheTypedTextDecidesWhateverRowsQtLeftSelected)
{
    const QString a = other.filePath("A");
    const QString b = a + "/B";
    const QString c = b + "/C";
    const QString b2 = a + "/B2";
    for (const QString &path : {c, b2})
        ASSERT_TRUE(QDir().mkpath(path));
    const QString opened = c + "/open me.t388";
    const QString openedToo = c + "/open me too.t388";
    ASSERT_TRUE(writeFile(opened, makePreset("OPEN ME", 7)));
    ASSERT_TRUE(writeFile(openedToo, makePreset("OPEN ME TOO", 8)));
    enum class Accept { Return, Key };
    enum class Between { Nothing, HeaderClicksAndAViewSwitch, PointerAcrossTheList, TabThroughTheList };
    enum class Dialog { SaveAs, OpenFile, Folder };
    const struct
    {
        const char *name;
        QString start;    // the folder shown when the text is typed
        QString enter;    // typed first, with Return: a folder entered; empty: none
        QString typed;
        QString stale;    // the folder Qt left selected
        Accept accept;
        QString entered;  // the folder the typed text enters; empty: a file is written
        QString written;  // the file written, at once or by the name typed in the folder entered;
                          // the file opened; the folder taken
        Between between = Between::Nothing; // after the typing, before Qt's state is made
        Dialog dialog = Dialog::SaveAs;
    } cases[] = {
        {"the folder shown, by its path", b, {}, b, a, Accept::Return, b, b + "/in shown.t388"},
        {"the folder shown, by its path and \"/\"", b, {}, b + "/", a, Accept::Return, b, b + "/in shown 2.t388"},
        {"a subfolder, by its path", b, {}, c, b, Accept::Return, c, c + "/in sub.t388"},
        {"the parent, by its path", b, {}, a, other.path(), Accept::Return, a, a + "/in parent.t388"},
        {"a sibling, by its path", b, {}, b2, b, Accept::Return, b2, b2 + "/in sibling.t388"},
        {"a subfolder, the accept key", b, {}, c, b, Accept::Key, c, c + "/in sub 2.t388"},
        {"a name after a folder was entered", b, c, "a2", c, Accept::Return, {}, c + "/a2.t388"},
        {"a name after a folder was entered, the key", b, c, "a3", b, Accept::Key, {}, c + "/a3.t388"},
        {"a full file path typed elsewhere", folder.path(), {}, c + "/setup4", c, Accept::Return, {}, c + "/setup4.t388"},
        {"a full file path, the key", folder.path(), {}, c + "/setup5", c, Accept::Key, {}, c + "/setup5.t388"},
        {"a name after header clicks and a view switch", b, {}, "headed", c, Accept::Return, {}, b + "/headed.t388",
         Between::HeaderClicksAndAViewSwitch},
        {"a name after the pointer crossed the list, the key", b, {}, "crossed", c, Accept::Key, {},
         b + "/crossed.t388", Between::PointerAcrossTheList},
        {"a name, Shift+Tab into the list and Tab out of it, the key", b, {}, "tabbed", c, Accept::Key, {},
         b + "/tabbed.t388", Between::TabThroughTheList},
        {"open: a full file path", folder.path(), {}, opened, c, Accept::Return, {}, opened, Between::Nothing,
         Dialog::OpenFile},
        {"open: a full file path, the key", folder.path(), {}, openedToo, c, Accept::Key, {}, openedToo,
         Between::Nothing, Dialog::OpenFile},
        {"folder: a sibling, by its path", b, {}, b2, b, Accept::Return, {}, b2, Between::Nothing, Dialog::Folder},
        {"folder: a sibling, the key", b, {}, b2, b, Accept::Key, {}, b2, Between::Nothing, Dialog::Folder},
    };
    const auto all = [&] {
        QStringList found;
        for (const QString &path : {a, b, c, b2})
            found += entries(path);
        return everything() + found;
    };
    const auto openDialog = [&](Dialog dialog) -> QFileDialog * {
        switch (dialog) {
        case Dialog::SaveAs:
            return saveAs();
        case Dialog::OpenFile:
            return openFile();
        case Dialog::Folder:
            click(item("libraryTab1"));
            return chooseFolder();
        }
        return nullptr;
    };
    const auto run = [&](const auto &row) {
        QFileDialog *save = openDialog(row.dialog);
        ASSERT_TRUE(save);
        // To the row's start as a user goes there: its path typed, and Return. A folder dialog
        // takes a folder typed so: the next opening starts there.
        if (QDir(save->directory()) != QDir(row.start)) {
            ASSERT_NO_FATAL_FAILURE(saveTyped(save, row.start, true));
            if (row.dialog == Dialog::Folder) {
                ASSERT_TRUE(closed());
                save = openDialog(row.dialog);
                ASSERT_TRUE(save);
            }
            ASSERT_TRUE(DesktopDialogDriver::shows(save, row.start));
        }
        if (!row.enter.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(saveTyped(save, row.enter, true));
            ASSERT_TRUE(DesktopDialogDriver::shows(save, row.enter));
        }
        ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(save) != nullptr; }));
        ASSERT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
        const QStringList before = all();
        const QString sourceBefore = bridge()->sourcePath();
        DesktopDialogDriver::type(row.typed);
        ASSERT_EQ(DesktopDialogDriver::nameField(save)->text(), row.typed);
        if (row.between == Between::HeaderClicksAndAViewSwitch) {
            auto *details = qobject_cast<QTreeView *>(DesktopDialogDriver::folderView(save));
            ASSERT_TRUE(details) << "the detail view is shown, as Qt shows it at first";
            QHeaderView *header = details->header();
            // Twice on "Name": it sorts by name descending, then ascending again, as every
            // later dialog of the program shows it.
            for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
                DesktopDialogDriver::click(header->viewport(),
                                           QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                                                  header->height() / 2));
                ASSERT_EQ(header->sortIndicatorOrder(), order) << "the header click sorts";
            }
            // To the list and back: Qt keeps the view for the program's later dialogs.
            DesktopDialogDriver::click(save->findChild<QAbstractButton *>(QStringLiteral("listModeButton")));
            ASSERT_TRUE(qobject_cast<QListView *>(DesktopDialogDriver::folderView(save))) << "the list is shown";
            DesktopDialogDriver::click(save->findChild<QAbstractButton *>(QStringLiteral("detailModeButton")));
            ASSERT_EQ(DesktopDialogDriver::folderView(save), details) << "the detail view is shown again";
        }
        if (row.between == Between::PointerAcrossTheList) {
            ASSERT_TRUE(DesktopDialogDriver::listed(save));
            // From the name field across the rows, as Qt's window hears a pointer move; the
            // widget overload would warp X's pointer and leave its moves for later.
            QWidget *viewport = DesktopDialogDriver::folderView(save)->viewport();
            QWindow *window = save->windowHandle();
            QTest::mouseMove(window, DesktopDialogDriver::nameField(save)->mapTo(save, QPoint(4, 4)));
            for (int step = 0; step <= 10; ++step)
                QTest::mouseMove(window, viewport->mapTo(save, QPoint(viewport->width() * step / 10,
                                                                      viewport->height() * step / 10)));
        }

        if (row.between == Between::TabThroughTheList) {
            ASSERT_TRUE(DesktopDialogDriver::listed(save));
            QAbstractItemView *list = DesktopDialogDriver::folderView(save);
            DesktopDialogDriver::key(Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), list) << "Shift+Tab reaches the list";
            // Left selected by Qt, unsignalled, while the list has the keyboard: Tab leaves it
            // with that row there.
            {
                const QSignalBlocker quiet(list->selectionModel());
                list->selectionModel()->select(qobject_cast<QFileSystemModel *>(list->model())->index(row.stale),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            DesktopDialogDriver::key(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), list) << "Tab leaves the list";
        }

        // Qt's state after a pending unselect was dropped: the folder selected again ahead of
        // what Qt selected for the typed text, and nothing told.
        QAbstractItemView *list = DesktopDialogDriver::folderView(save);
        ASSERT_TRUE(list);
        auto *model = qobject_cast<QFileSystemModel *>(list->model());
        const QModelIndex staleRow = model->index(row.stale);
        ASSERT_TRUE(staleRow.isValid());
        QItemSelectionModel *selection = list->selectionModel();
        const auto leaveTheFolderSelected = [&] {
            const QSignalBlocker quiet(selection);
            const QModelIndexList qtsOwn = selection->selectedRows();
            selection->select(staleRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            for (const QModelIndex &own : qtsOwn)
                selection->select(own, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        QAbstractButton *acceptKey = DesktopDialogDriver::acceptKey(save);
        ASSERT_TRUE(acceptKey);
        const QString typedLabel = DesktopDialogDriver::keyText(acceptKey);
        const bool typedEnabled = acceptKey->isEnabled();
        leaveTheFolderSelected();
        ASSERT_EQ(save->selectedFiles().value(0), row.stale) << "Qt would act on the folder left selected";
        // Where a row is inserted ahead of a selected one, the selection signals a change that
        // selects and unselects nothing, and Qt works the accept key out again from the rows
        // selected: it must still say what the typed text does.
        emit selection->selectionChanged(QItemSelection(), QItemSelection());
        EXPECT_EQ(DesktopDialogDriver::keyText(acceptKey), typedLabel) << "the accept key's label";
        EXPECT_EQ(acceptKey->isEnabled(), typedEnabled) << "the accept key enabled";
        // The folder may come back once more before the key.
        leaveTheFolderSelected();
        ASSERT_EQ(save->selectedFiles().value(0), row.stale) << "Qt would act on the folder left selected";

        if (row.between == Between::HeaderClicksAndAViewSwitch)
            DesktopDialogDriver::click(DesktopDialogDriver::nameField(save));
        if (row.accept == Accept::Return)
            DesktopDialogDriver::key(Qt::Key_Return);
        else
            ASSERT_NO_FATAL_FAILURE(clickAccept(save));

        if (row.dialog != Dialog::SaveAs) {
            ASSERT_TRUE(closed()) << "the dialog still shows " << save->directory().path().toStdString();
            EXPECT_EQ(bridge()->lastError(), QString());
            if (row.dialog == Dialog::OpenFile)
                EXPECT_EQ(bridge()->sourcePath(), row.written) << "before: " << sourceBefore.toStdString();
            else
                EXPECT_EQ(bridge()->presetFolder(), row.written);
            EXPECT_EQ(all(), before) << "nothing written";
            return;
        }
        if (!row.entered.isEmpty()) {
            ASSERT_TRUE(DesktopDialogDriver::shows(save, row.entered))
                << "shows " << save->directory().path().toStdString();
            ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(save) != nullptr; }))
                << "the name field has the keyboard";
            EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
            EXPECT_EQ(all(), before) << "nothing written";
            DesktopDialogDriver::type(QFileInfo(row.written).completeBaseName());
            DesktopDialogDriver::key(Qt::Key_Return);
        }
        ASSERT_TRUE(closed()) << "the dialog still shows " << save->directory().path().toStdString();
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(row.written), builtIn(0)) << row.written.toStdString();
        EXPECT_EQ(all().size(), before.size() + 1) << "one file more, no other";
    };
    eachRow(cases, run);
}

// The same state as Qt really makes it: a path to a file in a folder is typed, and files made
// in the folders on that path meanwhile make the file-system model insert and sort rows
// before Return. Every file lands where the text says.
TEST_F(FileDialogTest, FilesMadeOnTheTypedPathBeforeReturnChangeNothing)
{
    // Two deep folders: the file is typed into the one the dialog does not start in (each
    // opening starts where the copy before went), so every path is typed elsewhere.
    const QString targets[] = {other.filePath("A/B/C"), other.filePath("X/Y/Z")};
    for (const QString &target : targets)
        ASSERT_TRUE(QDir().mkpath(target));
    constexpr int kRounds = 30;
    std::map<std::string, int> landed;
    int made = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        const QString start = save->directory().path();
        const QString target = QDir(start) == QDir(targets[0]) ? targets[1] : targets[0];
        const QString above = QFileInfo(QFileInfo(target).absolutePath()).absolutePath();
        auto *model = qobject_cast<QFileSystemModel *>(DesktopDialogDriver::folderView(save)->model());
        ASSERT_TRUE(model);
        const QString name = QStringLiteral("setup%1").arg(round);
        // Typed key by key, so the completion list looks into each folder on the way and the
        // model lists and watches it.
        DesktopDialogDriver::type(target + "/" + name);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy sorted(model, &QAbstractItemModel::layoutChanged);
        const auto insertedIn = [&](const QString &path) {
            return std::any_of(inserted.cbegin(), inserted.cend(), [&](const QList<QVariant> &rows) {
                return QDir(model->filePath(rows.value(0).toModelIndex())) == QDir(path);
            });
        };
        for (const QString &in : {target, above}) {
            QFile file(QDir(in).filePath(QStringLiteral("made %1.t388").arg(++made)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(harness->waitUntil([&] { return insertedIn(target) && insertedIn(above) && !sorted.isEmpty(); }))
            << "the model inserted rows in the folder " << insertedIn(target) << ", two above it "
            << insertedIn(above) << ", sorted " << sorted.size();
        const QPointer<QFileDialog> shown = save;
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(harness->waitUntil(
            [&] { return !shown || !shown->isVisible() || QDir(shown->directory()) != QDir(start); }));
        if (shown && shown->isVisible()) {
            landed["nothing; the dialog entered " + shown->directory().path().toStdString()]++;
            DesktopDialogDriver::key(Qt::Key_Escape);
            ASSERT_TRUE(closed());
        }
        for (const QString &in : {folder.path(), other.path(), above, QFileInfo(target).absolutePath(), target}) {
            if (QFileInfo::exists(QDir(in).filePath(name + ".t388")))
                landed[in == target ? "where typed" : in.toStdString()]++;
        }
    }
    EXPECT_EQ(landed, (std::map<std::string, int>{{"where typed", kRounds}}));
}

// "~" is read as Qt reads it: an entry of that name in the folder shown comes first, and
// "~name" is that account's home, not one's own. Each is entered and the name field emptied.
TEST_F(FileDialogTest, ATildeEntersWhatQtReadsItAs)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("~"));
    // Another account whose home is a folder the dialog can show, unlike this test's own home.
    QString account;
    QString accountHome;
    setpwent();
    while (const passwd *entry = getpwent()) {
        const QFileInfo home(QString::fromLocal8Bit(entry->pw_dir));
        if (home.isDir() && home.isReadable() && home.isExecutable() && home.canonicalFilePath() != "/"
            && home.canonicalFilePath() != QFileInfo(QDir::homePath()).canonicalFilePath()) {
            account = QString::fromLocal8Bit(entry->pw_name);
            accountHome = home.absoluteFilePath();
            break;
        }
    }
    endpwent();
    ASSERT_FALSE(account.isEmpty()) << "no account with a home of its own";
    const struct
    {
        QString typed;
        QString entered;
    } cases[] = {
        {"~", folder.filePath("~")},
        {"~/", folder.filePath("~")},
        {"~" + account, accountHome},
        {"~" + account + "/", accountHome},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = everything();
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        ASSERT_EQ(QDir(save->directory()), QDir(folder.path()));
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, c.typed, true));
        ASSERT_TRUE(DesktopDialogDriver::shows(save, c.entered)) << "shows " << save->directory().path().toStdString();
        ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(save) != nullptr; }));
        EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
        DesktopDialogDriver::key(Qt::Key_Escape);
        ASSERT_TRUE(closed());
        EXPECT_EQ(everything(), before) << "nothing written";
    }
    EXPECT_EQ(entries(folder.filePath("~")), QStringList());
}

// A folder picked in the list enters that folder and keeps the name typed, as Qt's double
// click does, and the next key saves it there; a name that entered no folder (Qt's "File not
// found" and "Directory not found", or a file's name in the folder dialog) stays in the field
// with the keyboard, and the keys typed next join it.
TEST_F(FileDialogTest, ANameThatEntersNoFolderStaysInTheField)
{
    // The copy goes to Sub, where the next dialogs then start.
    const QString sub = folder.filePath("Sub");
    ASSERT_TRUE(QDir().mkpath(QDir(sub).filePath("archive")));
    const QByteArray one = makePreset("MISSING ONE", 1);
    ASSERT_TRUE(writeFile(QDir(sub).filePath("missing one.t388"), one));

    // "Save as": "song" typed, the Sub row picked and the accept key, which reads "Open" then.
    const QPointer<QFileDialog> save = saveAs();
    ASSERT_TRUE(save);
    DesktopDialogDriver::type("song");
    DesktopDialogDriver::clickRow(save, "Sub");
    EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Open"));
    ASSERT_NO_FATAL_FAILURE(clickAccept(save));
    ASSERT_TRUE(DesktopDialogDriver::shows(save, sub));
    QLineEdit *field = save->findChild<QLineEdit *>();
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_EQ(field->text(), QString("song"));
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(readFile(QDir(sub).filePath("song.t388")), builtIn(0));

    // "Open file" and "Folder": a name that names nothing, Return, and Qt's box answered.
    const struct
    {
        const char *name;
        bool folderDialog;
        QString typed;
        QString box;
        QString next;
    } cases[] = {
        {"open", false, "missing", "missing\nFile not found.\nPlease verify the correct file name was given.", " one.t388"},
        {"folder", true, "arch", "arch\nDirectory not found.\nPlease verify the correct directory name was given.", "ive"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderDialog)
            click(item("libraryTab1"));
        QFileDialog *dialog = c.folderDialog ? chooseFolder() : openFile();
        ASSERT_TRUE(dialog);
        QtBoxWatch watch(dialog, [](QMessageBox *) { DesktopDialogDriver::key(Qt::Key_Return); });
        DesktopDialogDriver::type(c.typed);
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(watch.acted()) << "Qt's box came up";
        EXPECT_EQ(watch.text(), c.box);
        ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(dialog) != nullptr; }))
            << "the name field has the keyboard";
        EXPECT_EQ(DesktopDialogDriver::nameField(dialog)->text(), c.typed);
        DesktopDialogDriver::type(c.next);
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(closed());
        EXPECT_EQ(bridge()->lastError(), QString());
    }
    EXPECT_EQ(bridge()->sourcePath(), QDir(sub).filePath("missing one.t388"));
    EXPECT_EQ(bridge()->presetFolder(), QDir(sub).filePath("archive"));
    EXPECT_EQ(readFile(QDir(sub).filePath("missing one.t388")), one);

    // "Folder" and the name of a file: no folder is named, so Return does nothing, without a
    // word, and the name stays in the field with the keyboard.
    const QString archive = QDir(sub).filePath("archive");
    ASSERT_TRUE(writeFile(QDir(archive).filePath("kept.t388"), one));
    QFileDialog *folderDialog = chooseFolder();
    ASSERT_TRUE(folderDialog);
    ASSERT_EQ(QDir(folderDialog->directory()), QDir(archive));
    DesktopDialogDriver::type("kept.t388");
    DesktopDialogDriver::key(Qt::Key_Return);
    EXPECT_TRUE(folderDialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), folderDialog) << "no box";
    EXPECT_EQ(QDir(folderDialog->directory()), QDir(archive));
    ASSERT_TRUE(DesktopDialogDriver::nameField(folderDialog));
    EXPECT_EQ(DesktopDialogDriver::nameField(folderDialog)->text(), QString("kept.t388"));
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), archive);
    EXPECT_EQ(readFile(QDir(archive).filePath("kept.t388")), one);
}

// Whatever selects a folder after a name was typed is a pick, and the dialog enters that
// folder as Qt's own dialog does, with the typed name kept: Qt's "Create New Folder" (its
// name typed over "New Folder" and finished by a click on the accept key, a click in the name
// field and Return, Tab and the accept key, or Return in the editor and the accept key, where
// the editor hands its Return on to the list: the pick is Qt's selection of the new folder),
// a folder reached with the arrow keys or End, a double click, Return in the list, two
// folders deep. Before the folder is entered the accept key reads "Open", as Return then
// acts; once it is entered the key reads "Save". A folder entered by the accept key gives the
// name field the keyboard; one entered from the list leaves it in the list, as in Qt's own
// dialog, where no row is selected now: Return in either saves the name there.
TEST_F(FileDialogTest, AFolderPickedAfterTypingIsEnteredAndReturnSavesTheNameThere)
{
    const auto newFolder = [](std::function<void(QFileDialog *)> finish) {
        return [finish](QFileDialog *save) {
            auto *make = save->findChild<QAbstractButton *>(QStringLiteral("newFolderButton"));
            ASSERT_TRUE(make && make->isVisible() && make->isEnabled());
            DesktopDialogDriver::click(make);
            QAbstractItemView *list = DesktopDialogDriver::folderView(save);
            ASSERT_TRUE(list);
            QLineEdit *editor = nullptr;
            ASSERT_TRUE(WindowHarness::waitUntil([&] {
                editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return editor && list->viewport()->isAncestorOf(editor);
            })) << "the new folder's name is being edited";
            EXPECT_EQ(editor->text(), QString("New Folder"));
            DesktopDialogDriver::type("Fresh");
            ASSERT_NO_FATAL_FAILURE(finish(save));
        };
    };
    const auto clickAcceptReadingOpen = [this](QFileDialog *save) {
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Open"));
        ASSERT_NO_FATAL_FAILURE(clickAccept(save));
    };
    const auto intoTheList = [](QFileDialog *save) {
        ASSERT_FALSE(DesktopDialogDriver::row(save, "beta").isEmpty());
        DesktopDialogDriver::key(Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), DesktopDialogDriver::folderView(save)) << "Shift+Tab reaches the list";
    };
    // Return in the list on the folder selected there, which the key names first.
    const auto enterWithReturn = [](QFileDialog *save, const QString &folder) {
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Open"));
        ASSERT_EQ(save->selectedFiles(), QStringList{folder}) << "the folder selected";
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(DesktopDialogDriver::shows(save, folder));
    };
    enum class Keyboard { Field, List }; // where the keyboard is once the folder is entered
    const struct
    {
        const char *name;
        QString picked; // the folder entered, in the row's start folder
        std::function<void(QFileDialog *)> pick;
        Keyboard keyboard = Keyboard::Field;
    } cases[] = {
        {"a new folder, the accept key", "Fresh", newFolder(clickAcceptReadingOpen)},
        {"a new folder, a click in the name field and Return", "Fresh", newFolder([](QFileDialog *save) {
             DesktopDialogDriver::click(save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
             ASSERT_EQ(QApplication::focusWidget(), save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
             EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Open"));
             DesktopDialogDriver::key(Qt::Key_Return);
         })},
        {"a new folder, Tab and the accept key", "Fresh", newFolder([&](QFileDialog *save) {
             DesktopDialogDriver::key(Qt::Key_Tab);
             clickAcceptReadingOpen(save);
         })},
        {"a new folder, Return in the editor and the accept key", "Fresh", newFolder([&](QFileDialog *save) {
             DesktopDialogDriver::key(Qt::Key_Return);
             clickAcceptReadingOpen(save);
         })},
        {"the arrow keys, the accept key", "beta",
         [&](QFileDialog *save) {
             ASSERT_NO_FATAL_FAILURE(intoTheList(save));
             DesktopDialogDriver::key(Qt::Key_Down);
             DesktopDialogDriver::key(Qt::Key_Down);
             clickAcceptReadingOpen(save);
         }},
        {"End, the accept key", "beta",
         [&](QFileDialog *save) {
             ASSERT_NO_FATAL_FAILURE(intoTheList(save));
             DesktopDialogDriver::key(Qt::Key_End);
             clickAcceptReadingOpen(save);
         }},
        {"a double click", "beta", [](QFileDialog *save) { DesktopDialogDriver::doubleClickRow(save, "beta"); },
         Keyboard::List},
        {"the arrow keys and Return in the list", "beta",
         [&](QFileDialog *save) {
             ASSERT_NO_FATAL_FAILURE(intoTheList(save));
             DesktopDialogDriver::key(Qt::Key_Down);
             DesktopDialogDriver::key(Qt::Key_Down);
             EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Open"));
             DesktopDialogDriver::key(Qt::Key_Return);
         },
         Keyboard::List},
        {"Home, Down and Return in the list, two folders deep", "beta/deep",
         [&](QFileDialog *save) {
             ASSERT_NO_FATAL_FAILURE(intoTheList(save));
             const QString start = save->directory().path();
             DesktopDialogDriver::key(Qt::Key_Home);
             DesktopDialogDriver::key(Qt::Key_Down);
             ASSERT_NO_FATAL_FAILURE(enterWithReturn(save, start + "/beta"));
             ASSERT_FALSE(DesktopDialogDriver::row(save, "deep").isEmpty());
             EXPECT_EQ(QApplication::focusWidget(), DesktopDialogDriver::folderView(save))
                 << "the list keeps the keyboard";
             DesktopDialogDriver::key(Qt::Key_Down);
             ASSERT_NO_FATAL_FAILURE(enterWithReturn(save, start + "/beta/deep"));
         },
         Keyboard::List},
    };
    const auto shownText = [](const QPointer<QFileDialog> &dialog) {
        return dialog ? dialog->directory().path().toStdString() : std::string("nothing: the dialog closed");
    };
    int n = 0;
    const auto run = [&](const auto &c) {
        // Each row starts in a folder of its own: holding only the new folder, or two folders.
        const QString start = other.filePath(QStringLiteral("picks/%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(start));
        if (c.picked != "Fresh") {
            for (const char *sub : {"alpha", "beta/deep"})
                ASSERT_TRUE(QDir(start).mkpath(sub));
        }
        const QPointer<QFileDialog> save = saveAs();
        ASSERT_TRUE(save);
        if (QDir(save->directory()) != QDir(start)) {
            ASSERT_NO_FATAL_FAILURE(saveTyped(save, start, true));
            ASSERT_TRUE(DesktopDialogDriver::shows(save, start));
        }
        const QPointer<QLineEdit> field = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(harness->waitUntil([&] { return QApplication::focusWidget() == field; }));
        const QString name = QStringLiteral("song %1").arg(n);
        DesktopDialogDriver::type(name);

        ASSERT_NO_FATAL_FAILURE(c.pick(save));
        const QString picked = QDir(start).filePath(c.picked);
        ASSERT_TRUE(DesktopDialogDriver::shows(save, picked)) << "shows " << shownText(save);
        EXPECT_EQ(field->text(), name) << "the typed name is kept";
        QWidget *keyboard =
            c.keyboard == Keyboard::Field ? static_cast<QWidget *>(field) : DesktopDialogDriver::folderView(save);
        ASSERT_TRUE(harness->waitUntil([&] { return QApplication::focusWidget() == keyboard; }))
            << "the " << (c.keyboard == Keyboard::Field ? "name field" : "list") << " has the keyboard; it is in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        if (c.keyboard == Keyboard::List) {
            EXPECT_FALSE(DesktopDialogDriver::rowSelected(save)) << "no row selected";
        }
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), QString("Save"));
        if (n == 1)
            DesktopDialogDriver::screenshot(QStringLiteral("save-dialog-new-folder-entered"), window());
        if (QString(c.name) == "a double click")
            DesktopDialogDriver::screenshot(QStringLiteral("save-dialog-list-keeps-the-keyboard"), window());
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(closed()) << "Return saved nothing; the dialog shows " << shownText(save);
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(QDir(picked).filePath(name + ".t388")), builtIn(0));
        EXPECT_EQ(entries(start).filter(QStringLiteral(".t388")), QStringList()) << "nothing beside the folder";
    };
    eachRow(cases, run);
}

// Return or Enter in the list with no row selected does what the accept key does, in the
// folder shown: "Save as" saves the typed name there, "Open file" opens the file named,
// "Folder" takes the folder shown; a row still current but unselected (after a click in the
// list's empty area or on a header) is not acted on. Meanwhile the list keeps the keyboard as
// in Qt's own dialog: Backspace goes up, a letter picks a row by its name. The rows Qt selects
// again at Back and Forward pick nothing when a name was typed last. A folder entered by the
// accept key with the name field empty gives that field the keyboard, so Return there then
// closes nothing. Before the last key the key's label says what the key does.
TEST_F(FileDialogTest, WithNoRowSelectedReturnInTheListDoesWhatTheAcceptKeyDoes)
{
    enum class Dialog { SaveAs, OpenFile, Folder };
    enum class Keyboard { Field, List };
    // Helpers for the acts: each in the dialog shown, the row's start folder and typed name.
    const auto typeName = [](QFileDialog *, const QString &, const QString &name) { DesktopDialogDriver::type(name); };
    const auto clickHeaderTwice = [](QFileDialog *dialog) {
        auto *details = qobject_cast<QTreeView *>(DesktopDialogDriver::folderView(dialog));
        ASSERT_TRUE(details) << "the detail view is shown, as Qt shows it at first";
        QHeaderView *header = details->header();
        // Twice on "Name": by name descending, then ascending again, as later dialogs show it.
        for (int click = 0; click < 2; ++click)
            DesktopDialogDriver::click(
                header->viewport(),
                QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        ASSERT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    };
    const auto clickNameField = [](QFileDialog *dialog) {
        DesktopDialogDriver::click(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
    };
    const auto enter = [](QFileDialog *dialog, const QString &folder) {
        DesktopDialogDriver::doubleClickRow(dialog, QFileInfo(folder).fileName());
        ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder));
    };
    const auto history = [](QFileDialog *dialog, const char *key, const QString &folder) {
        auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(key));
        ASSERT_TRUE(button && button->isEnabled()) << key;
        DesktopDialogDriver::click(button);
        ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder));
    };
    // Back from the list by a key: Alt+Left, the Back key's shortcut, or the Back key itself,
    // which the list takes.
    const auto backByKey = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [=](QFileDialog *dialog, const QString &start, const QString &name) {
            typeName(dialog, start, name);
            ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
            clickNameField(dialog);
            DesktopDialogDriver::type(" more");
            DesktopDialogDriver::key(Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), DesktopDialogDriver::folderView(dialog));
            DesktopDialogDriver::key(key, modifiers);
            ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start)) << "the key goes back";
        };
    };
    const auto labelReads = [](QFileDialog *dialog, const QString &label) {
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(dialog)), label);
    };
    const struct
    {
        const char *name;
        Dialog dialog;
        std::function<void(QFileDialog *, const QString &start, const QString &name)> acts;
        QString shown;     // the folder shown at the last key, in the start folder
        Keyboard keyboard; // where the keyboard is then
        QString label;     // the accept key's label then
        QString result;    // the file written or opened, or the folder taken, in the start folder
        Qt::Key last = Qt::Key_Return;
    } cases[] = {
        {"a folder clicked, a name typed, a header click", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             DesktopDialogDriver::clickRow(dialog, "beta");
             clickNameField(dialog);
             typeName(dialog, start, name);
             ASSERT_NO_FATAL_FAILURE(clickHeaderTwice(dialog));
         },
         "", Keyboard::List, "Save", "%1.t388"},
        {"a folder clicked, a name typed, a click in the list's empty area, Enter", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             DesktopDialogDriver::clickRow(dialog, "beta");
             clickNameField(dialog);
             typeName(dialog, start, name);
             QWidget *viewport = DesktopDialogDriver::folderView(dialog)->viewport();
             DesktopDialogDriver::click(viewport, QPoint(viewport->width() / 2, viewport->height() - 4));
             EXPECT_EQ(DesktopDialogDriver::folderView(dialog)->currentIndex().data().toString(), QString("beta"))
                 << "the row clicked earlier stays current";
         },
         "", Keyboard::List, "Save", "%1.t388", Qt::Key_Enter},
        {"a double click, more of the name typed, Back", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             typeName(dialog, start, name);
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
             clickNameField(dialog);
             DesktopDialogDriver::type(" more");
             ASSERT_NO_FATAL_FAILURE(history(dialog, "backButton", start));
         },
         "", Keyboard::Field, "Save", "%1 more.t388"},
        {"a double click, more of the name typed, Shift+Tab, Alt+Left", Dialog::SaveAs,
         backByKey(Qt::Key_Left, Qt::AltModifier), "", Keyboard::List, "Save", "%1 more.t388"},
        {"a double click, more of the name typed, Shift+Tab, the Back key", Dialog::SaveAs,
         backByKey(Qt::Key_Back, Qt::NoModifier), "", Keyboard::List, "Save", "%1 more.t388"},
        {"a double click, a row clicked, Back, more of the name typed, Forward", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             typeName(dialog, start, name);
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
             DesktopDialogDriver::clickRow(dialog, "deep");
             ASSERT_NO_FATAL_FAILURE(history(dialog, "backButton", start));
             clickNameField(dialog);
             DesktopDialogDriver::type(" more");
             ASSERT_NO_FATAL_FAILURE(history(dialog, "forwardButton", start + "/beta"));
         },
         "beta", Keyboard::Field, "Save", "beta/%1 more.t388"},
        {"the field empty, a folder clicked, the accept key, Return, a name typed", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             DesktopDialogDriver::clickRow(dialog, "beta");
             labelReads(dialog, "Open");
             DesktopDialogDriver::click(DesktopDialogDriver::acceptKey(dialog));
             ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start + "/beta"));
             ASSERT_TRUE(WindowHarness::waitUntil([&] {
                 return QApplication::focusWidget() == dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             })) << "the name field has the keyboard";
             DesktopDialogDriver::key(Qt::Key_Return);
             ASSERT_TRUE(dialog->isVisible()) << "Return with no name closed the dialog";
             ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start + "/beta"));
             typeName(dialog, start, name);
         },
         "beta", Keyboard::Field, "Save", "beta/%1.t388"},
        {"a double click, Backspace", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             typeName(dialog, start, name);
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
             DesktopDialogDriver::key(Qt::Key_Backspace);
             ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start)) << "Backspace goes up";
         },
         "", Keyboard::List, "Save", "%1.t388"},
        {"a double click, a letter, Return", Dialog::SaveAs,
         [&](QFileDialog *dialog, const QString &start, const QString &name) {
             typeName(dialog, start, name);
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
             ASSERT_FALSE(DesktopDialogDriver::row(dialog, "deep").isEmpty());
             DesktopDialogDriver::type("d");
             ASSERT_EQ(dialog->selectedFiles(), QStringList{start + "/beta/deep"}) << "the letter picks the row";
             labelReads(dialog, "Open");
             DesktopDialogDriver::key(Qt::Key_Return);
             ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start + "/beta/deep"));
         },
         "beta/deep", Keyboard::List, "Save", "beta/deep/%1.t388"},
        {"open: a file clicked, a double click, Backspace", Dialog::OpenFile,
         [&](QFileDialog *dialog, const QString &start, const QString &) {
             DesktopDialogDriver::clickRow(dialog, "one.t388");
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
             DesktopDialogDriver::key(Qt::Key_Backspace);
             ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start)) << "Backspace goes up";
             EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QString("one.t388"));
         },
         "", Keyboard::List, "Open", "one.t388"},
        {"folder: into the list, a row current and none selected", Dialog::Folder,
         [&](QFileDialog *dialog, const QString &, const QString &) {
             ASSERT_FALSE(DesktopDialogDriver::row(dialog, "beta").isEmpty());
             DesktopDialogDriver::key(Qt::Key_Backtab);
             QAbstractItemView *list = DesktopDialogDriver::folderView(dialog);
             ASSERT_TRUE(WindowHarness::waitUntil([&] { return list->currentIndex().isValid(); }));
         },
         "", Keyboard::List, "Choose", ""},
        {"folder: a double click", Dialog::Folder,
         [&](QFileDialog *dialog, const QString &start, const QString &) {
             ASSERT_NO_FATAL_FAILURE(enter(dialog, start + "/beta"));
         },
         "beta", Keyboard::List, "Choose", "beta"},
    };
    const QByteArray one = makePreset("ONE", 4);
    int n = 0;
    const auto run = [&](const auto &c) {
        const QString start = other.filePath(QStringLiteral("returns/%1").arg(++n));
        for (const char *sub : {"alpha", "beta/deep"})
            ASSERT_TRUE(QDir(start).mkpath(sub));
        ASSERT_TRUE(writeFile(QDir(start).filePath("one.t388"), one));
        QFileDialog *dialog = nullptr;
        switch (c.dialog) {
        case Dialog::SaveAs:
            dialog = saveAs();
            break;
        case Dialog::OpenFile:
            dialog = openFile();
            break;
        case Dialog::Folder:
            click(item("libraryTab1"));
            dialog = chooseFolder();
            break;
        }
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(saveTyped(dialog, start, true));
        if (c.dialog == Dialog::Folder) {
            // A folder dialog takes a typed folder: the next opening starts there.
            ASSERT_TRUE(closed());
            dialog = chooseFolder();
            ASSERT_TRUE(dialog);
        }
        ASSERT_TRUE(DesktopDialogDriver::shows(dialog, start));
        ASSERT_TRUE(DesktopDialogDriver::listed(dialog));
        const QPointer<QFileDialog> shown = dialog;
        const QString name = QStringLiteral("kept %1").arg(n);
        const QStringList before =
            everything() + entries(start) + entries(start + "/beta") + entries(start + "/beta/deep");
        ASSERT_NO_FATAL_FAILURE(c.acts(dialog, start, name));
        ASSERT_TRUE(shown && shown->isVisible()) << "the dialog closed";
        ASSERT_TRUE(DesktopDialogDriver::shows(dialog, QDir(start).filePath(c.shown)));
        QWidget *keyboard = c.keyboard == Keyboard::List
                                ? static_cast<QWidget *>(DesktopDialogDriver::folderView(dialog))
                                : dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(harness->waitUntil([&] { return QApplication::focusWidget() == keyboard; }))
            << "the keyboard is in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        if (c.keyboard == Keyboard::List) {
            ASSERT_FALSE(DesktopDialogDriver::rowSelected(dialog)) << "no row selected";
        }
        labelReads(dialog, c.label);
        DesktopDialogDriver::key(c.last);
        ASSERT_TRUE(closed()) << "the dialog still shows " << (shown ? shown->directory().path().toStdString() : "");
        EXPECT_EQ(bridge()->lastError(), QString());
        const QString result = QDir(start).filePath(c.result.contains("%1") ? c.result.arg(name) : c.result);
        switch (c.dialog) {
        case Dialog::SaveAs:
            EXPECT_EQ(readFile(result), builtIn(0)) << result.toStdString();
            EXPECT_EQ((everything() + entries(start) + entries(start + "/beta") + entries(start + "/beta/deep")).size(),
                      before.size() + 1)
                << "one file more, no other";
            break;
        case Dialog::OpenFile:
            EXPECT_EQ(bridge()->sourcePath(), result);
            break;
        case Dialog::Folder:
            EXPECT_EQ(bridge()->presetFolder(), QDir::cleanPath(result));
            break;
        }
    };
    eachRow(cases, run);
}

// Of several quoted names Qt acts on the first, and only the first keeps its row selected
// while the names are what was typed last, so the accept key's label says what Return and the
// key do: a new first name is saved ("Save"), an existing folder first is entered ("Open").
TEST_F(FileDialogTest, QuotedNamesActOnTheFirstAndTheKeySaysSo)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("beta"));
    const struct
    {
        const char *typed;
        bool viaReturn;
        QString label;
        QString written; // empty: the folder "beta" is entered
    } cases[] = {
        {R"("new" "beta")", true, "Save", "new.t388"},
        {R"("newer" "beta")", false, "Save", "newer.t388"},
        {R"("beta" "new")", true, "Open", QString()},
        {R"("beta" "newest")", false, "Open", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = everything() + entries(folder.filePath("beta"));
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        ASSERT_EQ(QDir(save->directory()), QDir(folder.path()));
        ASSERT_TRUE(DesktopDialogDriver::listed(save));
        DesktopDialogDriver::type(QString::fromUtf8(c.typed));
        EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(save)), c.label);
        if (c.viaReturn)
            DesktopDialogDriver::key(Qt::Key_Return);
        else
            ASSERT_NO_FATAL_FAILURE(clickAccept(save));
        if (c.written.isEmpty()) {
            ASSERT_TRUE(DesktopDialogDriver::shows(save, folder.filePath("beta")));
            ASSERT_TRUE(harness->waitUntil([&] { return DesktopDialogDriver::nameField(save) != nullptr; }));
            EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), QString());
            DesktopDialogDriver::key(Qt::Key_Escape);
            ASSERT_TRUE(closed());
            EXPECT_EQ(everything() + entries(folder.filePath("beta")), before) << "nothing written";
            continue;
        }
        ASSERT_TRUE(closed()) << "the dialog still shows " << save->directory().path().toStdString();
        EXPECT_EQ(readFile(folder.filePath(c.written)), builtIn(0));
        EXPECT_EQ(entries(folder.filePath("beta")), QStringList());
        ASSERT_TRUE(QFile::remove(folder.filePath(c.written)));
    }
}

// A file picked from the list names itself in the name field; saving onto it asks first.
TEST_F(FileDialogTest, AFilePickedFromTheListIsNamedAndReplacedOnlyAfterTheQuestion)
{
    const QByteArray old = makePreset("OLD COPY", 5);
    ASSERT_TRUE(writeFile(folder.filePath("old copy.t388"), old));
    QFileDialog *save = saveAs();
    ASSERT_TRUE(save);
    QLineEdit *field = DesktopDialogDriver::nameField(save);
    ASSERT_TRUE(field);
    DesktopDialogDriver::type("typed first");
    DesktopDialogDriver::clickRow(save, "old copy.t388");
    EXPECT_EQ(field->text(), QString("old copy.t388"));
    clickAccept(save);
    QMessageBox *box = question();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Replace " + folder.filePath("old copy.t388") + "?");
    EXPECT_EQ(readFile(folder.filePath("old copy.t388")), old);
    DesktopDialogDriver::click(box->button(QMessageBox::Yes));
    ASSERT_TRUE(closed());
    EXPECT_EQ(readFile(folder.filePath("old copy.t388")), builtIn(0));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("typed first.t388")));
}

// Exactly one question before a file is replaced, and no stray key answers it Yes: No is the
// default key and has the keyboard at every opening, also after Yes answered the one before;
// Space and Return at a fresh question keep the file byte for byte; the keys keep their place
// and order. Yes takes a click, or a move to it and a key.
TEST_F(FileDialogTest, AFreshQuestionNeverReplacesOnAStrayKey)
{
    QByteArray kept[5];
    for (int n = 1; n <= 4; ++n) {
        kept[n] = makePreset("TAKEN", quint8(n));
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("taken%1.t388").arg(n)), kept[n]));
    }
    using Answer = DesktopDialogDriver::Answer;
    const struct
    {
        const char *name;
        Answer answer;
    } openings[] = {
        {"a click on Yes", Answer::ClickYes},
        {"Space", Answer::Space},
        {"Return", Answer::Return},
        {"Tab to Yes, then Space", Answer::TabThenSpace},
    };
    QRect firstYes;
    QRect firstNo;
    int n = 0;
    for (const auto &o : openings) {
        SCOPED_TRACE(o.name);
        const QString target = folder.filePath(QStringLiteral("taken%1.t388").arg(++n));
        QFileDialog *save = saveAs();
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, QStringLiteral("taken%1").arg(n), true));
        QMessageBox *box = question();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Replace " + target + "?");
        EXPECT_EQ(box->windowTitle(), QString("Save T388 preset copy"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(QApplication::focusWidget(), box->button(QMessageBox::No)) << "No has the keyboard";
        const QRect yesAt = DesktopDialogDriver::keyPlace(box, QMessageBox::Yes);
        const QRect noAt = DesktopDialogDriver::keyPlace(box, QMessageBox::No);
        if (n == 1) {
            firstYes = yesAt;
            firstNo = noAt;
        }
        EXPECT_EQ(yesAt, firstYes) << "the keys keep their place and order";
        EXPECT_EQ(noAt, firstNo);
        if (n == 2)
            DesktopDialogDriver::screenshot(QStringLiteral("replace-question-no-focused"), window());
        ASSERT_NO_FATAL_FAILURE(DesktopDialogDriver::answer(box, o.answer));
        ASSERT_TRUE(closed());
        EXPECT_EQ(readFile(target), DesktopDialogDriver::replaces(o.answer) ? builtIn(0) : kept[n]);
    }
}

// "Open file" after an earlier open starts in that file's folder with nothing selected: Open
// is disabled and Return at once reloads nothing.
TEST_F(FileDialogTest, OpenFileAtOnceAfterAnEarlierOpenReloadsNothing)
{
    const QByteArray elsewhere = makePreset("ELSEWHERE", 9);
    ASSERT_TRUE(writeFile(other.filePath("elsewhere.t388"), elsewhere));
    QFileDialog *open = openFile();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->directory().path(), folder.path());
    DesktopDialogDriver::type(other.path());
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(DesktopDialogDriver::shows(open, other.path()));
    DesktopDialogDriver::doubleClickRow(open, "elsewhere.t388");
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->sourcePath(), other.filePath("elsewhere.t388"));

    click(item("presetRow1"));
    const QString staged = bridge()->sourcePath();
    ASSERT_NE(staged, other.filePath("elsewhere.t388"));
    open = openFile();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->directory().path(), other.path()) << "where the last file came from";
    EXPECT_EQ(open->selectedFiles(), QStringList()) << "nothing selected";
    EXPECT_FALSE(DesktopDialogDriver::acceptKey(open)->isEnabled());
    DesktopDialogDriver::key(Qt::Key_Return);
    EXPECT_TRUE(open->isVisible());
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->sourcePath(), staged) << "nothing reloaded";
}

// A folder dialog takes the folder shown or typed, and a sub-folder only when the user picked
// it in this opening: at once, a click, the arrow keys, a double click in and back up, a
// typed path. Each opening starts in the folder set last.
TEST_F(FileDialogTest, FolderOpenTakesTheFolderShownUnlessASubFolderWasPicked)
{
    for (const char *sub : {"archive", "sub/deeper"})
        ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    click(item("libraryTab1"));
    QFileDialog *dialog = nullptr;
    const auto openAt = [&](const QString &start) {
        dialog = chooseFolder();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QString("Select folder containing T388 presets"));
        EXPECT_EQ(dialog->directory().path(), start) << "where the last folder set lies";
    };
    const auto takes = [&](const QString &expected) {
        clickAccept(dialog);
        ASSERT_TRUE(closed());
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(bridge()->presetFolder(), expected);
    };

    // At once: the preset folder itself.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    ASSERT_FALSE(DesktopDialogDriver::row(dialog, "archive").isEmpty());
    DesktopDialogDriver::screenshot(QStringLiteral("folder-dialog-with-sub-folders"), window());
    ASSERT_NO_FATAL_FAILURE(takes(folder.path()));

    // Into the list with the keyboard, which highlights its first row without picking it:
    // still the folder shown.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    ASSERT_FALSE(DesktopDialogDriver::row(dialog, "archive").isEmpty());
    DesktopDialogDriver::key(Qt::Key_Backtab);
    QAbstractItemView *list = DesktopDialogDriver::folderView(dialog);
    ASSERT_EQ(QApplication::focusWidget(), list) << "Shift+Tab reaches the list";
    ASSERT_TRUE(harness->waitUntil([&] { return list->currentIndex().isValid(); })) << "a row is highlighted";
    EXPECT_FALSE(list->selectionModel()->hasSelection()) << "and none picked";
    ASSERT_NO_FATAL_FAILURE(takes(folder.path()));

    // A click on a listed sub-folder: it.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    DesktopDialogDriver::clickRow(dialog, "sub");
    ASSERT_NO_FATAL_FAILURE(takes(folder.filePath("sub")));

    // A typed path, then Return: that folder.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.filePath("sub")));
    DesktopDialogDriver::type(folder.path());
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), folder.path());

    // The arrow keys in the list: the second sub-folder.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.path()));
    ASSERT_FALSE(DesktopDialogDriver::row(dialog, "sub").isEmpty());
    DesktopDialogDriver::key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), DesktopDialogDriver::folderView(dialog)) << "Shift+Tab reaches the list";
    DesktopDialogDriver::key(Qt::Key_Down);
    DesktopDialogDriver::key(Qt::Key_Down);
    ASSERT_NO_FATAL_FAILURE(takes(folder.filePath("sub")));

    // A double click into "deeper" and back up: the folder shown again.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.filePath("sub")));
    DesktopDialogDriver::doubleClickRow(dialog, "deeper");
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder.filePath("sub/deeper")));
    DesktopDialogDriver::key(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder.filePath("sub")));
    ASSERT_NO_FATAL_FAILURE(takes(folder.filePath("sub")));

    // A double click into a folder: it.
    ASSERT_NO_FATAL_FAILURE(openAt(folder.filePath("sub")));
    DesktopDialogDriver::doubleClickRow(dialog, "deeper");
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder.filePath("sub/deeper")));
    ASSERT_NO_FATAL_FAILURE(takes(folder.filePath("sub/deeper")));
}

// One folder last used serves every preset dialog: a folder the mass-upload window sets is
// where "Save as" starts (and the copy lands where the library lists it), and a folder a file
// came from on the page is where the mass-upload window's folder dialog starts.
TEST_F(FileDialogTest, OneFolderLastUsedServesThePageAndTheMassUploadWindow)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("archive"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("leaf"));
    ASSERT_TRUE(writeFile(other.filePath("elsewhere.t388"), makePreset("ELSEWHERE", 9)));
    auto *mass = qobject_cast<QQuickWindow *>(page()->findChild<QObject *>("massPresetDialog"));
    ASSERT_TRUE(mass);
    const auto massFolderDialog = [&]() -> QFileDialog * {
        click(item("massKey"));
        if (!harness->waitUntil([&] { return mass->isVisible() && mass->opacity() == 1.0; }))
            return nullptr;
        auto *key = qobject_cast<QQuickItem *>(findNamedObject(mass->contentItem(), "folderKey"));
        if (!key)
            return nullptr;
        QTest::mouseClick(mass, Qt::LeftButton, {}, key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint());
        QFileDialog *dialog = dialogs.fileDialog();
        if (dialog && dialog->windowHandle()->transientParent() != mass)
            ADD_FAILURE() << "the folder dialog is not the mass-upload window's";
        return dialog;
    };

    // The page saves a copy in the preset folder.
    ASSERT_NO_FATAL_FAILURE(saveTyped(saveAs(), "first", true));
    ASSERT_TRUE(closed());
    ASSERT_TRUE(QFileInfo::exists(folder.filePath("first.t388")));

    // The mass-upload window starts there; "archive" entered by a double click is set.
    QFileDialog *dialog = massFolderDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QString("Select folder containing your T388 presets"));
    EXPECT_EQ(dialog->directory().path(), folder.path());
    DesktopDialogDriver::doubleClickRow(dialog, "archive");
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder.filePath("archive")));
    clickAccept(dialog);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), folder.filePath("archive"));
    mass->close();
    ASSERT_TRUE(harness->waitUntil([&] { return !mass->isVisible(); }));

    // "Save as" starts there, and the copy is listed.
    QFileDialog *save = saveAs();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->directory().path(), folder.filePath("archive"));
    ASSERT_NO_FATAL_FAILURE(saveTyped(save, "afterMass", true));
    ASSERT_TRUE(closed());
    EXPECT_EQ(readFile(folder.filePath("archive/afterMass.t388")), builtIn(0));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("afterMass.t388")));
    EXPECT_TRUE(localFolderNames().contains("afterMass.t388")) << localFolderNames().join(", ").toStdString();

    // The other way: a file opened elsewhere on the page moves where the window starts.
    QFileDialog *open = openFile();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->directory().path(), folder.filePath("archive"));
    DesktopDialogDriver::type(other.filePath("elsewhere.t388"));
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->sourcePath(), other.filePath("elsewhere.t388"));
    dialog = massFolderDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().path(), other.path());
    clickAccept(dialog);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), other.path());

    // The window's folder dialog also takes the folder shown once a sub-folder was entered.
    dialog = massFolderDialog();
    ASSERT_TRUE(dialog);
    DesktopDialogDriver::type(folder.path());
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), folder.path());
    dialog = massFolderDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().path(), folder.path());
    DesktopDialogDriver::doubleClickRow(dialog, "leaf");
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, folder.filePath("leaf")));
    clickAccept(dialog);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), folder.filePath("leaf"));
    mass->close();
}

// Only a choice carried out moves where the next "Save as" starts: after a refused name, a
// cancel after browsing, a declined replace or a failed open, the next opening is in the
// preset folder again and an ordinary name is written there.
TEST_F(FileDialogTest, ARefusedCancelledOrDeclinedChoiceMovesNotWhereTheNextStarts)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Sub"));
    ASSERT_TRUE(QDir(other.path()).mkdir("dir.t388"));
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
        {"refused hidden name", Way::Refused, ".t388"},
        {"refused hidden name in another folder", Way::Refused, other.filePath(".hidden")},
        {"refused folder path", Way::Refused, other.path() + "/missing/"},
        {"failed save onto a folder in another folder", Way::Refused, other.filePath("dir")},
        {"cancelled in Sub", Way::CancelledAfterBrowsing, QString()},
        {"declined replace elsewhere", Way::Declined, other.filePath("exists")},
        {"failed open elsewhere", Way::FailedOpen, other.filePath("broken.t388")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way == Way::FailedOpen) {
            QFileDialog *open = openFile();
            ASSERT_TRUE(open);
            DesktopDialogDriver::type(c.typed);
            DesktopDialogDriver::key(Qt::Key_Return);
            ASSERT_TRUE(closed());
            EXPECT_NE(bridge()->lastError(), QString()) << "the open failed";
        } else {
            QFileDialog *save = saveAs();
            ASSERT_TRUE(save);
            if (c.way == Way::CancelledAfterBrowsing) {
                DesktopDialogDriver::doubleClickRow(save, "Sub");
                ASSERT_TRUE(DesktopDialogDriver::shows(save, folder.filePath("Sub")));
                DesktopDialogDriver::click(DesktopDialogDriver::cancelKey(save));
                ASSERT_TRUE(closed());
            } else {
                ASSERT_NO_FATAL_FAILURE(saveTyped(save, c.typed, true));
                ASSERT_TRUE(c.way == Way::Declined || closed());
                if (c.way == Way::Refused) {
                    EXPECT_NE(bridge()->lastError(), QString()) << "the save was refused";
                }
            }
            if (c.way == Way::Declined) {
                QMessageBox *box = question();
                ASSERT_TRUE(box);
                DesktopDialogDriver::click(box->button(QMessageBox::No));
                ASSERT_TRUE(closed());
                EXPECT_EQ(readFile(other.filePath("exists.t388")), kept);
            }
        }

        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        EXPECT_EQ(save->directory().path(), folder.path());
        const QString plain = QStringLiteral("plain %1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(saveTyped(save, plain, false));
        ASSERT_TRUE(closed());
        EXPECT_EQ(bridge()->lastError(), QString());
        EXPECT_EQ(readFile(folder.filePath(plain + ".t388")), builtIn(0));
    }
    EXPECT_EQ(entries(folder.filePath("Sub")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(".t388")));
}

// While a dialog is open, the studio's window becoming active (a click on it, which the X
// server's clients answer by activating the window clicked, or the window manager activating
// it) hands the keyboard back to the dialog: a name typed next lands in the dialog's field.
TEST_F(FileDialogTest, TheOpenDialogKeepsTheKeyboardWhenTheStudioIsActivated)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("chosen"));
    const auto studioActivated = [&](const char *how) {
        SCOPED_TRACE(how);
        QWindow *dialogWindow = QGuiApplication::focusWindow();
        ASSERT_TRUE(dialogWindow && dialogWindow != window());
        bool studioHadIt = false;
        const QMetaObject::Connection watch = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, [&](QWindow *focused) { studioHadIt |= focused == window(); });
        if (QByteArray(how) == "click") {
            // Through the X server, as a user's click arrives: on the page's top left corner.
            X11Desktop x;
            ASSERT_TRUE(x.isOpen() && x.click(window()->mapToGlobal(QPoint(40, 40))));
        } else {
            window()->requestActivate();
        }
        const bool back = harness->waitUntil([&] { return studioHadIt && QGuiApplication::focusWindow() == dialogWindow; });
        QObject::disconnect(watch);
        ASSERT_TRUE(studioHadIt) << "the studio's window was activated";
        ASSERT_TRUE(back) << "the keyboard is back in the dialog; it is in "
                          << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "none");
    };

    for (const char *how : {"click", "activation"}) {
        SCOPED_TRACE(how);
        QFileDialog *save = saveAs();
        ASSERT_TRUE(save);
        ASSERT_NO_FATAL_FAILURE(studioActivated(how));
        const QString name = QStringLiteral("after %1 #1").arg(how);
        DesktopDialogDriver::type(name);
        ASSERT_TRUE(DesktopDialogDriver::nameField(save));
        EXPECT_EQ(DesktopDialogDriver::nameField(save)->text(), name);
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(closed());
        EXPECT_EQ(readFile(folder.filePath(name + ".t388")), builtIn(0));
    }

    click(item("libraryTab1"));
    QFileDialog *folderDialog = chooseFolder();
    ASSERT_TRUE(folderDialog);
    ASSERT_NO_FATAL_FAILURE(studioActivated("click"));
    DesktopDialogDriver::type(folder.filePath("chosen"));
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(bridge()->presetFolder(), folder.filePath("chosen"));
}

// With a box of Qt's own up over the dialog ("File not found"), the keyboard stays in the box
// when the studio's window is clicked or activated. That is Qt's doing, not the studio's: on
// X11 Qt hands a window that its application-modal box blocks the box's keyboard at once, so
// the studio's window never becomes active and its hand-back does not run; this guards that
// the studio's own keeping of the keyboard leaves Qt's box alone. Once the box goes, the
// keyboard is back in the dialog (the studio gives it back), with the typed name in its field.
TEST_F(FileDialogTest, QtsBoxOverTheDialogKeepsTheKeyboardWhenTheStudioIsActivated)
{
    for (const char *how : {"click", "activation"}) {
        SCOPED_TRACE(how);
        QFileDialog *open = openFile();
        ASSERT_TRUE(open);
        bool boxKeptIt = false;
        bool studioHadIt = false;
        QtBoxWatch watch(open, [&](QMessageBox *box) {
            const QMetaObject::Connection seen = QObject::connect(
                qApp, &QGuiApplication::focusWindowChanged, [&](QWindow *focused) { studioHadIt |= focused == window(); });
            X11Desktop x;
            ASSERT_TRUE(x.isOpen());
            if (QByteArray(how) == "click") {
                X11PressWatch pressed(x, window()->winId());
                ASSERT_TRUE(x.click(window()->mapToGlobal(QPoint(40, 40))));
                ASSERT_TRUE(harness->waitUntil([&] { return pressed.presses() > 0; })) << "the click reached the studio";
            } else {
                window()->requestActivate();
            }
            boxKeptIt = harness->waitUntil([&] {
                return x.focusedTopLevel() == box->winId() && QGuiApplication::focusWindow() == box->windowHandle();
            });
            QObject::disconnect(seen);
            ASSERT_TRUE(x.key("Return"));
        });
        DesktopDialogDriver::type("missing #1");
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(watch.acted()) << "Qt's box came up";
        EXPECT_TRUE(boxKeptIt) << "the keyboard is in Qt's box; it is in "
                               << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "none");
        EXPECT_FALSE(studioHadIt) << "Qt kept the studio's window from becoming active";
        ASSERT_TRUE(harness->waitUntil([&] { return QGuiApplication::focusWindow() == open->windowHandle(); }))
            << "the keyboard is back in the dialog";
        ASSERT_TRUE(DesktopDialogDriver::nameField(open));
        EXPECT_EQ(DesktopDialogDriver::nameField(open)->text(), QString("missing #1"));
        DesktopDialogDriver::key(Qt::Key_Escape);
        ASSERT_TRUE(closed());
    }
}

// Qt's own dialog asks in boxes of its own, each running an event loop inside the dialog: a
// typed name of a file or folder that does not exist ("File not found", "Directory not
// found", from inside its accept()), and the Delete key on a listed file ("Are you sure you
// want to delete …?"). The page torn down and the owner's reject() while such a box is up
// answer the box as Escape does (No to the Delete question, so the file stays) and close the
// dialog cleanly, and the process goes on. A quit while such a box is up ends it the same
// way, and that is Qt's doing: QApplication's quit closes the modal widgets first, so the box
// takes its escape answer. An exit() of the event loops would end the box with no answer,
// which Qt's Delete reads as "not No"; where a dialog can be open, the studio ends its loop
// only with quit().
enum class Ending { PageTornDown, Rejected, StudioQuits };
enum class QtBox { NotFound, DeleteQuestion };
struct BoxCase
{
    const char *name;
    bool folderDialog;
    QtBox box;
    Ending ending;
};

class QtBoxOverTheDialogTest : public FileDialogTest, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(QtBoxOverTheDialogTest, EndsCleanlyWhileQtsBoxIsUp)
{
    const BoxCase c = GetParam();
    const char *ownerName = c.folderDialog ? "presetFolderDialog" : "openPresetDialog";
    const QPointer<QObject> shownBy = owner(ownerName);
    const QByteArray kept = makePreset("KEEP ME", 7);
    ASSERT_TRUE(writeFile(folder.filePath("keep me.t388"), kept));
    if (c.folderDialog)
        click(item("libraryTab1"));
    const QPointer<QFileDialog> dialog = c.folderDialog ? chooseFolder() : openFile();
    ASSERT_TRUE(dialog);
    const QString missing = folder.filePath(c.folderDialog ? "no such folder" : "no such file.t388");
    const QString presetFolder = bridge()->presetFolder();

    QtBoxWatch watch(dialog, [&](QMessageBox *) {
        switch (c.ending) {
        case Ending::PageTornDown:
            delete page();
            break;
        case Ending::Rejected:
            QMetaObject::invokeMethod(shownBy, "reject");
            break;
        case Ending::StudioQuits:
            QCoreApplication::quit();
            break;
        }
    });
    const auto bringUpTheBox = [&] {
        if (c.box == QtBox::DeleteQuestion) {
            DesktopDialogDriver::clickRow(dialog, "keep me.t388");
            DesktopDialogDriver::key(Qt::Key_Delete);
        } else {
            DesktopDialogDriver::type(missing);
            DesktopDialogDriver::key(Qt::Key_Return);
        }
    };
    if (c.ending == Ending::StudioQuits) {
        // The studio's own main loop, which quitting ends.
        QTimer::singleShot(0, bringUpTheBox);
        EXPECT_EQ(QCoreApplication::exec(), 0);
    } else {
        bringUpTheBox();
    }
    ASSERT_TRUE(watch.acted()) << "Qt's box came up";
    if (c.box == QtBox::DeleteQuestion) {
        EXPECT_EQ(watch.text(), QString("Are you sure you want to delete 'keep me.t388'?"));
    }
    EXPECT_TRUE(harness->waitUntil([&] { return watch.box.isNull(); })) << "the box is gone";

    switch (c.ending) {
    case Ending::PageTornDown:
        EXPECT_TRUE(shownBy.isNull());
        EXPECT_TRUE(harness->waitUntil([&] { return dialog.isNull(); })) << "the dialog went with its owner";
        break;
    case Ending::Rejected:
        EXPECT_TRUE(harness->waitUntil([&] { return dialog.isNull(); })) << "the dialog was closed and freed";
        EXPECT_FALSE(shownBy->property("visible").toBool());
        EXPECT_EQ(bridge()->presetFolder(), presetFolder) << "nothing chosen";
        // The page goes on: the dialog opens again and a cancel ends it.
        ASSERT_TRUE(c.folderDialog ? chooseFolder() : openFile());
        DesktopDialogDriver::key(Qt::Key_Escape);
        break;
    case Ending::StudioQuits:
        // The studio's objects go after its main loop, the open dialog with them.
        close();
        EXPECT_TRUE(dialog.isNull());
        break;
    }
    EXPECT_TRUE(closed());
    EXPECT_EQ(everything(), QStringList{"keep me.t388"}) << "nothing written, nothing deleted";
    EXPECT_EQ(readFile(folder.filePath("keep me.t388")), kept);
}

INSTANTIATE_TEST_SUITE_P(
    OpenAndFolder, QtBoxOverTheDialogTest,
    ::testing::Values(BoxCase{"OpenPageTornDown", false, QtBox::NotFound, Ending::PageTornDown},
                      BoxCase{"OpenRejected", false, QtBox::NotFound, Ending::Rejected},
                      BoxCase{"OpenStudioQuits", false, QtBox::NotFound, Ending::StudioQuits},
                      BoxCase{"FolderPageTornDown", true, QtBox::NotFound, Ending::PageTornDown},
                      BoxCase{"FolderRejected", true, QtBox::NotFound, Ending::Rejected},
                      BoxCase{"FolderStudioQuits", true, QtBox::NotFound, Ending::StudioQuits},
                      BoxCase{"DeleteQuestionPageTornDown", false, QtBox::DeleteQuestion, Ending::PageTornDown},
                      BoxCase{"DeleteQuestionRejected", false, QtBox::DeleteQuestion, Ending::Rejected},
                      BoxCase{"DeleteQuestionStudioQuits", false, QtBox::DeleteQuestion, Ending::StudioQuits}),
    [](const auto &info) { return std::string(info.param.name); });

// The dialogs are modal to the studio's window and centred over it, at the default and at
// the smallest window size: while one is open the page takes no click.
class DialogPlacementTest : public FileDialogTest, public ::testing::WithParamInterface<QSize>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openPage(GetParam())); }
};

TEST_P(DialogPlacementTest, TheDialogsAreModalAndCentredOverTheStudio)
{
    const QString size = QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
    ASSERT_TRUE(writeFile(folder.filePath("taken.t388"), makePreset("TAKEN", 4)));
    ASSERT_TRUE(QDir(folder.path()).mkpath("archive"));
    const auto centred = [&](QWidget *dialog) {
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), window());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        const QPoint offset = dialog->frameGeometry().center() - window()->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << "centred over the studio";
        EXPECT_TRUE(window()->frameGeometry().contains(dialog->frameGeometry())) << "inside the studio's window";
    };

    QFileDialog *save = saveAs();
    ASSERT_NO_FATAL_FAILURE(centred(save));
    // A click on the page's "Open file" key reaches nothing while the dialog is open.
    harness->click(find("openKey"));
    harness->settle();
    EXPECT_FALSE(owner("openPresetDialog")->property("visible").toBool());
    EXPECT_EQ(QApplication::activeModalWidget(), save);
    DesktopDialogDriver::type("taken");
    DesktopDialogDriver::screenshot("save-dialog-" + size, window());
    DesktopDialogDriver::key(Qt::Key_Return);
    QMessageBox *box = question();
    ASSERT_NO_FATAL_FAILURE(centred(box));
    DesktopDialogDriver::screenshot("replace-question-" + size, window());
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());

    click(item("libraryTab1"));
    QFileDialog *folderDialog = chooseFolder();
    ASSERT_NO_FATAL_FAILURE(centred(folderDialog));
    ASSERT_FALSE(DesktopDialogDriver::row(folderDialog, "archive").isEmpty());
    DesktopDialogDriver::screenshot("folder-dialog-" + size, window());
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, DialogPlacementTest, ::testing::Values(QSize(1484, 920), QSize(1260, 800)),
                         [](const auto &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
