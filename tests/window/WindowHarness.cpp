/*
 * Builds a studio window over freshly wired core objects for GUI tests, finds its items by
 * objectName, drives them with real mouse and key events, and saves pictures of it. The
 * constructor resets the link environment and settings, builds StudioCoreObjects, runs the
 * beforeLoad hook, then loads either Main through the program's own loader or a root component
 * with properties made from the core, and shows it. The destructor undoes this in reverse: extra
 * windows and the root, then the QML engine, then the core. Each input helper settles the scene
 * and moves the pointer before pressing, so an event lands where the finished layout puts its
 * target.
 */
#include "WindowHarness.h"

#include "../support/FrameWaits.h"
#include "app/StartupDefaults.h"

#include <QDir>
#include <cmath>
#include <cstdio>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Brings in the statically linked VelquartStudio QML plugin, so the roots' `import VelquartStudio`
// resolves in this test program.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace window_test {

namespace {

// Identity, fonts, style and text rendering once per test program, as the program's
// start-up does them once per run.
void prepareApplicationOnce()
{
    // A failed font check returns from the ASSERT before the flag is set, so the next harness in
    // the same program tries the preparation again.
    static bool prepared = false;
    if (prepared)
        return;
    applyStudioTextRendering();
    const bool fonts = prepareStudioApplication();
    ASSERT_TRUE(fonts) << "the embedded fonts did not load";
    prepared = true;
}

// Checks the node itself, then its QObject children, then its visual children, so a match among
// QObject children wins. A node that the condition rejects is still searched below. The seen set
// stops an item that is both a QObject child and a visual child from being walked twice.
QObject *search(QObject *node, const QString &objectName, const std::function<bool(QObject *)> &accept,
                QSet<QObject *> &seen)
{
    if (!node || seen.contains(node))
        return nullptr;
    seen.insert(node);
    if (node->objectName() == objectName && (!accept || accept(node)))
        return node;
    for (QObject *child : node->children())
        if (QObject *found = search(child, objectName, accept, seen))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = search(child, objectName, accept, seen))
                return found;
    return nullptr;
}

// Called both when a harness is built and when it ends, so no test sees an official catalogue
// cached by another.
void removeOfficialCache()
{
    QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
}

// Main is loaded through the program's own loader with its own initial properties.
bool loadsMain(const WindowOptions &options)
{
    // A rootUrl alone takes Main's loader path. Setting rootSource or rootProperties, as the
    // System page rig does with both, takes the component path in loadRoot instead.
    return options.rootSource.isEmpty() && !options.rootProperties;
}

} // namespace

QObject *findNamedObject(QObject *root, const QString &objectName, const std::function<bool(QObject *)> &accept)
{
    QSet<QObject *> seen;
    return search(root, objectName, accept, seen);
}

// The content must exceed the view by more than half a pixel to count as running on, so sub-pixel
// rounding is not taken for overflow.
void expectWholeRowsAndAMarkForMore(QQuickItem *view, QQuickItem *mark, double rowHeight, double gap, bool more)
{
    ASSERT_NE(view, nullptr);
    ASSERT_NE(mark, nullptr);
    const double height = view->height();
    const double contentHeight = view->property("contentHeight").toDouble();
    EXPECT_EQ(contentHeight - height > 0.5, more) << "content " << contentHeight << " in " << height;
    EXPECT_EQ(mark->isVisible(), more);
    if (!more)
        return;
    // For example, a 190 px view with 30 px rows and 10 px gaps gives (190 + 10) / (30 + 10) = 5
    // whole rows. A 200 px view would give 5.25 and fail.
    const double rows = (height + gap) / (rowHeight + gap);
    EXPECT_NEAR(rows, std::round(rows), 1e-9) << "a height of " << height << " ends inside a row";
    EXPECT_EQ(mark->width(), 1.0);
    EXPECT_GT(mark->height(), 0);
}

QVariant modelValue(QAbstractItemModel *model, int row, const QByteArray &role)
{
    const QHash<int, QByteArray> names = model->roleNames();
    // An unknown role name maps to role -1, for which the model's data gives no valid value.
    return model->data(model->index(row, 0), names.key(role, -1));
}

