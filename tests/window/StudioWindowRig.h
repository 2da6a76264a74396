#pragma once

// Whole-window tests: the engine, the live controller and the device manager made and
// wired as the program makes them, the simulated processor behind the fake USB HID
// device, a QML engine with the studio's module, fonts and text rendering, and real
// mouse input (through the window system interface) on the windows it loads.

#include "../presets/PresetManagerRig.h"

#include "app/StartupDefaults.h"
#include "app/StudioMain.h"
#include "presets/T388PresetFileBridge.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace window_test {

using namespace presetops_test;

// Fonts and text rendering as the program sets them; once per process, before any window.
inline void prepareStudioLook()
{
    static const bool ready = [] {
        applyStudioTextRendering();
        const bool fonts = loadEmbeddedFonts();
        QGuiApplication::setFont(studioApplicationFont());
        return fonts;
    }();
    EXPECT_TRUE(ready) << "embedded fonts";
}

// The core objects as main() wires them, in USB mode, with the processor behind the fake
// HID device. The simulator is made first so it outlives the link to it.
struct StudioCore
{
    StudioCore()
    {
        wireCoreObjects(engine, controller, manager);
        manager.setTransportMode(QStringLiteral("usb"));
    }

    bool connectUsb()
    {
        manager.connectDevice();
        const bool ok = waitForStatus(manager, QStringLiteral("connected"), kConnectWaitMs);
        sim.processor.clearFrames();
        return ok;
    }

    T388PresetManager *presets() { return qobject_cast<T388PresetManager *>(manager.presetManager()); }
    T388PresetFileBridge *bridge() { return qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge()); }

    UsbSim sim;
    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager manager{&controller};
};

// Loads top-level windows of the module by resource URL with their required properties.
class WindowLoader
{
public:
    WindowLoader()
    {
        prepareStudioLook();
        m_qml.addImportPath(QStringLiteral("qrc:/"));
    }

    QQuickWindow *load(const QString &url, const QVariantMap &properties)
    {
        QQmlComponent component(&m_qml, QUrl(url));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        EXPECT_NE(window, nullptr) << url.toStdString() << " is not a window";
        if (!window)
            return nullptr;
        m_windows.emplace_back(object.release());
        return window;
    }

    QQmlEngine &qml() { return m_qml; }

private:
    QQmlEngine m_qml;
    std::vector<std::unique_ptr<QObject>> m_windows; // destroyed before the engine
};

// The first item with this object name below the window, visual children first (list
// rows are children of their view's content item, not of the object tree).
inline QQuickItem *findItem(QQuickItem *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    const QList<QQuickItem *> children = parent->childItems();
    for (QQuickItem *child : children)
        if (child->objectName() == name)
            return child;
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

inline QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

// Waits until the item exists and lies inside the window, so a click reaches it.
inline QQuickItem *waitForItem(QQuickWindow *window, const QString &name, int timeoutMs = 5000)
{
    QQuickItem *item = nullptr;
    const bool reachable = QTest::qWaitFor(
        [&] {
            item = findItem(window, name);
            if (!item || !item->isVisible())
                return false;
            const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(0, 0, window->width(), window->height()).contains(inScene.center());
        },
        timeoutMs);
    EXPECT_TRUE(reachable) << "no item " << name.toStdString() << " inside the window";
    return item;
}

inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

inline void doubleClick(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

// One role of one row of a list model, by role name.
inline QVariant modelValue(QAbstractItemModel *model, int row, const QByteArray &role)
{
    const QHash<int, QByteArray> names = model->roleNames();
    return model->data(model->index(row, 0), names.key(role, -1));
}

// Renders the window as it stands and, when T388_GALLERY_DIR names a folder, writes it
// there for review.
inline QImage shoot(QQuickWindow *window, const QString &fileName)
{
    const QImage image = window->grabWindow();
    const QString folder = qEnvironmentVariable("T388_GALLERY_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        EXPECT_TRUE(image.save(QDir(folder).filePath(fileName))) << fileName.toStdString();
    }
    return image;
}

} // namespace window_test
