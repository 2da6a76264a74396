#pragma once

// The whole studio window under the X server, for tests that drive it as a user would:
// the core objects built and wired as the program builds them, Main loaded with its
// initial properties, items found by objectName and driven with real mouse and key
// events, against the simulated processor over a pseudo-terminal (Bluetooth) or behind
// the fake HID device (USB).
//
// A test makes the WindowHarness first and then its SimulatedProcessor: the harness's
// set-up starts from clean settings and an empty serial port table, which the simulator
// then joins. Link timers run at a fifth by default.
//
//     WindowHarness harness;                       // or WindowOptions{Link::Usb, ...}
//     SimulatedProcessor sim{Link::Bluetooth};     // listed as COM7
//     harness.click("connectKey");
//     ASSERT_TRUE(harness.waitForStatus("connected"));
//     EXPECT_EQ(harness.property("statusWord", "text").toString(), "ONLINE");
//     harness.screenshot("online");                // $T388_SCREENSHOT_DIR/online.png
//
// Test files are tests/window/test_<name>_xcb.cpp; tests.cmake links this harness to each
// and runs them one at a time on the X server.

#include "../link/test_devicemanager_harness.h"

#include "app/StudioMain.h"

#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace window_test {

enum class Link { Bluetooth, Usb };

const char *linkName(Link link);

// The COM name under which the Bluetooth processor is listed.
inline const QString kSimPortName = QStringLiteral("COM7");

// Link timers at a fifth: a connect takes well under a second.
const LinkTimings &scaledTimings();

// How long a connect, a drop or a tooltip may take before a test gives up.
constexpr int kConnectWaitMs = 10000;
constexpr int kStepWaitMs = 5000;

// The simulated processor behind either front end.
class SimulatedProcessor
{
public:
    explicit SimulatedProcessor(Link link);

    t388sim::SimProcessor &processor() { return usb ? usb->processor : bt->processor; }
    // The front end, to hang the line up.
    t388sim::SimFrontEnd &frontEnd();
    // Waits until at least count frames with this command arrived; returns them.
    QList<t388sim::SimFrame> waitForCommand(quint8 command, int count = 1, int timeoutMs = kStepWaitMs);

    Link link;
    std::unique_ptr<devmgr_test::BtSim> bt;
    std::unique_ptr<devmgr_test::UsbSim> usb;
};

struct WindowOptions
{
    Link transport = Link::Bluetooth; // stored as the transport setting before the core is built
    LinkTimings timings = scaledTimings();
    // Runs on the wired core objects before Main is loaded (state the window is built over).
    std::function<void(StudioCoreObjects &)> beforeLoad;
};

class WindowHarness
{
public:
    explicit WindowHarness(const WindowOptions &options = WindowOptions());
    ~WindowHarness();
    Q_DISABLE_COPY_MOVE(WindowHarness)

    StudioCoreObjects &core() { return *m_core; }
    T388DeviceManager &deviceManager() { return m_core->deviceManager; }
    StudioEngine &engine() { return m_core->engine; }
    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine &qml() { return *m_qml; }

    // The object (item, popup, dialog) with this objectName anywhere under the window;
    // a missing one fails the test and returns null.
    QObject *object(const QString &objectName) const;
    QQuickItem *item(const QString &objectName) const;
    // A property of a named object; invalid (and a failure) when the object is missing.
    QVariant property(const QString &objectName, const char *name) const;
    // The named object inside another named object (for repeated names such as "label").
    QObject *objectIn(const QString &outerName, const QString &objectName) const;

    // Scene position of a point of the item, as a fraction of its size (centre by default).
    QPointF scenePoint(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5)) const;

    // Real input: a left click, a press and a release at scene positions, a move, a key.
    void click(const QString &objectName, QPointF fraction = QPointF(0.5, 0.5));
    void click(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5));
    void press(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5));
    void releaseAt(QPointF scenePos);
    void moveTo(QPointF scenePos);
    void hover(const QString &objectName);
    void moveAway(); // to a blank corner of the window, ending any hover
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types Latin-1 text into the item with active focus, one key click per character.
    void typeText(const QString &text);

    // Waits (running the event loop) until the condition holds.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kStepWaitMs);
    bool waitForStatus(const QString &status, int timeoutMs = kConnectWaitMs);
    // Lets the scene settle: two frames rendered after the call.
    void settle();

    // Grabs the window into "<name>.png" under $T388_SCREENSHOT_DIR (else a folder in the
    // temporary directory) and returns the file's path (empty on failure). A region (scene
    // pixels) saves only that part, for looking at details at 100 %.
    QString screenshot(const QString &name, const QRect &region = QRect());

private:
    std::unique_ptr<StudioCoreObjects> m_core;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    QQuickWindow *m_window = nullptr;
    QPoint m_lastMouse;
};

// Depth-first search by objectName through QObject children and visual children.
QObject *findNamedObject(QObject *root, const QString &objectName);

} // namespace window_test