WindowHarness::WindowHarness(const WindowOptions &options)
{
    // The environment is reset with this test's timers before any core object exists that could
    // read it.
    devmgr_test::resetEnvironment(options.timings);
    removeOfficialCache();
    prepareApplicationOnce();
    // Qt's widget dialogs, which the dialog driver drives, unless the test asks for the
    // dialogs the program shows: then whatever the program's start-up chose stays in force.
    if (!options.desktopDialogs) {
        // Remembers whether this harness is the one turning the attribute on, so the destructor
        // clears only what it set.
        m_restoreDesktopDialogs = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    // Main starts as every run of the program does, from its start-up settings (the preset
    // folder seeded); a single window or page starts from clean settings.
    if (loadsMain(options))
        applyStartupDefaults();
    // Written before the core is built, so the core starts on USB. A Bluetooth link writes nothing
    // here.
    if (options.transport == Link::Usb)
        QSettings().setValue(QStringLiteral("t388/transportMode"), QStringLiteral("usb"));

    m_core = std::make_unique<StudioCoreObjects>();
    // Runs after the core is wired but before the QML engine exists, so a recorder made here sees
    // everything the root does from its first binding.
    if (options.beforeLoad)
        options.beforeLoad(*m_core);
    m_qml = std::make_unique<QQmlApplicationEngine>();
    m_window = loadRoot(options);
    // A failed load has already been reported. With showRoot false the window is left unsized,
    // unplaced and hidden.
    if (!m_window || !options.showRoot)
        return;
    if (options.rootSize.isValid())
        m_window->resize(options.rootSize);
    m_window->setPosition(0, 0);
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window, kStepWaitMs)) << "the window was never shown";
    // Key steps go to the active window's focus item.
    m_window->requestActivate();
    (void)QTest::qWaitForWindowActive(m_window);
    // Lets the first frames draw, so the test reads finished geometry.
    settle();
}

QQuickWindow *WindowHarness::loadRoot(const WindowOptions &options)
{
    QObject *root = nullptr;
    if (loadsMain(options)) {
        // The program's loader puts Main among the engine's root objects, and the first of them is
        // taken as the root.
        loadMainWindow(*m_qml, *m_core, options.rootUrl);
        if (!m_qml->rootObjects().isEmpty())
            root = m_qml->rootObjects().constFirst();
    } else {
        m_qml->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_qml.get());
        // rootSource is compiled as if it stood at rootUrl, so relative URLs in it resolve against
        // that address.
        if (options.rootSource.isEmpty())
            component.loadUrl(options.rootUrl);
        else
            component.setData(options.rootSource, options.rootUrl);
        // rootProperties is called here, after beforeLoad, with the fully wired core.
        root = component.createWithInitialProperties(options.rootProperties ? options.rootProperties(*m_core)
                                                                            : QVariantMap());
        if (!root)
            ADD_FAILURE() << component.errorString().toStdString();
    }
    if (!root) {
        ADD_FAILURE() << "the root window did not load";
        return nullptr;
    }
    // A root that is not a window is deleted at once. The null result makes the constructor return
    // before showing anything.
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        ADD_FAILURE() << "the root object is not a window";
        delete root;
    }
    return window;
}

QQuickWindow *WindowHarness::openWindow(const QByteArray &source, const QVariantMap &properties)
{
    QQmlComponent component(m_qml.get());
    component.setData(source, QUrl());
    // The unique_ptr deletes the object on every early return. Only a window that passes both
    // checks is kept.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        ADD_FAILURE() << "the object is not a window";
        return nullptr;
    }
    // Kept until the destructor, which clears these before deleting the root.
    m_extraWindows.push_back(std::move(object));
    return window;
}

T388PresetManager *WindowHarness::presetManager() const
{
    // Null when the device manager's preset manager is not a T388PresetManager.
    return qobject_cast<T388PresetManager *>(m_core->deviceManager.presetManager());
}

T388PresetFileBridge *WindowHarness::presetFileBridge() const
{
    return qobject_cast<T388PresetFileBridge *>(m_core->deviceManager.presetFileBridge());
}

WindowHarness::~WindowHarness()
{
    // The link is shut down while the windows and engine that watch it still exist.
    if (m_core)
        m_core->deviceManager.disconnectDevice();
    // The windows go first, while the engine's singletons their bindings read still exist;
    // the engine forgets a root object once it is destroyed.
    m_extraWindows.clear();
    delete m_window;
    m_window = nullptr;
    // The engine goes before the core, because the roots' properties and bindings point at core
    // objects.
    m_qml.reset();
    m_core.reset();
    // Clears the attribute only when this harness turned it on in its constructor.
    if (m_restoreDesktopDialogs)
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    devmgr_test::restoreEnvironment();
    removeOfficialCache();
}

QObject *WindowHarness::object(const QString &objectName) const
{
    QObject *found = m_window ? findNamedObject(m_window, objectName) : nullptr;
    if (!found)
        ADD_FAILURE() << "no object named \"" << objectName.toStdString() << "\" in the window";
    return found;
}

