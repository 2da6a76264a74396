// The studio's file and folder dialogs as the desktop's own: this test runs under GTK's
// platform theme (tests.cmake sets QT_QPA_PLATFORMTHEME=gtk3 for it alone), where Qt hands
// every QFileDialog to GTK's file chooser. Each dialog is checked on the X server (a top-level
// of its own with the dialog's title, no Qt window, transient for the studio's window or the
// mass-upload window) while Qt's widget dialog stays off the screen and the studio takes no
// click; names are typed into GTK's dialog through the X server's test extension as a user's
// keys arrive, and every file is checked on disk.
//
// The program is started by its own main() (src/app/main.cpp, built into this test), and the
// tests run in place of its event loop: whatever main() or the start-up sets for the whole
// application is in force, so a switch that gave every desktop user Qt's widget dialog fails
// them. The report test uses the studio's own window; the page tests show the System page in a
// window of their own beside it.

#include "DesktopDialogDriver.h"
#include "DesktopDialogProbe.h"
#include "SystemPageRig.h"

#include "../app/StudioMainWrap.h"
#include "../support/PrivateTestHome.h"
#include "app/qml/DesktopDialogs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

using namespace systempage_test;

namespace {

// The studio as studioMain made it: its window and device manager.
QQmlApplicationEngine *g_studioQml = nullptr;
T388DeviceManager *g_studioDeviceManager = nullptr;

QQuickWindow *studioWindow()
{
    return g_studioQml && !g_studioQml->rootObjects().isEmpty()
               ? qobject_cast<QQuickWindow *>(g_studioQml->rootObjects().constFirst())
               : nullptr;
}

// Waits for the condition in a running event loop that sleeps until something comes, as the
// program's own loop does. GTK runs in Qt's glib loop, and a wait that keeps polling the loop
// without ever sleeping (QTest::qWaitFor, the harness's waitUntil) keeps finding Qt's own
// sources ready at the default priority: glib then never gets to GTK's drawing and the idle
// steps of its file chooser (lower priorities), so the dialog stays undrawn and a Return to
// it may never be answered. The condition is looked at 10 ms after the last look
// ended, so even a slow one (a grab of the screen) leaves the loop asleep in between.
bool loopUntil(const std::function<bool()> &condition, int timeoutMs = kStepWaitMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
        else
            poll.start();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    deadline.start(timeoutMs);
    loop.exec();
    return condition();
}

// The desktop's dialogs the studio shows, seen on the X server and in GTK, and keys sent to
// them through the X server.
class DesktopDialogs
{
public:
    // Fails the test unless GTK's theme is the one in use: the install script installs it.
    static void expectGtkTheme()
    {
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("gtk3")) << "the test sets the gtk3 theme itself";
        ASSERT_TRUE(gtk_state::loaded())
            << "GTK is not in the process: Qt's gtk3 platform theme did not load (qt6-gtk-platformtheme, "
               "installed by tools/install-deps.sh)";
    }

    // The X windows of Qt's own windows, to tell the desktop's from them.
    static QSet<X11Desktop::WindowId> qtWindows()
    {
        QSet<X11Desktop::WindowId> ids;
        for (QWindow *window : QGuiApplication::allWindows()) {
            if (window->handle())
                ids.insert(window->winId());
        }
        return ids;
    }

    // The viewable X top-levels with this title; with onlyDesktops, those that are not Qt's
    // (a question of the studio's may carry a dialog's title).
    QList<X11Desktop::TopLevel> titled(const QString &title, bool onlyDesktops = true) const
    {
        const QSet<X11Desktop::WindowId> qt = qtWindows();
        QList<X11Desktop::TopLevel> found;
        for (const X11Desktop::TopLevel &top : x.viewableTopLevels()) {
            if (top.title == title && !(onlyDesktops && qt.contains(top.id)))
                found.append(top);
        }
        return found;
    }

