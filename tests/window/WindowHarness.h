#pragma once

// The whole studio window under the X server, for tests that drive it as a user would:
// the core objects built and wired as the program builds them, Main loaded with its
// initial properties, items found by objectName and driven with real mouse and key
// events, against the simulated processor over a pseudo-terminal (Bluetooth) or behind
// the fake HID device (USB). A test of one window or page loads that as the root instead
// of Main (WindowOptions::rootUrl or rootSource), over the same core objects.
//
// A test makes the WindowHarness first and then its SimulatedProcessor: the harness's
// set-up starts from clean settings, an empty serial port table (which the simulator
// then joins) and no cached official catalogue. The link's timers are patient ones
// (patientTimings()), which a GUI thread held up for seconds does not trip.
//
//     WindowHarness harness;                       // or WindowOptions{Link::Usb, ...}
//     SimulatedProcessor sim{Link::Bluetooth};     // listed as COM7
//     harness.click("connectKey");
//     ASSERT_TRUE(harness.waitForStatus("connected"));
//     EXPECT_EQ(harness.property("statusWord", "text").toString(), "ONLINE");
//     harness.screenshot("online");                // online.png in the screenshot folder
//
// Test files are tests/window/test_<name>_xcb.cpp; tests.cmake links this harness to each
// and runs them one at a time on the X server.

#include "../link/test_devicemanager_harness.h"

#include "app/StudioMain.h"
#include "presets/T388PresetFileBridge.h"
#include "presets/T388PresetManager.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace window_test {

// The link, the simulated processor behind it and the scaled link timers are the device
// manager tests' own.
using devmgr_test::kSimPortName;
using devmgr_test::Link;
using devmgr_test::linkName;
using devmgr_test::patientTimings;
using devmgr_test::scaledTimings;
using devmgr_test::SimulatedProcessor;

// How long a connect, a drop or a tooltip may take before a test gives up: ceilings that
// a machine loaded far beyond its cores still meets (a wait ends as soon as it holds).
constexpr int kConnectWaitMs = 60000;
constexpr int kStepWaitMs = 30000;

struct WindowOptions
{
    Link transport = Link::Bluetooth; // stored as the transport setting before the core is built
    // The link's timers: patient ones, as a window test may run on a machine that holds its GUI
    // thread up for seconds; a test whose subject is a time-out sets that one short.
    LinkTimings timings = patientTimings();
    // Runs on the wired core objects before the root is loaded (state the window is built over).
    std::function<void(StudioCoreObjects &)> beforeLoad;

    // The root: Main when nothing below is given; another window for tests of one window or
    // page over the real core objects. A rootUrl alone is loaded as the program loads Main
    // (with Main's two initial properties); with rootSource (QML text read as if it stood
    // at rootUrl) or rootProperties, the root gets the initial properties rootProperties
    // makes from the core objects, and starts from settings without the start-up seeding.
    QUrl rootUrl{};
    QByteArray rootSource{};
    std::function<QVariantMap(StudioCoreObjects &)> rootProperties{};
    QSize rootSize{};     // invalid: the root's own size
    bool showRoot = true; // false: the root stays hidden until the test opens it
    // The studio's file dialogs: Qt's widget dialogs, which the dialog driver drives, whatever
    // the desktop's platform theme offers; true: the dialogs as the program shows them (the
    // desktop's own where its theme offers one), with whatever its start-up chose left in force.
    bool desktopDialogs = false;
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
    T388PresetManager *presetManager() const;
    T388PresetFileBridge *presetFileBridge() const;
    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine &qml() { return *m_qml; }

    // A further window over the same engine (written-out QML), owned by the harness and
    // destroyed before the root; null, and a failure, when it does not load.
    QQuickWindow *openWindow(const QByteArray &source, const QVariantMap &properties);

