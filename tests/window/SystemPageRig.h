#pragma once

// The System page in a window laid out like the main window's page area (a 12 px margin, the
// 52 px top bar and the 170 px drawer left empty), with the real engine, live controller and
// device manager wired as the program wires them and the simulated processor behind the
// fake USB HID device or a Bluetooth serial port. Link timers at a fifth.

#include "StudioWindowRig.h"

#include "../presets/PresetTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

namespace systempage_test {

using namespace window_test;
using namespace presettest;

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

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline int byteSum(const QByteArray &bytes)
{
    int sum = 0;
    for (char c : bytes)
        sum = (sum + quint8(c)) & 0xFF;
    return sum;
}

// The core objects as main() wires them, over either link.
struct PageCore
{
    explicit PageCore(Link l)
        : link(l)
        , sim(l)
    {
        wireCoreObjects(engine, controller, manager);
        if (link == Link::Usb)
            manager.setTransportMode(QStringLiteral("usb"));
    }

    bool connectNow()
    {
        manager.connectDevice();
        const bool ok = waitForStatus(manager, QStringLiteral("connected"), kConnectWaitMs);
        sim.processor().clearFrames();
        return ok;
    }

    T388PresetManager *presets() { return qobject_cast<T388PresetManager *>(manager.presetManager()); }
    T388PresetFileBridge *bridge() { return qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge()); }

    Link link;
    AnySim sim;
    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager manager{&controller};
};

class SystemPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEnvironment(scaledTimings());
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
        prepareStudioLook();
        qml.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override
    {
        window.reset();
        ops.reset();
        core.reset();
        restoreEnvironment();
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
    }

    // Makes the core over the link and shows the page in its host window.
    bool open(Link link, QSize size = QSize(1484, 920))
    {
        core = std::make_unique<PageCore>(link);
        ops = std::make_unique<OpRecorder>(core->presets());
        QQmlComponent component(&qml);
        component.setData(kHostQml, QUrl(QStringLiteral("qrc:/systempage_host.qml")));
        QObject *object =
            component.createWithInitialProperties({{"deviceManager", QVariant::fromValue<QObject *>(&core->manager)},
                                                   {"studioEngine", QVariant::fromValue<QObject *>(&core->engine)}});
        EXPECT_TRUE(object) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(object));
        if (!window)
            return false;
        window->resize(size);
        window->show();
        window->requestActivate();
        // Key steps go to the active window's focus item.
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }

    QQuickItem *item(const QString &name) { return waitForItem(window.get(), name); }
    QQuickItem *find(const QString &name) { return findItem(window.get(), name); }
    QObject *page() { return find(QStringLiteral("systemPage")); }
    QVariant pageValue(const char *name) { return page()->property(name); }
    QString text(const QString &name) { return item(name)->property("text").toString(); }
    QColor colour(const QString &name) { return item(name)->property("color").value<QColor>(); }
    QQuickItem *below(QQuickItem *parent, const QString &name) { return findItem(parent, name); }
    QString textBelow(QQuickItem *parent, const QString &name)
    {
        QQuickItem *found = below(parent, name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    // The page's own shortcuts of what a click does, for the steps a test does not watch.
    void call(const char *method, const QVariant &argument = QVariant())
    {
        if (argument.isValid())
            QMetaObject::invokeMethod(page(), method, Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(page(), method);
    }

    QQmlEngine qml;
    std::unique_ptr<PageCore> core;
    std::unique_ptr<OpRecorder> ops;
    std::unique_ptr<QQuickWindow> window; // destroyed before the core it shows
};

} // namespace systempage_test