    // The desktop's dialog that `owner` shows for `host`, once it is on the screen: exactly one
    // viewable X top-level with the title, not Qt's, transient for the host, and shown by GTK;
    // Qt's own widget dialog is made (the owner's QFileDialog) but is not on the screen.
    X11Desktop::TopLevel expectShown(QObject *ownerObject, const QString &title, QWindow *host)
    {
        auto *owner = qobject_cast<DesktopDialog *>(ownerObject);
        if (!owner) {
            ADD_FAILURE() << "no dialog owner for \"" << title.toStdString() << "\"";
            return {};
        }
        if (!loopUntil([&] { return owner->isVisible() && titled(title).size() == 1; })) {
            ADD_FAILURE() << "no desktop dialog \"" << title.toStdString() << "\" came; owner visible "
                          << owner->isVisible() << ", X top-levels with the title: " << titled(title).size()
                          << "; Qt's modal widget: " << DesktopDialogDriver::describe(QApplication::activeModalWidget());
            return {};
        }
        const X11Desktop::TopLevel top = titled(title).first();
        EXPECT_EQ(titled(title, false).size(), 1) << "a window of Qt's with the title is on the screen too";
        EXPECT_EQ(top.transientFor, host->winId()) << "transient for the window that opened it";
        EXPECT_TRUE(gtk_state::visibleWindowTitles().contains(title)) << "GTK shows it";

        auto *files = qobject_cast<QFileDialog *>(owner->shownDialog());
        EXPECT_TRUE(files) << "the owner's dialog is a QFileDialog";
        if (files) {
            const QWindow *handle = files->windowHandle();
            EXPECT_FALSE(handle && (handle->isVisible() || handle->isExposed())) << "Qt's widget dialog is on the screen";
        }
        const QWidget *modal = QApplication::activeModalWidget();
        EXPECT_FALSE(modal && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed())
            << "a Qt dialog is on the screen: " << DesktopDialogDriver::describe(modal);
        return top;
    }

    // Waits until the top-level holds the X keyboard, as the desktop gives it to a new dialog.
    bool hasKeyboard(X11Desktop::WindowId id) const
    {
        const bool has = loopUntil([&] { return x.focusedTopLevel() == id; });
        if (!has)
            ADD_FAILURE() << "the X keyboard is at " << x.focusedTopLevel() << ", not at " << id;
        return has;
    }

    // True once the dialog has left the screen, on the X server and in GTK.
    bool gone(const QString &title) const
    {
        const bool went = loopUntil(
            [&] { return titled(title).isEmpty() && !gtk_state::visibleWindowTitles().contains(title); });
        if (!went)
            ADD_FAILURE() << "\"" << title.toStdString() << "\" is still up; " << describeScreen();
        return went;
    }

    // What the X server and GTK show, for the message of a failed wait.
    std::string describeScreen() const
    {
        const QSet<X11Desktop::WindowId> qt = qtWindows();
        QStringList tops;
        for (const X11Desktop::TopLevel &top : x.viewableTopLevels()) {
            tops << QStringLiteral("%1 \"%2\" %3,%4 %5x%6%7")
                        .arg(top.id, 0, 16)
                        .arg(top.title)
                        .arg(top.geometry.x())
                        .arg(top.geometry.y())
                        .arg(top.geometry.width())
                        .arg(top.geometry.height())
                        .arg(qt.contains(top.id) ? " (Qt)" : "");
        }
        QStringList names;
        for (const QString &title : gtk_state::visibleWindowTitles())
            names << QStringLiteral("\"%1\" name \"%2\"").arg(title, gtk_state::chooserName(title).value_or("-"));
        return QStringLiteral("X top-levels, bottom to top: %1; keyboard at %2; GTK shows: %3")
            .arg(tops.join(", "))
            .arg(x.focusedTopLevel(), 0, 16)
            .arg(names.join(", "))
            .toStdString();
    }

    // Types into GTK's name field and waits until GTK holds exactly what was typed and has
    // enabled its accept key, which it does a moment later: a Return before then is dropped.
    bool typeName(const QString &title, const QString &typed)
    {
        if (!x.typeText(typed)) {
            ADD_FAILURE() << "no keys for \"" << typed.toStdString() << "\"";
            return false;
        }
        const bool taken
            = loopUntil([&] { return gtk_state::chooserName(title) == typed && gtk_state::acceptEnabled(title); });
        if (!taken)
            ADD_FAILURE() << "GTK's name field holds \"" << gtk_state::chooserName(title).value_or("<none>").toStdString()
                          << "\", not \"" << typed.toStdString() << "\", its accept key enabled "
                          << gtk_state::acceptEnabled(title);
        return taken;
    }