    // The object (item, popup, dialog) with this objectName anywhere under the window;
    // a missing one fails the test and returns null.
    QObject *object(const QString &objectName) const;
    QQuickItem *item(const QString &objectName) const;
    // The same without the failure: null when there is none (yet).
    QObject *find(const QString &objectName) const;
    // The first item with this name in the window's scene, passing over those of other
    // windows (a hidden child window may reuse a name) and of closed popups; null when none.
    QQuickItem *itemInScene(const QString &objectName) const;
    // Waits until an item of the window's scene with this name is visible with its centre
    // inside the window, so a click reaches it; fails the test and returns the last one
    // seen when none gets there.
    QQuickItem *reachableItem(const QString &objectName, int timeoutMs = kStepWaitMs) const;
    // A property of a named object; invalid (and a failure) when the object is missing.
    QVariant property(const QString &objectName, const char *name) const;
    // The named object inside another named object (for repeated names such as "label").
    QObject *objectIn(const QString &outerName, const QString &objectName) const;

    // Scene position of a point of the item, as a fraction of its size (centre by default).
    QPointF scenePoint(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5)) const;

    // Real input on the root window: a left click, a double click, a press and a release at
    // scene positions, a move, a key.
    void click(const QString &objectName, QPointF fraction = QPointF(0.5, 0.5));
    void click(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5));
    void doubleClick(QQuickItem *item, QPointF fraction = QPointF(0.5, 0.5));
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
    // Connects straight through the device manager (for roots without the top bar) and
    // waits for "connected".
    bool connectDevice(int timeoutMs = kConnectWaitMs);
    // Connects with the top bar's key, as a user does, and waits until live edits are sent.
    bool connectFromTopBar(int timeoutMs = kConnectWaitMs);
    // The link's status, last error and the last lines of the protocol log (with their
    // times), for the message of a failed wait on the link.
    std::string linkReport(int lines = 40) const;
    // Lets the scene settle: two frames rendered after the call (of the root when null).
    void settle(QQuickWindow *window = nullptr);

    // Grabs the window into "<name>.png" in the screenshot folder (see saveScreenshot) and
    // returns the file's path (empty on failure). A region (scene pixels) saves only that
    // part, for looking at details at 100 %.
    QString screenshot(const QString &name, const QRect &region = QRect());
    // The same of any window of the test (the root when null), giving the picture itself
    // for pixel checks; null on failure.
    QImage screenshotImage(const QString &name, QQuickWindow *window = nullptr, const QRect &region = QRect());

private:
    QQuickWindow *loadRoot(const WindowOptions &options);
    // Settles the scene and moves the pointer to the point of the item; returns the point.
    QPoint aimAt(QQuickItem *target, QPointF fraction);
    QImage shoot(QQuickWindow *window, const QString &name, const QRect &region, QString *savedPath);

    std::unique_ptr<StudioCoreObjects> m_core;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    QQuickWindow *m_window = nullptr;
    std::vector<std::unique_ptr<QObject>> m_extraWindows;
    QPoint m_lastMouse;
    bool m_restoreDesktopDialogs = false;
};

// A test with the whole window made for it.
class WindowTest : public ::testing::Test
{
protected:
    WindowHarness harness;
};

// Saves a picture as "<name>.png" in the screenshot folder and prints where; returns the
// file's path, or empty (a test failure) when it cannot. The folder is $T388_SCREENSHOT_DIR,
// else the test's own folder in the suite (tests/shots/<test> in the build folder, emptied
// before each run of the test), else, for a program started by hand, a folder of the run's
// own in the temporary directory (t388-window-shots-…, kept); its path is printed once.
QString saveScreenshot(const QImage &image, const QString &name);

// Depth-first search by objectName through QObject children and visual children; with a
// condition, the first such object that meets it.
QObject *findNamedObject(QObject *root, const QString &objectName, const std::function<bool(QObject *)> &accept = {});

// Where a list (a flickable) runs on past its edge, it ends on a whole row at either end of
// its travel (its height holds whole rows and their gaps, so no row is cut and none loses its
// border) and shows its scroll mark; a list that shows every row shows no mark.
void expectWholeRowsAndAMarkForMore(QQuickItem *view, QQuickItem *mark, double rowHeight, double gap, bool more);

// One role of one row of a list model, by role name.
QVariant modelValue(QAbstractItemModel *model, int row, const QByteArray &role);

} // namespace window_test
