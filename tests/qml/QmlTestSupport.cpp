/*
 * Implements the helpers that the QML tests reach through the module: synthetic mouse and wheel
 * input, a recorder of opened links, gallery and frame waits, an engine harness, process time
 * probes and access to an open file dialog. TestEvents maps item coordinates to scene and screen
 * points. It keeps the held buttons across press and release, so later moves and wheels carry
 * them, and it stamps each event with a rising timestamp before sending it straight to the window.
 * LinkRecorder owns the URL handlers for its schemes from construction to destruction.
 */
#include "QmlTestSupport.h"

#include "../support/FrameWaits.h"

#include "app/EngineSelfTest.h"
#include "state/StudioEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <unistd.h>

namespace {
// The schemes LinkRecorder claims; opening a URL with any other scheme is not recorded.
constexpr const char *kSchemes[] = {"http", "https", "file", "mailto"};

// Where an event at a point of an item goes: the item's window, the scene and the screen point.
struct EventTarget
{
    QQuickWindow *window = nullptr;
    QPointF scenePos;
    QPointF globalPos;
};

// Leaves window null when the item is null or not yet in a window; every caller then sends
// nothing.
EventTarget targetOf(QQuickItem *item, qreal x, qreal y)
{
    EventTarget target;
    if (!item || !item->window())
        return target;
    target.window = item->window();
    target.scenePos = item->mapToScene(QPointF(x, y));
    target.globalPos = target.window->mapToGlobal(target.scenePos);
    return target;
}
} // namespace

void TestEvents::sendMouse(QQuickItem *item, int type, qreal x, qreal y, Qt::MouseButton button, int modifiers)
{
    const EventTarget at = targetOf(item, x, y);
    if (!at.window)
        return;
    // Both local and scene position get scenePos because the event goes to the window. m_buttons
    // already reflects this press or release.
    QMouseEvent event(QEvent::Type(type), at.scenePos, at.scenePos, at.globalPos, button, m_buttons,
                      Qt::KeyboardModifiers(modifiers), QPointingDevice::primaryPointingDevice());
    send(at.window, event);
}

void TestEvents::send(QQuickWindow *window, QInputEvent &event)
{
    // Rising timestamps a frame apart, as a window system gives them.
    m_timestamp += 16;
    event.setTimestamp(m_timestamp);
    // sendEvent delivers synchronously, so the item has handled the event when this returns.
    QCoreApplication::sendEvent(window, &event);
}

void TestEvents::move(QQuickItem *item, qreal x, qreal y, int modifiers)
{
    sendMouse(item, QEvent::MouseMove, x, y, Qt::NoButton, modifiers);
}

void TestEvents::press(QQuickItem *item, qreal x, qreal y, int button, int modifiers)
{
    // Added before sending, so the press event's buttons include the pressed one.
    m_buttons |= Qt::MouseButton(button);
    sendMouse(item, QEvent::MouseButtonPress, x, y, Qt::MouseButton(button), modifiers);
}

void TestEvents::release(QQuickItem *item, qreal x, qreal y, int button, int modifiers)
{
    // Removed before sending, so a release reports the button as no longer held; releasing a
    // button not held leaves m_buttons unchanged.
    m_buttons &= ~Qt::MouseButtons(Qt::MouseButton(button));
    sendMouse(item, QEvent::MouseButtonRelease, x, y, Qt::MouseButton(button), modifiers);
}

void TestEvents::click(QQuickItem *item, qreal x, qreal y, int button, int modifiers)
{
    press(item, x, y, button, modifiers);
    release(item, x, y, button, modifiers);
}

void TestEvents::doubleClick(QQuickItem *item, qreal x, qreal y, int button, int modifiers)
{
    // The order a window system delivers: press, release, press, double click, release.
    press(item, x, y, button, modifiers);
    release(item, x, y, button, modifiers);
    press(item, x, y, button, modifiers);
    // Sent while the second press still holds the button.
    doubleClickEvent(item, x, y, button, modifiers);
    release(item, x, y, button, modifiers);
}

void TestEvents::doubleClickEvent(QQuickItem *item, qreal x, qreal y, int button, int modifiers)
{
    sendMouse(item, QEvent::MouseButtonDblClick, x, y, Qt::MouseButton(button), modifiers);
}