    // The screen area around the studio's window and the dialog at 100 %, once GTK has drawn
    // the dialog and what the screen shows there holds still (GTK draws on its own clock).
    QString screenshot(const QString &name, const QWindow *studio, const QString &title, const QRect &dialogArea)
    {
        EXPECT_TRUE(loopUntil([&] { return gtk_state::framesDrawn(title) > 0; })) << "GTK drew no frame";
        QScreen *screen = studio->screen();
        const QRect area = studio->frameGeometry().united(dialogArea) & screen->geometry();
        const QRect dialogInShot = dialogArea.translated(-area.topLeft()) & QRect(QPoint(), area.size());
        QImage last;
        QImage shot;
        bool settled = false;
        const bool still = loopUntil([&] {
            if (settled)
                return true;
            shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            settled = !last.isNull() && shot == last && !uniform(shot.copy(dialogInShot));
            last = shot;
            return settled;
        });
        EXPECT_TRUE(still) << "the screen did not settle with the dialog drawn";
        return saveScreenshot(shot, name);
    }

    X11Desktop x;

private:
    static bool uniform(const QImage &image)
    {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                if (image.pixel(x, y) != first)
                    return false;
            }
        }
        return true;
    }
};

const QString kSaveTitle = QStringLiteral("Save T388 preset copy");
const QString kOpenTitle = QStringLiteral("Open T388 preset");
const QString kFolderTitle = QStringLiteral("Select folder containing T388 presets");
const QString kMassFolderTitle = QStringLiteral("Select folder containing your T388 presets");
const QString kReportTitle = QStringLiteral("Save T388 support report");

class GtkDialogTest : public SystemPageTest
{
protected:
    // The page offline with a preset folder of its own and a built-in preset staged.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DesktopDialogs::expectGtkTheme());
        ASSERT_TRUE(dialogs.x.isOpen()) << "no X server with the test extension";
        ASSERT_NO_FATAL_FAILURE(openPage());
    }

    void openPage()
    {
        ASSERT_TRUE(folder.isValid() && other.isValid());
        desktopDialogs = true;
        ASSERT_TRUE(open(Link::Bluetooth));
        ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
        click(item("presetRow0"));
        ASSERT_TRUE(bridge()->loaded());
    }

    QObject *owner(const char *name) { return page()->findChild<QObject *>(QLatin1String(name)); }

    // Opens a dialog with its key on the library card, as a click does, and checks that the
    // desktop shows it for the studio's window.
    X11Desktop::TopLevel openWith(const char *key, const char *ownerName, const QString &title)
    {
        if (QLatin1String(key) == QLatin1String("folderKey"))
            click(item("libraryTab1")); // the folder key is on the LOCAL FOLDER tab
        click(item(key));
        return dialogs.expectShown(owner(ownerName), title, window());
    }

    // Types a name into the save dialog with the keyboard and saves it with Return.
    void saveTyped(const X11Desktop::TopLevel &shown, const QString &typed)
    {
        ASSERT_TRUE(shown.id);
        ASSERT_TRUE(dialogs.hasKeyboard(shown.id));
        // No name is left from an earlier opening. GTK itself completes the name of a shown
        // folder's only file in the field, selected, so what is typed replaces it.
        const QString atOpening = gtk_state::chooserName(kSaveTitle).value_or(QString());
        const auto onlyFileIn = [](const QTemporaryDir &dir) {
            const QStringList files = QDir(dir.path()).entryList(QDir::Files);
            return files.size() == 1 ? files.first() : QString();
        };
        ASSERT_TRUE(atOpening.isEmpty() || atOpening == onlyFileIn(folder) || atOpening == onlyFileIn(other))
            << "the name field holds \"" << atOpening.toStdString() << "\" at its opening";
        ASSERT_TRUE(dialogs.typeName(kSaveTitle, typed));
        ASSERT_TRUE(dialogs.x.key("Return"));
        ASSERT_TRUE(dialogs.gone(kSaveTitle));
    }

    // Leaves the dialog with Escape.
    void cancel(const X11Desktop::TopLevel &shown, const QString &title)
    {
        ASSERT_TRUE(shown.id);
        ASSERT_TRUE(dialogs.hasKeyboard(shown.id));
        ASSERT_TRUE(dialogs.x.key("Escape"));
        ASSERT_TRUE(dialogs.gone(title));
    }

    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList everything() { return entries(folder.path()) + QStringList{"--"} + entries(other.path()); }

    QTemporaryDir folder;
    QTemporaryDir other;
    DesktopDialogs dialogs;
};

