#pragma once
// Helpers the QML tests reach through the module "StudioTest": input events with
// modifiers and fractional positions, a recorder of opened links, the gallery folder, real
// engines wired to a controller with a recorder of their state edits, and the process CPU
// time.
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

class QInputEvent;
class QQuickItem;
class QQuickWindow;
class QWindow;

class TestEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Positions are in the item's own coordinates and may be fractional.
    Q_INVOKABLE void move(QQuickItem *item, qreal x, qreal y, int modifiers = 0);
    Q_INVOKABLE void press(QQuickItem *item, qreal x, qreal y, int button = Qt::LeftButton, int modifiers = 0);
    Q_INVOKABLE void release(QQuickItem *item, qreal x, qreal y, int button = Qt::LeftButton, int modifiers = 0);
    Q_INVOKABLE void click(QQuickItem *item, qreal x, qreal y, int button = Qt::LeftButton, int modifiers = 0);
    Q_INVOKABLE void doubleClick(QQuickItem *item, qreal x, qreal y, int button = Qt::LeftButton, int modifiers = 0);
    // The double-click event alone, for sequences that keep the button held afterwards.
    Q_INVOKABLE void doubleClickEvent(QQuickItem *item, qreal x, qreal y, int button = Qt::LeftButton,
                                      int modifiers = 0);
    // One wheel event: vertical angle delta (eighths of a degree) and pixel delta.
    Q_INVOKABLE void wheel(QQuickItem *item, qreal x, qreal y, int angleDeltaY, int pixelDeltaY = 0, int modifiers = 0,
                           int angleDeltaX = 0, int pixelDeltaX = 0);
    // Takes the pointer grab away from the item that holds it (the item sees a cancel).
    Q_INVOKABLE void ungrabMouse(QQuickItem *item);
    // Buttons currently held by this helper.
    Q_INVOKABLE int heldButtons() const { return int(m_buttons); }

private:
    void sendMouse(QQuickItem *item, int type, qreal x, qreal y, Qt::MouseButton button, int modifiers);
    void send(QQuickWindow *window, QInputEvent &event);

    Qt::MouseButtons m_buttons;
    ulong m_timestamp = 1000;
};

class LinkRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList urls READ urls NOTIFY urlsChanged)
    Q_PROPERTY(int count READ count NOTIFY urlsChanged)
    Q_PROPERTY(QString last READ last NOTIFY urlsChanged)
public:
    explicit LinkRecorder(QObject *parent = nullptr);
    ~LinkRecorder() override;

    QStringList urls() const { return m_urls; }
    int count() const { return m_urls.size(); }
    QString last() const { return m_urls.isEmpty() ? QString() : m_urls.constLast(); }
    Q_INVOKABLE void clear();

public slots:
    // Receives every Qt.openUrlExternally / QDesktopServices::openUrl of the test process.
    void openUrl(const QUrl &url);

signals:
    void urlsChanged();
    void opened(const QString &url);

private:
    QStringList m_urls;
};

class Gallery : public QObject
{
    Q_OBJECT
    // Folder named by T388_GALLERY_DIR; empty when no gallery is wanted.
    Q_PROPERTY(QString folder READ folder CONSTANT)
public:
    using QObject::QObject;
    QString folder() const;
    Q_INVOKABLE bool makePath(const QString &path) const;
    Q_INVOKABLE QUrl fileUrl(const QString &path) const { return QUrl::fromLocalFile(path); }
    // Waits until the item's window has drawn no frame for quietMs, that is until every
    // animation has ended (a running animation asks for the next frame); a slow machine only
    // takes longer. False when the window is still drawing after timeoutMs.
    Q_INVOKABLE bool settle(QQuickItem *item, int quietMs = 150, int timeoutMs = 10000) const;
};

// Frame waits that are safe with the threaded render loop. Qt 6.4's TestCase.waitForRendering
// counts frames with a QSignalSpy on its stack, called straight from the render thread: a frame
// swapped while the spy is being destroyed (any running animation swaps one every few
// milliseconds) writes into freed memory. Use Frames.waitForFrame instead.
class Frames : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks the item's window for a frame and waits until one has been swapped. False when no
    // frame came within timeoutMs.
    Q_INVOKABLE bool waitForFrame(QQuickItem *item, int timeoutMs = 5000) const;
};

// A real StudioEngine whose state edits reach a T388Controller first, as in the program, with
// every stateEdited recorded in order as {path, value}, the controller's frames counted, and
// readbacks of the engine self-test's synthetic image. Live writing stays off (no readback
// yet), so the controller builds no frame until a test turns it on. Made per test, as
// EngineHarness in "StudioTest" or by StudioRigs.create().
class EngineHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *engine READ engine CONSTANT)
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
    Q_PROPERTY(QVariantList edits READ edits NOTIFY editsChanged)
    Q_PROPERTY(int count READ count NOTIFY editsChanged)
    Q_PROPERTY(int frames READ frames NOTIFY framesChanged)
public:
    explicit EngineHarness(QObject *parent = nullptr);

    QObject *engine() { return &m_engine; }
    QObject *controller() { return &m_controller; }
    QVariantList edits() const { return m_edits; }
    int count() const { return int(m_edits.size()); }
    int frames() const { return m_frames; }

    Q_INVOKABLE void clear();
    // The values recorded for one path, in order.
    Q_INVOKABLE QVariantList valuesFor(const QString &path) const;
    // A readback of the synthetic image with the given device bytes (address -> value)
    // written over it.
    Q_INVOKABLE void hydrate(const QVariantMap &deviceBytes = {});
    // The offline preview's patch of one section's crossover in the map.
    Q_INVOKABLE void applyPresetCrossover(const QString &section, double hpfHz, double lpfHz, const QString &hpType,
                                          const QString &lpType)
    {
        m_engine.applyPresetCrossover(section, hpfHz, lpfHz, hpType, lpType);
    }
    // The synthetic image with one EQ record written over it.
    Q_INVOKABLE QByteArray imageWithBand(int sectionBase, int band, int frequency, int qByte, int flagsByte,
                                         int gainByte) const;

signals:
    void editsChanged();
    void framesChanged();

private:
    StudioEngine m_engine;
    T388Controller m_controller;
    QVariantList m_edits;
    int m_frames = 0;
};

// Makes harnesses from JavaScript, for tests that keep one in a property.
class StudioRigs : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The caller (the test's JavaScript) owns the harness.
    Q_INVOKABLE EngineHarness *create() const { return new EngineHarness; }
};

class ProcessProbe : public QObject
{
    Q_OBJECT
    // Seconds named by T388_CPU_PROBE_SECONDS; 0 when no measurement is wanted.
    Q_PROPERTY(double probeSeconds READ probeSeconds CONSTANT)
public:
    using QObject::QObject;
    double probeSeconds() const;
    // User plus system CPU time of this process so far, from /proc/self/stat.
    Q_INVOKABLE double cpuSeconds() const;
    // Monotonic wall time in seconds.
    Q_INVOKABLE double wallSeconds() const;
};

// The desktop dialog a component under test has open (the studio's file and folder dialogs
// are separate widget windows, out of the scene's reach): the folder it shows, and its
// accept key pressed as a user presses it.
class ShownDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // True while a file dialog is open and has the keyboard.
    Q_INVOKABLE bool isOpen() const;
    // The folder the open file dialog shows, as a local file URL; empty when none is open.
    Q_INVOKABLE QUrl folder() const;
    Q_INVOKABLE void accept() const;
    // A new folder of this name in the test's home, as a local file URL.
    Q_INVOKABLE QUrl scratchFolder(const QString &name) const;
};