QObject *WindowHarness::find(const QString &objectName) const
{
    return m_window ? findNamedObject(m_window, objectName) : nullptr;
}

QQuickItem *WindowHarness::itemInScene(const QString &objectName) const
{
    // Objects that are not items, or that belong to another window, are passed over, and the
    // search goes on beneath them.
    const auto inScene = [this](QObject *candidate) {
        auto *item = qobject_cast<QQuickItem *>(candidate);
        return item && item->window() == m_window;
    };
    return m_window ? qobject_cast<QQuickItem *>(findNamedObject(m_window, objectName, inScene)) : nullptr;
}

QQuickItem *WindowHarness::reachableItem(const QString &objectName, int timeoutMs) const
{
    QQuickItem *last = nullptr;
    // Remembers the last item of this window with the name, hidden or not, so a timeout still
    // hands back something to inspect.
    const auto reachable = [&](QObject *candidate) {
        auto *item = qobject_cast<QQuickItem *>(candidate);
        if (!item || item->window() != m_window)
            return false;
        last = item;
        if (!item->isVisible())
            return false;
        const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Only the centre counts. An item centred at scene x 1500 in a 1484 px wide window is not
        // reachable, even if its left half shows.
        return QRectF(0, 0, m_window->width(), m_window->height()).contains(inScene.center());
    };
    QQuickItem *found = nullptr;
    const bool ok = QTest::qWaitFor(
        [&] {
            // The search is repeated on each poll, so an item created or moved after the call is
            // still found.
            found = m_window ? qobject_cast<QQuickItem *>(findNamedObject(m_window, objectName, reachable)) : nullptr;
            return found != nullptr;
        },
        timeoutMs);
    if (!ok)
        ADD_FAILURE() << "no item " << objectName.toStdString() << " inside the window";
    // After a timeout this may be null, when no item of the window carried the name.
    return ok ? found : last;
}

QQuickItem *WindowHarness::item(const QString &objectName) const
{
    QObject *found = object(objectName);
    auto *asItem = qobject_cast<QQuickItem *>(found);
    if (found && !asItem)
        ADD_FAILURE() << "\"" << objectName.toStdString() << "\" is not an item";
    return asItem;
}

QObject *WindowHarness::objectIn(const QString &outerName, const QString &objectName) const
{
    QObject *outer = object(outerName);
    QObject *found = outer ? findNamedObject(outer, objectName) : nullptr;
    if (outer && !found)
        ADD_FAILURE() << "no object named \"" << objectName.toStdString() << "\" in \"" << outerName.toStdString()
                      << "\"";
    return found;
}

QVariant WindowHarness::property(const QString &objectName, const char *name) const
{
    QObject *found = object(objectName);
    return found ? found->property(name) : QVariant();
}

QPointF WindowHarness::scenePoint(QQuickItem *target, QPointF fraction) const
{
    if (!target)
        return QPointF(-1, -1);
    // For example, fraction (0.5, 0.5) of a 100 × 20 item at scene (200, 50) gives (250, 60). A
    // null item gives (-1, -1), outside the window.
    return target->mapToScene(QPointF(target->width() * fraction.x(), target->height() * fraction.y()));
}

void WindowHarness::click(const QString &objectName, QPointF fraction)
{
    click(item(objectName), fraction);
}

QPoint WindowHarness::aimAt(QQuickItem *target, QPointF fraction)
{
    settle(); // a layout change waiting for its polish would move the target
    const QPoint pos = scenePoint(target, fraction).toPoint();
    moveTo(pos);
    return pos;
}

void WindowHarness::click(QQuickItem *target, QPointF fraction)
{
    // A null target does nothing. A click by name has already failed the test in item().
    if (target)
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, aimAt(target, fraction));
}

void WindowHarness::doubleClick(QQuickItem *target, QPointF fraction)
{
    if (target)
        QTest::mouseDClick(m_window, Qt::LeftButton, Qt::NoModifier, aimAt(target, fraction));
}

void WindowHarness::press(QQuickItem *target, QPointF fraction)
{
    if (target)
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, aimAt(target, fraction));
}

void WindowHarness::releaseAt(QPointF scenePos)
{
    // Moves first, so a drag's last motion event reaches the release point.
    moveTo(scenePos);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, scenePos.toPoint());
}

void WindowHarness::moveTo(QPointF scenePos)
{
    m_lastMouse = scenePos.toPoint();
    QTest::mouseMove(m_window, m_lastMouse);
}

void WindowHarness::hover(const QString &objectName)
{
    if (QQuickItem *target = item(objectName)) {
        // Settles first, so the pointer goes to where the item lies after any pending layout.
        settle();
        moveTo(scenePoint(target));
    }
}