// "Save as", "Open file" and "Folder" each open the desktop's dialog for the studio's window,
// not Qt's widget dialog; while it is up a click on "Open file" reaches nothing, and Escape
// leaves it having chosen nothing.
TEST_F(GtkDialogTest, ThePageOpensTheDesktopsDialogsAndTheStudioTakesNoClickMeanwhile)
{
    const struct
    {
        const char *key;
        const char *owner;
        QString title;
        const char *shot;
    } cases[] = {
        {"saveAsKey", "savePresetDialog", kSaveTitle, "gtk-save-dialog"},
        {"openKey", "openPresetDialog", kOpenTitle, "gtk-open-dialog"},
        {"folderKey", "presetFolderDialog", kFolderTitle, "gtk-folder-dialog"},
    };
    const QStringList before = everything();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const X11Desktop::TopLevel shown = openWith(c.key, c.owner, c.title);
        ASSERT_TRUE(shown.id);
        ASSERT_TRUE(dialogs.hasKeyboard(shown.id));
        if (c.title == kSaveTitle) {
            EXPECT_EQ(gtk_state::chooserName(c.title), QString()) << "an empty name field";
        }

        harness->click(find("openKey"));
        harness->settle();
        if (c.title == kOpenTitle) {
            EXPECT_EQ(dialogs.titled(c.title).size(), 1) << "no second dialog";
        } else {
            EXPECT_FALSE(owner("openPresetDialog")->property("visible").toBool()) << "the click reached the page";
        }
        EXPECT_TRUE(owner(c.owner)->property("visible").toBool());

        dialogs.screenshot(QString::fromLatin1(c.shot), window(), c.title, shown.geometry);
        ASSERT_NO_FATAL_FAILURE(cancel(shown, c.title));
        EXPECT_TRUE(loopUntil([&] { return !owner(c.owner)->property("visible").toBool(); }));
    }
    EXPECT_EQ(bridge()->lastError(), QString());
    EXPECT_EQ(bridge()->presetFolder(), folder.path()) << "no folder chosen";
    EXPECT_EQ(everything(), before) << "nothing written";
}

// A name typed into GTK's dialog is written exactly as typed ("#", " " and "%" ordinary),
// with the preset suffix, in the folder last used: a first copy typed as an absolute path
// into another folder moves where the next "Save as" starts.
TEST_F(GtkDialogTest, ANameTypedIntoTheDesktopsDialogIsWrittenAsTypedInTheFolderLastUsed)
{
    const QStringList before = everything();
    const QString first = other.filePath("first");
    ASSERT_NO_FATAL_FAILURE(saveTyped(openWith("saveAsKey", "savePresetDialog", kSaveTitle), first));
    ASSERT_TRUE(loopUntil([&] { return QFileInfo::exists(first + ".t388"); }));
    EXPECT_EQ(bridge()->lastError(), QString());
    EXPECT_EQ(readFile(first + ".t388"), builtIn(0));

    const QString typed = QStringLiteral("Song #1 %zz");
    ASSERT_NO_FATAL_FAILURE(saveTyped(openWith("saveAsKey", "savePresetDialog", kSaveTitle), typed));
    const QString written = other.filePath(typed + ".t388");
    ASSERT_TRUE(loopUntil([&] { return QFileInfo::exists(written); }))
        << "not in the folder last used; written: " << everything().join(", ").toStdString();
    EXPECT_EQ(bridge()->lastError(), QString());
    EXPECT_EQ(readFile(written), builtIn(0));
    EXPECT_EQ(bridge()->sourcePath(), written);
    QStringList expected = before;
    expected << "first.t388" << "Song #1 %zz.t388";
    expected.sort();
    QStringList now = everything();
    now.sort();
    EXPECT_EQ(now, expected) << "these two files and nothing else";
}