void TestEvents::wheel(QQuickItem *item, qreal x, qreal y, int angleDeltaY, int pixelDeltaY, int modifiers,
                       int angleDeltaX, int pixelDeltaX)
{
    const EventTarget at = targetOf(item, x, y);
    if (!at.window)
        return;
    // Pixel delta comes before angle delta here; buttons held by an earlier press() are reported
    // with the wheel.
    QWheelEvent event(at.scenePos, at.globalPos, QPoint(pixelDeltaX, pixelDeltaY), QPoint(angleDeltaX, angleDeltaY),
                      m_buttons, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false,
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    send(at.window, event);
}

void TestEvents::ungrabMouse(QQuickItem *item)
{
    if (item)
        item->ungrabMouse();
}

LinkRecorder::LinkRecorder(QObject *parent)
    : QObject(parent)
{
    // The handler is invoked by method name, so openUrl must stay a slot with this name and
    // signature.
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
}

LinkRecorder::~LinkRecorder()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void LinkRecorder::clear()
{
    // Emits only when something was removed.
    if (m_urls.isEmpty())
        return;
    m_urls.clear();
    emit urlsChanged();
}

void LinkRecorder::openUrl(const QUrl &url)
{
    // Every URL is appended, duplicates included, and urlsChanged fires before opened.
    m_urls.append(url.toString());
    emit urlsChanged();
    emit opened(url.toString());
}

QString Gallery::folder() const
{
    // Empty when the variable is unset.
    return qEnvironmentVariable("T388_GALLERY_DIR");
}

bool Gallery::makePath(const QString &path) const
{
    return QDir().mkpath(path);
}

bool Gallery::settle(QQuickItem *item, int quietMs, int timeoutMs) const
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return false;
    // afterAnimating comes on the GUI thread once per frame, after the animations stepped.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    // If no frame arrives at all, sinceFrame still runs from its start, so the wait reports quiet
    // after quietMs.
    const QMetaObject::Connection frames =
        QObject::connect(window, &QQuickWindow::afterAnimating, this, [&sinceFrame] { sinceFrame.restart(); });
    // One frame at least, so a change made just before is drawn (and its animations start).
    window->update();
    QElapsedTimer total;
    total.start();
    bool quiet = false;
    // Polls every 10 ms. With quietMs 150 and timeoutMs 10000, it returns true at the first poll
    // 150 ms after the last frame, or false once 10 s of steady frames have passed.
    while (!quiet && total.elapsed() < timeoutMs) {
        QTest::qWait(10);
        quiet = sinceFrame.elapsed() >= quietMs;
    }
    // The lambda holds a reference to the local timer, so it must be disconnected before
    // returning.
    QObject::disconnect(frames);
    return quiet;
}

bool Frames::waitForFrame(QQuickItem *item, int timeoutMs) const
{
    // A null item passes a null window on.
    return t388test::waitForSwappedFrames(item ? item->window() : nullptr, 1, timeoutMs);
}

EngineHarness::EngineHarness(QObject *parent)
    : QObject(parent)
{
    // The controller first, as the program connects it.
    connect(&m_engine, &StudioEngine::stateEdited, &m_controller, &T388Controller::handleStateEdit);
    connect(&m_engine, &StudioEngine::stateEdited, this, [this](const QString &path, const QVariant &value) {
        m_edits.append(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("value"), value}});
        emit editsChanged();
    });
    connect(&m_controller, &T388Controller::frameReady, this, [this] {
        ++m_frames;
        emit framesChanged();
    });
}

void EngineHarness::clear()
{
    // Emits even when already empty.
    m_edits.clear();
    emit editsChanged();
}

QVariantList EngineHarness::valuesFor(const QString &path) const
{
    QVariantList values;
    // A linear scan, so values come in recording order.
    for (const QVariant &edit : m_edits) {
        const QVariantMap map = edit.toMap();
        if (map.value(QStringLiteral("path")).toString() == path)
            values.append(map.value(QStringLiteral("value")));
    }
    return values;
}

void EngineHarness::hydrate(const QVariantMap &deviceBytes)
{
    QByteArray image = engineFixtureImage();
    // Map keys arrive as strings and become integer addresses; a non-numeric key becomes address
    // 0.
    for (auto it = deviceBytes.cbegin(); it != deviceBytes.cend(); ++it)
        writeDeviceByte(image, it.key().toInt(), it.value().toInt());
    // One hydration after all bytes are written, not one per byte.
    m_engine.hydrateFromDeviceMemory(image);
}

QByteArray EngineHarness::imageWithBand(int sectionBase, int band, int frequency, int qByte, int flagsByte,
                                        int gainByte) const
{
    QByteArray image = engineFixtureImage();
    writeEqRecord(image, sectionBase, band, frequency, qByte, flagsByte, gainByte);
    return image;
}

double ProcessProbe::probeSeconds() const
{
    // 0 when unset or not a number.
    return qEnvironmentVariable("T388_CPU_PROBE_SECONDS").toDouble();
}

double ProcessProbe::cpuSeconds() const
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks: the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the state field.
    if (fields.size() < 13)
        return -1;
    // utime and stime are in clock ticks; dividing by ticks per second gives seconds.
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

double ProcessProbe::wallSeconds() const
{
    // One timer shared by every instance, started on the first call, so that call returns about 0.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e9;
}

namespace {

QFileDialog *openFileDialog()
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    // A modal file dialog that is hidden or lacks focus counts as not open.
    return dialog && dialog->isVisible() && QGuiApplication::focusWindow() == dialog->windowHandle() ? dialog : nullptr;
}

} // namespace

bool ShownDialog::isOpen() const
{
    return openFileDialog() != nullptr;
}

QUrl ShownDialog::folder() const
{
    const QFileDialog *dialog = openFileDialog();
    return dialog ? QUrl::fromLocalFile(dialog->directory().absolutePath()) : QUrl();
}

void ShownDialog::accept() const
{
    QFileDialog *dialog = openFileDialog();
    const auto *box = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
    if (!box)
        return;
    const QList<QAbstractButton *> keys = box->buttons();
    // Clicks every accept-role button with a real mouse click, so the dialog's own handling runs;
    // nothing happens when no dialog or button box is found.
    for (QAbstractButton *key : keys) {
        if (box->buttonRole(key) == QDialogButtonBox::AcceptRole)
            QTest::mouseClick(key, Qt::LeftButton);
    }
}

QUrl ShownDialog::scratchFolder(const QString &name) const
{
    const QString path = QDir::home().filePath(QStringLiteral("scratch/") + name);
    // The mkpath result is ignored; an existing folder of that name is reused as it is.
    QDir().mkpath(path);
    return QUrl::fromLocalFile(path);
}