void WindowHarness::moveAway()
{
    // The window's bottom-right margin lies outside every panel.
    moveTo(QPointF(m_window->width() - 3, m_window->height() - 3));
}

void WindowHarness::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, k, modifiers);
}

void WindowHarness::typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

bool WindowHarness::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // Runs the event loop, returns true as soon as the condition holds and false at the timeout.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool WindowHarness::waitForStatus(const QString &status, int timeoutMs)
{
    return waitUntil([&] { return m_core->deviceManager.status() == status; }, timeoutMs);
}

bool WindowHarness::connectDevice(int timeoutMs)
{
    m_core->deviceManager.connectDevice();
    return waitForStatus(QStringLiteral("connected"), timeoutMs);
}

bool WindowHarness::connectFromTopBar(int timeoutMs)
{
    click(QStringLiteral("connectKey"));
    // The live-edit wait starts only once the status is "connected", and each wait has its own
    // full timeout.
    return waitForStatus(QStringLiteral("connected"), timeoutMs)
           && waitUntil([this] { return m_core->deviceManager.liveEnabled(); }, timeoutMs);
}

std::string WindowHarness::linkReport(int lines) const
{
    const T388DeviceManager &manager = m_core->deviceManager;
    // Keeps only the last entries. qMax makes a log shorter than `lines`, say 25 lines against 40,
    // come out whole.
    const QStringList &log = manager.protocolLog();
    return QStringLiteral("link %1, last error \"%2\"; protocol log:\n%3")
        .arg(manager.status(), manager.lastError(), log.mid(qMax(0, int(log.size()) - lines)).join('\n'))
        .toStdString();
}

void WindowHarness::settle(QQuickWindow *window)
{
    if (!window)
        window = m_window;
    // Without this return a hidden window would hold the test for the whole step wait.
    if (!window || !window->isExposed())
        return; // a hidden window draws no frame
    (void)t388test::waitForSwappedFrames(window, 2, kStepWaitMs);
}

QString WindowHarness::screenshot(const QString &name, const QRect &region)
{
    QString path;
    (void)shoot(m_window, name, region, &path);
    return path;
}

QImage WindowHarness::screenshotImage(const QString &name, QQuickWindow *window, const QRect &region)
{
    return shoot(window ? window : m_window, name, region, nullptr);
}

QImage WindowHarness::shoot(QQuickWindow *window, const QString &name, const QRect &region, QString *savedPath)
{
    if (!window)
        return QImage();
    settle(window);
    QImage image = window->grabWindow();
    // An invalid region keeps the whole window.
    if (region.isValid())
        image = image.copy(region);
    const QString path = saveScreenshot(image, name);
    // A failed save gives a null picture even though the grab worked, so a null result from
    // screenshotImage always means failure.
    if (path.isEmpty())
        return QImage();
    if (savedPath)
        *savedPath = path;
    return image;
}

QString saveScreenshot(const QImage &image, const QString &name)
{
    // Chosen at the first picture and named once: the folder the runner asks for, else the
    // one the suite gives this test (emptied before each of its runs), else a folder of
    // this run's own, kept, so runs side by side (two build folders, a test run by hand
    // beside the suite) never overwrite each other's.
    static const QString folder = [] {
        // T388_SCREENSHOT_DIR is tried first, so it wins when both variables are set.
        for (const char *variable : {"T388_SCREENSHOT_DIR", "T388_TEST_SCREENSHOT_DIR"}) {
            const QString named = qEnvironmentVariable(variable);
            if (!named.isEmpty()) {
                std::printf("screenshots in %s (%s)\n", qPrintable(named), variable);
                return named;
            }
        }
        // QTemporaryDir fills in the XXXXXX to make a new folder, and setAutoRemove(false) keeps
        // it after the run.
        QTemporaryDir made(QDir::temp().filePath(QStringLiteral("t388-window-shots-XXXXXX")));
        made.setAutoRemove(false);
        if (made.isValid())
            std::printf("screenshots in %s (this run's own, kept)\n", qPrintable(made.path()));
        // When no temporary folder can be made, the folder stays empty, and every save then fails
        // at the check below.
        return made.isValid() ? made.path() : QString();
    }();
    // Checked on every picture. mkpath succeeds when the folder already exists and remakes one
    // removed during the run.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ADD_FAILURE() << "cannot make the screenshot folder " << folder.toStdString();
        return QString();
    }
    // A second picture with the same name overwrites the first.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path)) {
        ADD_FAILURE() << "cannot save the screenshot " << path.toStdString();
        return QString();
    }
    std::printf("screenshot: %s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    return path;
}

} // namespace window_test