// A name that would make a hidden file is refused with the save's text and writes nothing.
TEST_F(GtkDialogTest, AHiddenNameTypedIntoTheDesktopsDialogIsRefused)
{
    const struct
    {
        QString typed;
        QString refused;
    } cases[] = {
        {".hidden", folder.filePath(".hidden.t388")},
        {".t388", folder.filePath(".t388")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QStringList before = everything();
        ASSERT_NO_FATAL_FAILURE(saveTyped(openWith("saveAsKey", "savePresetDialog", kSaveTitle), c.typed));
        ASSERT_TRUE(loopUntil([&] { return !bridge()->lastError().isEmpty(); }));
        EXPECT_EQ(bridge()->lastError(), "Tidak dapat membuat file preset: " + c.refused);
        EXPECT_EQ(everything(), before) << "nothing written";
    }
}

// Over an existing file exactly one question comes, the studio's own (GTK is told not to ask),
// and Return at it keeps the file.
TEST_F(GtkDialogTest, OverAnExistingFileOnlyTheStudiosQuestionComesAndReturnKeepsTheFile)
{
    const QByteArray kept = makePreset("TAKEN", 4);
    const QString taken = folder.filePath("taken.t388");
    ASSERT_TRUE(writeFile(taken, kept));
    QObject *question = owner("replacePresetDialog");
    ASSERT_TRUE(question);
    // Every opening of the page's question, counted as it comes.
    int questions = 0;
    QObject counting;
    QObject::connect(qobject_cast<DesktopDialog *>(question), &DesktopDialog::visibleChanged, &counting, [&] {
        if (question->property("visible").toBool())
            ++questions;
    });
    const QStringList before = everything();

    // The name exactly as the file is called: GTK would ask here were it asked to.
    ASSERT_NO_FATAL_FAILURE(saveTyped(openWith("saveAsKey", "savePresetDialog", kSaveTitle), "taken.t388"));
    QMessageBox *box = DesktopDialogDriver().question();
    ASSERT_TRUE(box);
    EXPECT_TRUE(question->property("visible").toBool()) << "the question is the page's";
    EXPECT_EQ(box->text(), "Replace " + taken + "?");
    EXPECT_EQ(gtk_state::visibleWindowTitles(), QList<QString>()) << "GTK asks nothing";
    ASSERT_TRUE(dialogs.hasKeyboard(box->winId()));
    ASSERT_TRUE(dialogs.x.key("Return"));
    ASSERT_TRUE(DesktopDialogDriver::noneShown());
    ASSERT_TRUE(loopUntil([&] { return !question->property("visible").toBool(); }));
    EXPECT_EQ(questions, 1) << "exactly one question";
    EXPECT_EQ(readFile(taken), kept) << "Return at the question keeps the file";
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(gtk_state::visibleWindowTitles(), QList<QString>());
}

// The owner going while the desktop's dialog is up closes that dialog without a crash, and
// the studio goes on: a deleted dialog object, or the page's whole window torn down.
TEST_F(GtkDialogTest, TheOwnerGoingWhileTheDesktopsDialogIsUpClosesIt)
{
    // The dialog object itself deleted: the page takes clicks again and opens another one.
    const X11Desktop::TopLevel save = openWith("saveAsKey", "savePresetDialog", kSaveTitle);
    ASSERT_TRUE(save.id);
    delete owner("savePresetDialog");
    ASSERT_TRUE(dialogs.gone(kSaveTitle));
    ASSERT_NO_FATAL_FAILURE(cancel(openWith("openKey", "openPresetDialog", kOpenTitle), kOpenTitle));

    // The whole page and its window torn down with the folder dialog up; a new page opens it again.
    ASSERT_TRUE(openWith("folderKey", "presetFolderDialog", kFolderTitle).id);
    close();
    ASSERT_TRUE(dialogs.gone(kFolderTitle));
    ASSERT_NO_FATAL_FAILURE(openPage());
    ASSERT_NO_FATAL_FAILURE(cancel(openWith("folderKey", "presetFolderDialog", kFolderTitle), kFolderTitle));
    EXPECT_EQ(bridge()->presetFolder(), folder.path());
}

// The mass-upload window's "Folder" opens the desktop's dialog for that window.
TEST_F(GtkDialogTest, TheMassUploadWindowsFolderKeyOpensTheDesktopsDialogForThatWindow)
{
    auto *mass = qobject_cast<QQuickWindow *>(page()->findChild<QObject *>("massPresetDialog"));
    ASSERT_TRUE(mass);
    click(item("massKey"));
    ASSERT_TRUE(loopUntil([&] { return mass->isVisible() && mass->opacity() == 1.0; }));
    auto *key = qobject_cast<QQuickItem *>(findNamedObject(mass->contentItem(), "folderKey"));
    ASSERT_TRUE(key);
    QTest::mouseClick(mass, Qt::LeftButton, {}, key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint());
    const X11Desktop::TopLevel shown
        = dialogs.expectShown(findNamedObject(mass, "folderDialog"), kMassFolderTitle, mass);
    ASSERT_TRUE(shown.id);
    dialogs.screenshot(QStringLiteral("gtk-mass-upload-folder-dialog"), mass, kMassFolderTitle, shown.geometry);
    ASSERT_NO_FATAL_FAILURE(cancel(shown, kMassFolderTitle));
    EXPECT_EQ(bridge()->presetFolder(), folder.path()) << "no folder chosen";
    mass->close();
    ASSERT_TRUE(loopUntil([&] { return !mass->isVisible(); }));
}

// The support report's save, from the studio's own window as the program started it, opens
// the desktop's dialog for that window with the proposed name, and Return writes the report
// under it in the documents folder.
TEST(GtkSupportReportTest, TheReportsSaveIsTheDesktopsDialogAndReturnWritesTheProposedName)
{
    ASSERT_NO_FATAL_FAILURE(DesktopDialogs::expectGtkTheme());
    DesktopDialogs dialogs;
    ASSERT_TRUE(dialogs.x.isOpen());
    QQuickWindow *window = studioWindow();
    ASSERT_TRUE(window && g_studioDeviceManager) << "the studio's own window";
    window->setPosition(0, 0);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kStepWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kStepWaitMs));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QStringLiteral("Velquart-T388-support-report.json");
    ASSERT_FALSE(QFileInfo::exists(QDir(documents).filePath(proposed)));

    auto *key = qobject_cast<QQuickItem *>(findNamedObject(window->contentItem(), QStringLiteral("supportKey")));
    ASSERT_TRUE(key);
    QTest::mouseClick(window, Qt::LeftButton, {}, key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint());
    const X11Desktop::TopLevel shown
        = dialogs.expectShown(findNamedObject(window, QStringLiteral("supportReportDialog")), kReportTitle, window);
    ASSERT_TRUE(shown.id);
    ASSERT_TRUE(dialogs.hasKeyboard(shown.id));
    ASSERT_TRUE(loopUntil(
        [&] { return gtk_state::chooserName(kReportTitle) == proposed && gtk_state::acceptEnabled(kReportTitle); }))
        << "GTK's name field holds \"" << gtk_state::chooserName(kReportTitle).value_or("<none>").toStdString()
        << "\", its accept key enabled " << gtk_state::acceptEnabled(kReportTitle);
    dialogs.screenshot(QStringLiteral("gtk-support-report-dialog"), window, kReportTitle, shown.geometry);

    ASSERT_TRUE(dialogs.x.key("Return"));
    ASSERT_TRUE(dialogs.gone(kReportTitle));
    const QString written = QDir(documents).filePath(proposed);
    ASSERT_TRUE(loopUntil([&] { return QFileInfo::exists(written); }));
    EXPECT_TRUE(g_studioDeviceManager->lastError().isEmpty()) << g_studioDeviceManager->lastError().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(readFile(written)).object().value("schema").toString(),
              QString("velquart-t388-support-report-v1"));
    window->hide();
}

} // namespace

// main()'s call of studioMain: the tests run in place of the studio's event loop, its own
// window hidden until a test shows it.
int wrappedStudioMain(int &argc, char **argv, const StudioRunOptions &mainOptions)
{
    const PrivateTestHome home;
    ::testing::InitGoogleTest(&argc, argv);
    // As every test program: the catalogue sync of a bridge ends offline at once.
    T388PresetFileBridge::setHostOverride(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"));
    StudioRunOptions options = mainOptions;
    options.coreCreated = [](StudioEngine &, T388Controller &, T388DeviceManager &deviceManager) {
        g_studioDeviceManager = &deviceManager;
    };
    options.qmlLoaded = [](QQmlApplicationEngine &qml) { g_studioQml = &qml; };
    options.exec = [] {
        if (QQuickWindow *window = studioWindow())
            window->hide();
        return RUN_ALL_TESTS();
    };
    return realStudioMain(argc, argv, options);
}
