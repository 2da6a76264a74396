#pragma once

// The System page in a window laid out like the main window's page area (a 12 px margin, the
// 52 px top bar and the 170 px drawer left empty), loaded by the window harness over the core
// objects wired as the program wires them, with the simulated processor behind the fake USB
// HID device or a Bluetooth serial port. Patient link timers (patientTimings()): a test whose
// subject is a time-out makes that one short in `timings`.

#include "WindowHarness.h"

#include "../presets/PresetManagerRig.h"
#include "../presets/PresetTestFiles.h"
#include "../support/TestFiles.h"

#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

namespace systempage_test {

using namespace window_test;
using namespace presettest;
using presetops_test::OpRecorder;
using presetops_test::patternedSlot;
using presetops_test::readbackProgress;
using presetops_test::storeProgress;
using t388test::readFile;
using t388test::writeFile;

const QColor kAmber(QStringLiteral("#FFB200"));
const QColor kTextDim(QStringLiteral("#8A939D"));
const QColor kAccent(QStringLiteral("#24E9F2"));

// The page's host: the three window properties the page and its panels read by name.
inline const char *kHostQml = R"(
import QtQuick
import QtQuick.Window
import VelquartStudio

Window {
    id: host
    property var deviceManager: null
    property var studioEngine: null
    property int selectedSection: 8
    width: 1484
    height: 920
    color: Theme.bg

    SystemWorkspaceImpl {
        objectName: "systemPage"
        x: 12 + 170 + 12
        y: 12 + 52 + 12
        width: host.width - x - 12
        height: host.height - y - 12
        engine: host.studioEngine
    }
}
)";

inline int byteSum(const QByteArray &bytes)
{
    int sum = 0;
    for (char c : bytes)
        sum = (sum + quint8(c)) & 0xFF;
    return sum;
}

class SystemPageTest : public ::testing::Test
{
protected:
    void TearDown() override { close(); }

    // Makes the core over the link and shows the page in its host window.
    bool open(Link link, QSize size = QSize(1484, 920))
    {
        close();
        WindowOptions options;
        options.transport = link;
        options.rootSource = kHostQml;
        options.rootUrl = QUrl(QStringLiteral("qrc:/systempage_host.qml"));
        options.rootProperties = [](StudioCoreObjects &core) {
            return QVariantMap{{QStringLiteral("deviceManager"), QVariant::fromValue<QObject *>(&core.deviceManager)},
                               {QStringLiteral("studioEngine"), QVariant::fromValue<QObject *>(&core.engine)}};
        };
        options.rootSize = size;
        options.desktopDialogs = desktopDialogs;
        options.timings = timings;
        // Recording from before the page exists.
        options.beforeLoad = [this](StudioCoreObjects &core) {
            ops = std::make_unique<OpRecorder>(qobject_cast<T388PresetManager *>(core.deviceManager.presetManager()));
        };
        harness = std::make_unique<WindowHarness>(options);
        sim = std::make_unique<SimulatedProcessor>(link);
        QQuickWindow *shown = harness->window();
        // Key steps go to the active window's focus item.
        return shown && QTest::qWaitForWindowExposed(shown, kStepWaitMs)
               && QTest::qWaitForWindowActive(shown, kStepWaitMs);
    }
    // Ends the page, its core and the processor, as at the end of a test.
    void close()
    {
        ops.reset();
        sim.reset();
        harness.reset();
    }

    // Connects straight through the device manager; the frames of the connect are dropped.
    bool connectNow()
    {
        const bool ok = harness->connectDevice();
        sim->processor().clearFrames();
        return ok;
    }

    QQuickWindow *window() { return harness->window(); }
    StudioEngine &engine() { return harness->engine(); }
    T388DeviceManager &manager() { return harness->deviceManager(); }
    T388PresetManager *presets() { return harness->presetManager(); }
    T388PresetFileBridge *bridge() { return harness->presetFileBridge(); }
    t388sim::SimProcessor &processor() { return sim->processor(); }

    QQuickItem *item(const QString &name) { return harness->reachableItem(name); }
    QQuickItem *find(const QString &name) { return harness->itemInScene(name); }
    QObject *page() { return find(QStringLiteral("systemPage")); }
    QVariant pageValue(const char *name) { return page()->property(name); }
    QString text(const QString &name) { return item(name)->property("text").toString(); }
    QColor colour(const QString &name) { return item(name)->property("color").value<QColor>(); }
    // The named item below another one, in the same scene.
    QQuickItem *below(QQuickItem *parent, const QString &name)
    {
        if (!parent)
            return nullptr;
        const auto sameScene = [parent](QObject *candidate) {
            auto *item = qobject_cast<QQuickItem *>(candidate);
            return item && item->window() == parent->window();
        };
        return qobject_cast<QQuickItem *>(findNamedObject(parent, name, sameScene));
    }
    QString textBelow(QQuickItem *parent, const QString &name)
    {
        QQuickItem *found = below(parent, name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void click(QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        harness->click(target);
    }

    // The page's own shortcuts of what a click does, for the steps a test does not watch.
    void call(const char *method, const QVariant &argument = QVariant())
    {
        if (argument.isValid())
            QMetaObject::invokeMethod(page(), method, Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(page(), method);
    }

    std::unique_ptr<WindowHarness> harness;
    std::unique_ptr<SimulatedProcessor> sim;
    std::unique_ptr<OpRecorder> ops;
    // The page's file dialogs: the desktop's own where its theme offers one (else Qt's).
    bool desktopDialogs = false;
    // The link's timers from the next open on.
    LinkTimings timings = patientTimings();
};

} // namespace systempage_test
