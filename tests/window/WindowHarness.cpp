#include "WindowHarness.h"

#include "app/StartupDefaults.h"

#include <QDir>
#include <cstdio>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace window_test {

namespace {

// Identity, fonts, style and text rendering once per test program, as the program's
// start-up does them once per run.
void prepareApplicationOnce()
{
    static bool prepared = false;
    if (prepared)
        return;
    applyStartupDefaults();
    const bool fonts = prepareStudioApplication();
    ASSERT_TRUE(fonts) << "the embedded fonts did not load";
    prepared = true;
}

QObject *search(QObject *node, const QString &objectName, QSet<QObject *> &seen)
{
    if (!node || seen.contains(node))
        return nullptr;
    seen.insert(node);
    if (node->objectName() == objectName)
        return node;
    for (QObject *child : node->children())
        if (QObject *found = search(child, objectName, seen))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = search(child, objectName, seen))
                return found;
    return nullptr;
}

} // namespace

const char *linkName(Link link)
{
    return link == Link::Usb ? "Usb" : "Bluetooth";
}

const LinkTimings &scaledTimings()
{
    static const LinkTimings timings = LinkTimings().scaled(0.2);
    return timings;
}

SimulatedProcessor::SimulatedProcessor(Link l)
    : link(l)
{
    if (link == Link::Usb)
        usb = std::make_unique<devmgr_test::UsbSim>();
    else
        bt = std::make_unique<devmgr_test::BtSim>(kSimPortName);
}

t388sim::SimFrontEnd &SimulatedProcessor::frontEnd()
{
    if (usb)
        return usb->hid;
    return bt->pty;
}

QList<t388sim::SimFrame> SimulatedProcessor::waitForCommand(quint8 command, int count, int timeoutMs)
{
    (void)QTest::qWaitFor([&] { return processor().frames(command).size() >= count; }, timeoutMs);
    return processor().frames(command);
}

QObject *findNamedObject(QObject *root, const QString &objectName)
{
    QSet<QObject *> seen;
    return search(root, objectName, seen);
}

WindowHarness::WindowHarness(const WindowOptions &options)
{
    devmgr_test::resetEnvironment(options.timings);
    prepareApplicationOnce();
    if (options.transport == Link::Usb)
        QSettings().setValue(QStringLiteral("t388/transportMode"), QStringLiteral("usb"));

    m_core = std::make_unique<StudioCoreObjects>();
    if (options.beforeLoad)
        options.beforeLoad(*m_core);
    m_qml = std::make_unique<QQmlApplicationEngine>();
    loadMainWindow(*m_qml, *m_core);
    if (m_qml->rootObjects().isEmpty()) {
        ADD_FAILURE() << "Main did not load";
        return;
    }
    m_window = qobject_cast<QQuickWindow *>(m_qml->rootObjects().constFirst());
    if (!m_window) {
        ADD_FAILURE() << "the root object is not a window";
        return;
    }
    m_window->setPosition(0, 0);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window)) << "the window was never shown";
    m_window->requestActivate();
    (void)QTest::qWaitForWindowActive(m_window);
    settle();
}

WindowHarness::~WindowHarness()
{
    if (m_core)
        m_core->deviceManager.disconnectDevice();
    // The window goes first, while the engine's singletons its bindings read still exist;
    // the engine forgets a root object once it is destroyed.
    delete m_window;
    m_window = nullptr;
    m_qml.reset();
    m_core.reset();
    devmgr_test::restoreEnvironment();
}

QObject *WindowHarness::object(const QString &objectName) const
{
    QObject *found = m_window ? findNamedObject(m_window, objectName) : nullptr;
    if (!found)
        ADD_FAILURE() << "no object named \"" << objectName.toStdString() << "\" in the window";
    return found;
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
    return target->mapToScene(QPointF(target->width() * fraction.x(), target->height() * fraction.y()));
}

void WindowHarness::click(const QString &objectName, QPointF fraction)
{
    click(item(objectName), fraction);
}

void WindowHarness::click(QQuickItem *target, QPointF fraction)
{
    if (!target)
        return;
    settle(); // a layout change waiting for its polish would move the target
    const QPoint pos = scenePoint(target, fraction).toPoint();
    moveTo(pos);
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, pos);
}

void WindowHarness::press(QQuickItem *target, QPointF fraction)
{
    if (!target)
        return;
    settle();
    const QPoint pos = scenePoint(target, fraction).toPoint();
    moveTo(pos);
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, pos);
}

void WindowHarness::releaseAt(QPointF scenePos)
{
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
    return QTest::qWaitFor(condition, timeoutMs);
}

bool WindowHarness::waitForStatus(const QString &status, int timeoutMs)
{
    return waitUntil([&] { return m_core->deviceManager.status() == status; }, timeoutMs);
}

void WindowHarness::settle()
{
    if (!m_window)
        return;
    // frameSwapped comes from the render thread: the count lives on the heap, because a
    // queued call may still arrive after this function has returned.
    auto frames = std::make_shared<int>(0);
    const QMetaObject::Connection counter =
        QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [frames] { ++*frames; });
    m_window->update();
    (void)QTest::qWaitFor(
        [&] {
            if (*frames == 1)
                m_window->update();
            return *frames >= 2;
        },
        2000);
    QObject::disconnect(counter);
}

QString WindowHarness::screenshot(const QString &name, const QRect &region)
{
    if (!m_window)
        return QString();
    QString folder = qEnvironmentVariable("T388_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("t388-window-shots"));
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "cannot make the screenshot folder " << folder.toStdString();
        return QString();
    }
    settle();
    QImage image = m_window->grabWindow();
    if (region.isValid())
        image = image.copy(region);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path)) {
        ADD_FAILURE() << "cannot save the screenshot " << path.toStdString();
        return QString();
    }
    std::printf("screenshot: %s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    return path;
}

} // namespace window_test
