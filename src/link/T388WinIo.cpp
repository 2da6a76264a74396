/*
 * Carries the studio's link to a processor over a serial port or a hidraw node. Every device call
 * is made by the worker half Impl on its own thread, and the T388WinIo object on the GUI side only
 * posts to it. Opening runs on the worker while the GUI thread waits; writes and closes are posted
 * and return at once, so their failures arrive later through errorOccurred. Serial input is polled
 * on a timer. HID input and output are driven by socket notifiers on the non-blocking descriptor,
 * armed only when a read or write would block. Two counters keep links apart: the GUI generation
 * tags every post that comes back, and the worker's link serial voids steps scheduled before a
 * close.
 */
#include "link/T388WinIo.h"

#include "link/Frames.h"
#include "link/LinkTimings.h"
#include "link/sys/HidDevice.h"
#include "link/sys/SerialDevice.h"
#include "link/sys/SysError.h"

#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace {

// Time limit given to one serial write; after a failure or timeout the rest of this open's serial
// writes are dropped, so the worker is held at most this long.
constexpr int kSerialWriteLimitMs = 900;
// Caps one poll's read: with 10000 bytes waiting, 4096 are read on this tick and the rest on later
// ticks.
constexpr int kSerialReadMaxBytes = 4096;
// Report size in bytes, report ID included, used until openHid sets the sizes the device's
// descriptor gives.
constexpr int kDefaultReportLength = 65;
// Reports taken in one go when the device has many waiting; the rest follow on the next turn.
constexpr int kReportsPerWake = 64;

// Posted or returned when a write comes with no open link.
const QString kNotOpen = QStringLiteral("T388 transport is not open");
const QString kWorkerNotRunning = QStringLiteral("T388 transport worker is not running");
// Label of an HID link when neither the product string nor the driver name gives one.
const QString kDefaultHidLabel = QStringLiteral("USB HID DSP AUDIO");

} // namespace

QString windowsErrorText(int code)
{
    return t388sys::systemErrorText(code);
}

bool comPortNumberLess(const QString &a, const QString &b)
{
    return t388sys::comPortNumber(a) < t388sys::comPortNumber(b);
}

// The worker half. It has no meta-object of its own: it only uses functor connections.
class T388WinIo::Impl : public QObject
{
public:
    explicit Impl(T388WinIo *owner)
        : m_owner(owner)
    {
    }
    ~Impl() override { close(); }

    bool openSerial(const QString &port, quint64 generation, QString *label, QString *error);
    bool openHid(quint16 vendorId, quint16 productId, quint64 generation, QString *label, QString *error);
    void close();
    void write(const QByteArray &frame);

private:
    bool handleValid() const { return m_mode == Serial ? m_serial.isOpen() : m_mode == Hid ? m_hid.isOpen() : false; }
    void pollSerial();
    void startRead();
    void onReadCompleted();
    bool takeReport(const QString &failure);
    void startWrite();
    void onWriteCompleted();
    void settleWrite(t388sys::HidDevice::Io io, qint64 written, int code, const QString &failure);
    void later(void (Impl::*step)());

    template <typename Deliver>
    void postToOwner(Deliver deliver);
    void postBytes(const QByteArray &bytes);
    void postError(const QString &message);
    void postWindowsError(const QString &context, int code);

    QPointer<T388WinIo> m_owner;
    T388WinIo::Mode m_mode = None;
    QString m_label;
    t388sys::SerialDevice m_serial;
    t388sys::HidDevice m_hid;
    // True while close() tears down, so nothing is posted as an error meanwhile; openSerial and
    // openHid clear it too.
    bool m_closing = false;
    QTimer *m_pollTimer = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    // Input and output report sizes are kept at least 2, so each report has room for the ID byte
    // and one data byte.
    int m_inputReportLength = kDefaultReportLength;
    // Set while a read waits on the read notifier.
    bool m_readPending = false;
    QSocketNotifier *m_writeNotifier = nullptr;
    // The report being written, kept so a write that would block is retried with the same bytes
    // when the write notifier fires.
    QByteArray m_currentReport;
    // Reports cut from queued frames and not yet started; they go out strictly one after another.
    QList<QByteArray> m_reportQueue;
    int m_outputReportLength = kDefaultReportLength;
    // True while m_currentReport waits on the write notifier; startWrite starts nothing until it
    // clears.
    bool m_writePending = false;
    // Set when a serial write of this open failed or ran out of time: the writes queued
    // behind it are dropped, so a stalled line holds the worker for one bounded write only.
    bool m_writesDropped = false;
    quint64 m_generation = 0; // of the open link, carried by every post
    quint64 m_linkSerial = 0; // changes at every close, so a continuation of an old link does nothing
};

// Hands a result to the owner on its thread, tagged with the link it belongs to; nothing
// is posted once the owner is gone.
template <typename Deliver>
void T388WinIo::Impl::postToOwner(Deliver deliver)
{
    QPointer<T388WinIo> target = m_owner;
    if (!target)
        return;
    // Read now, on the worker, so a post made by a link the GUI side has since closed carries the
    // old generation and is dropped by deliverBytes or deliverError.
    const quint64 gen = m_generation;
    QMetaObject::invokeMethod(
        target.data(),
        [target, gen, deliver] {
            // Checked again on the GUI thread, because the owner may be destroyed while the call
            // is queued.
            if (target)
                deliver(target.data(), gen);
        },
        Qt::QueuedConnection);
}

void T388WinIo::Impl::postBytes(const QByteArray &bytes)
{
    postToOwner([bytes](T388WinIo *io, quint64 gen) { io->deliverBytes(gen, bytes); });
}

void T388WinIo::Impl::postError(const QString &message)
{
    // Nothing is reported while close() runs.
    if (m_closing)
        return;
    postToOwner([message](T388WinIo *io, quint64 gen) { io->deliverError(gen, message); });
}

void T388WinIo::Impl::postWindowsError(const QString &context, int code)
{
    postError(QStringLiteral("%1: %2").arg(context, windowsErrorText(code)));
}

// Runs step on the worker's next event-loop turn, but only if no close() has happened since: the
// link serial captured now must still match, so a step scheduled for one link never acts on the
// next.
void T388WinIo::Impl::later(void (Impl::*step)())
{
    const quint64 serialAtPost = m_linkSerial;
    QTimer::singleShot(0, this, [this, step, serialAtPost] {
        if (m_linkSerial == serialAtPost)
            (this->*step)();
    });
}

// Leaves the worker with no link and every queue and flag reset. It also runs before each open, so
// it has to work when nothing is open.
void T388WinIo::Impl::close()
{
    m_closing = true;
    delete m_pollTimer;
    m_pollTimer = nullptr;
    // The notifiers go before the descriptor is closed, so none is left watching a descriptor that
    // is no longer open.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            delete notifier;
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    m_reportQueue.clear();
    // Nothing is in flight in the kernel: a non-blocking descriptor just closes.
    m_readPending = false;
    m_writePending = false;
    m_currentReport.clear();
    m_writesDropped = false;
    m_serial.close();
    m_hid.close();
    m_mode = None;
    m_label.clear();
    // Every later() step queued before this point now does nothing.
    ++m_linkSerial;
    m_closing = false;
}

// On a serial link the frame is written at once, blocking the worker up to kSerialWriteLimitMs;
// after the first failure every later frame of this open is dropped without another error. On an
// HID link the frame is cut into reports and queued behind earlier ones.
void T388WinIo::Impl::write(const QByteArray &frame)
{
    if (m_closing || m_mode == None || !handleValid()) {
        postError(kNotOpen);
        return;
    }
    if (m_mode == Serial) {
        if (m_writesDropped)
            return;
        int code = 0;
        if (!m_serial.write(frame, kSerialWriteLimitMs, &code)) {
            m_writesDropped = true;
            postError(QStringLiteral("Serial write failed on %1 (Windows error %2)").arg(m_label).arg(code));
        }
        return;
    }
    const QByteArray widened = widenFrameLength(frame);
    // Each report is reportSize bytes: byte 0 stays 0 as the report ID, and up to reportSize - 1
    // bytes of the widened frame follow, the last report zero-padded. With an output length of 65,
    // a 100-byte widened frame gives two reports: bytes 0–63, then bytes 64–99 plus 28 zero bytes.
    const int reportSize = std::max(m_outputReportLength, 2);
    const int piece = reportSize - 1;
    for (qsizetype at = 0; at < widened.size(); at += piece) {
        QByteArray report(reportSize, '\0');
        const QByteArray part = widened.mid(at, piece);
        std::copy(part.cbegin(), part.cend(), report.begin() + 1);
        m_reportQueue.append(report);
    }
    startWrite();
}

// Serial --------------------------------------------------------------------------------

bool T388WinIo::Impl::openSerial(const QString &port, quint64 gen, QString *labelOut, QString *error)
{
    // Any earlier link is closed first, so a failed open leaves the worker with none.
    close();
    t388sys::SerialDevice::OpenStep step = t388sys::SerialDevice::OpenStep::Open;
    int code = 0;
    if (!m_serial.open(port, &step, &code)) {
        if (error) {
            // The message names the step that failed: opening the port, reading its settings or
            // writing them.
            switch (step) {
            case t388sys::SerialDevice::OpenStep::Open:
                *error = QStringLiteral("Cannot open %1 (Windows error %2)").arg(port).arg(code);
                break;
            case t388sys::SerialDevice::OpenStep::ReadSettings:
                *error = QStringLiteral("GetCommState %1 failed (%2)").arg(port).arg(code);
                break;
            case t388sys::SerialDevice::OpenStep::WriteSettings:
                *error = QStringLiteral("SetCommState %1 failed (%2)").arg(port).arg(code);
                break;
            }
        }
        return false;
    }
    m_mode = Serial;
    // The label is the port name upper-cased, so com3 becomes COM3.
    m_label = port.toUpper();
    m_generation = gen;
    m_closing = false;
    // Parented to the Impl, so it lives and fires on the worker thread; close() deletes it.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(linkTimings().serialPollMs);
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_pollTimer, &QTimer::timeout, this, [this] { pollSerial(); });
    m_pollTimer->start();
    if (labelOut)
        *labelOut = m_label;
    return true;
}

// Runs on each timer tick: it takes whatever the port holds, at most kSerialReadMaxBytes, and
// posts it. A failing status query or read is reported, and the timer keeps running.
void T388WinIo::Impl::pollSerial()
{
    if (m_closing || m_mode != Serial || !m_serial.isOpen())
        return;
    int code = 0;
    const int waiting = m_serial.bytesWaiting(&code);
    if (waiting < 0) {
        postWindowsError(QStringLiteral("Serial status failed"), code);
        return;
    }
    if (waiting == 0)
        return;
    QByteArray bytes;
    if (!m_serial.read(std::min(waiting, kSerialReadMaxBytes), &bytes, &code)) {
        postWindowsError(QStringLiteral("Serial read failed"), code);
        return;
    }
    if (!bytes.isEmpty())
        postBytes(bytes);
}

// USB HID -------------------------------------------------------------------------------

bool T388WinIo::Impl::openHid(quint16 vendorId, quint16 productId, quint64 gen, QString *labelOut, QString *error)
{
    close();
    bool listed = false;
    const QList<t388sys::HidDeviceInfo> devices = t388sys::enumerateHidDevices(&listed);
    // Failing to list the devices is an error of its own; an empty list goes on to the not-found
    // error.
    if (!listed) {
        if (error)
            *error = QStringLiteral("Cannot enumerate HID devices");
        return false;
    }
    // The first node whose two IDs both match is used; the list is in hidraw number order, so of
    // two alike the lower-numbered node is taken.
    const auto found = std::find_if(devices.cbegin(), devices.cend(), [&](const t388sys::HidDeviceInfo &d) {
        return d.vendorId == vendorId && d.productId == productId;
    });
    if (found == devices.cend()) {
        // IDs print as four hex digits and the whole message is upper-cased: vendor 0x1ab with
        // product 0x2c gives "USB HID DSP AUDIO 01AB:002C NOT FOUND".
        if (error) {
            *error = QStringLiteral("USB HID DSP AUDIO %1:%2 not found")
                         .arg(vendorId, 4, 16, QLatin1Char('0'))
                         .arg(productId, 4, 16, QLatin1Char('0'))
                         .toUpper();
        }
        return false;
    }
    int code = 0;
    if (!m_hid.open(*found, &code)) {
        if (error) {
            *error = QStringLiteral("T388 USB HID is present but cannot be opened. Close the original T388 app "
                                    "and retry. Windows error %1")
                         .arg(code);
        }
        return false;
    }

    // The USB product string names the link; a device without that attribute may still
    // be named by its HID driver.
    QString name = found->hasProduct ? found->product.trimmed() : m_hid.rawName();
    m_label = name.isEmpty() ? kDefaultHidLabel : name;
    m_inputReportLength = std::max(found->lengths.input, 2);
    m_outputReportLength = std::max(found->lengths.output, 2);
    m_mode = Hid;
    m_generation = gen;
    m_closing = false;

    // Both notifiers watch the one non-blocking descriptor and start disabled; they are enabled
    // only when a read or write would block.
    m_readNotifier = new QSocketNotifier(m_hid.fd(), QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_hid.fd(), QSocketNotifier::Write, this);
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    // If either notifier cannot watch the descriptor, the whole open is undone and the error
    // carries the number EBADF.
    if (!m_readNotifier->isValid() || !m_writeNotifier->isValid()) {
        close();
        if (error)
            *error = QStringLiteral("Cannot create HID I/O event (%1)").arg(EBADF);
        return false;
    }
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadCompleted(); });
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { onWriteCompleted(); });
    // Takes any reports already waiting, before the first notification comes.
    startRead();
    if (labelOut)
        *labelOut = m_label;
    return true;
}

// Takes one report per event-loop turn through later() while reports keep coming. It stops once
// takeReport finds none waiting and arms the read notifier, or once a read fails.
void T388WinIo::Impl::startRead()
{
    if (m_closing || m_mode != Hid || !m_hid.isOpen() || !m_readNotifier)
        return;
    m_readPending = false;
    if (takeReport(QStringLiteral("USB HID read failed")))
        later(&Impl::startRead);
}

// Called when the read notifier fires. It switches the notifier off and drains up to
// kReportsPerWake reports. It returns early when none is waiting (takeReport has armed the
// notifier again) or when a read fails (the notifier stays off, so input stops until the next
// open). After 64 reports it re-arms the notifier itself, so the rest come on a later turn.
void T388WinIo::Impl::onReadCompleted()
{
    if (m_closing || !m_hid.isOpen() || !m_readNotifier)
        return;
    m_readNotifier->setEnabled(false);
    for (int taken = 0; taken < kReportsPerWake; ++taken) {
        if (!takeReport(QStringLiteral("USB HID read completion failed")))
            return;
    }
    m_readPending = true;
    m_readNotifier->setEnabled(true);
}

// Takes one input report and passes its data on. False when none is waiting (the read
// notifier is then armed) or when the read failed (reported with `failure`).
bool T388WinIo::Impl::takeReport(const QString &failure)
{
    QByteArray report;
    int code = 0;
    switch (m_hid.readReport(m_inputReportLength, &report, &code)) {
    case t388sys::HidDevice::Io::Done:
        // Byte 0 is the report ID and is dropped; a report of the ID byte alone posts nothing.
        if (report.size() > 1)
            postBytes(report.mid(1));
        return true;
    case t388sys::HidDevice::Io::WouldBlock:
        m_readPending = true;
        m_readNotifier->setEnabled(true);
        return false;
    case t388sys::HidDevice::Io::Failed:
        m_readPending = false;
        postWindowsError(failure, code);
        return false;
    }
    return false;
}

// Starts the next queued report unless one still waits on the write notifier; each finished report
// schedules the next through later().
void T388WinIo::Impl::startWrite()
{
    if (m_closing || m_mode != Hid || !m_hid.isOpen())
        return;
    if (!m_writeNotifier || m_writePending || m_reportQueue.isEmpty())
        return;
    m_currentReport = m_reportQueue.takeFirst();
    qint64 written = 0;
    int code = 0;
    const auto io = m_hid.writeReport(m_currentReport, &written, &code);
    settleWrite(io, written, code, QStringLiteral("USB HID write failed"));
}

void T388WinIo::Impl::onWriteCompleted()
{
    if (m_closing || !m_hid.isOpen() || !m_writeNotifier)
        return;
    m_writeNotifier->setEnabled(false);
    qint64 written = 0;
    int code = 0;
    // The same report is offered again, because a write that would block sent none of it.
    const auto io = m_hid.writeReport(m_currentReport, &written, &code);
    settleWrite(io, written, code, QStringLiteral("USB HID write completion failed"));
}

// Ends one attempt to write the current report: the next one follows, the attempt waits
// for the device, or the queue is dropped with the error (`failure` names the step).
void T388WinIo::Impl::settleWrite(t388sys::HidDevice::Io io, qint64 written, int code, const QString &failure)
{
    switch (io) {
    case t388sys::HidDevice::Io::Done:
        m_writePending = false;
        // Only a report that went out whole lets the queue go on; a short write drops this report
        // and every queued one, with an error.
        if (written == m_currentReport.size()) {
            m_currentReport.clear();
            later(&Impl::startWrite);
        } else {
            postError(QStringLiteral("USB HID write completed partially (%1/%2 bytes)")
                          .arg(written)
                          .arg(m_currentReport.size()));
            m_currentReport.clear();
            m_reportQueue.clear();
        }
        break;
    case t388sys::HidDevice::Io::WouldBlock:
        m_writePending = true;
        m_writeNotifier->setEnabled(true);
        break;
    case t388sys::HidDevice::Io::Failed:
        m_writePending = false;
        m_currentReport.clear();
        m_reportQueue.clear();
        postWindowsError(failure, code);
        break;
    }
}

// GUI side ------------------------------------------------------------------------------

T388WinIo::T388WinIo(QObject *parent)
    : QObject(parent)
{
    m_worker.setObjectName(QStringLiteral("T388TransportWorker"));
    // The Impl gets no parent so it can be moved to the worker thread; it is deleted there through
    // deleteLater once the thread finishes.
    m_impl = new Impl(this);
    m_impl->moveToThread(&m_worker);
    QObject::connect(&m_worker, &QThread::finished, m_impl, &QObject::deleteLater);
    m_worker.start(QThread::InheritPriority);
}

T388WinIo::~T388WinIo()
{
    if (!m_shutDown)
        shutdown();
}

bool T388WinIo::workerRunning() const
{
    return m_impl && !m_shutDown && m_worker.isRunning();
}

// Both kinds of link open the same way: on the worker, waiting for it, tagged with the
// current generation.
template <typename OpenFn>
bool T388WinIo::openOnWorker(Mode mode, OpenFn open, QString *labelOut, QString *error)
{
    // close() comes first, so the open below runs with a fresh generation and any post of the
    // previous link is dropped.
    close();
    if (!workerRunning()) {
        if (error)
            *error = kWorkerNotRunning;
        return false;
    }
    bool ok = false;
    QString label;
    QString failure;
    Impl *half = m_impl;
    const quint64 gen = m_generation;
    // A blocking call: the GUI thread waits for the worker, so the locals captured by reference
    // are still alive when the lambda runs.
    QMetaObject::invokeMethod(
        half, [&] { ok = open(half, gen, &label, &failure); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        if (error)
            *error = failure;
        return false;
    }
    // The GUI side changes its state only after the worker reports success.
    m_open = true;
    m_mode = mode;
    m_label = label;
    if (labelOut)
        *labelOut = label;
    return true;
}

// No label is handed back here, but it is still kept and readable through label().
bool T388WinIo::openSerial(const QString &port, QString *error)
{
    return openOnWorker(
        Serial,
        [&port](Impl *half, quint64 gen, QString *label, QString *failure) {
            return half->openSerial(port, gen, label, failure);
        },
        nullptr, error);
}

bool T388WinIo::openHid(quint16 vendorId, quint16 productId, QString *labelOut, QString *error)
{
    return openOnWorker(
        Hid,
        [vendorId, productId](Impl *half, quint64 gen, QString *label, QString *failure) {
            return half->openHid(vendorId, productId, gen, label, failure);
        },
        labelOut, error);
}

// The GUI side is cleared and the generation advanced at once, so bytes and errors already posted
// by the old link are dropped. The worker's close is only queued, and the worker runs it before
// any open posted after it.
void T388WinIo::close()
{
    m_open = false;
    m_mode = None;
    m_label.clear();
    ++m_generation;
    if (!workerRunning())
        return;
    Impl *half = m_impl;
    QMetaObject::invokeMethod(
        half, [half] { half->close(); }, Qt::QueuedConnection);
}

bool T388WinIo::write(const QByteArray &frame, QString *error)
{
    if (m_shutDown || !m_open || m_mode == None || !workerRunning()) {
        if (error)
            *error = kNotOpen;
        return false;
    }
    if (frame.isEmpty())
        return true;
    Impl *half = m_impl;
    // A QByteArray built from a pointer and a size holds its own copy, so the worker's frame
    // shares no buffer with the caller's.
    const QByteArray copy(frame.constData(), frame.size());
    QMetaObject::invokeMethod(
        half, [half, copy] { half->write(copy); }, Qt::QueuedConnection);
    // True means the frame is queued, not written; a failure on the worker comes back through
    // errorOccurred.
    return true;
}

// Unlike close(), it waits for the worker to close the link, then stops the thread and waits for
// it to end. Afterwards every open fails with kWorkerNotRunning and every write fails with
// kNotOpen. A second call does nothing.
void T388WinIo::shutdown()
{
    if (m_shutDown)
        return;
    m_open = false;
    m_shutDown = true;
    m_mode = None;
    m_label.clear();
    ++m_generation;
    if (m_impl && m_worker.isRunning()) {
        Impl *half = m_impl;
        QMetaObject::invokeMethod(
            half, [half] { half->close(); }, Qt::BlockingQueuedConnection);
        m_worker.quit();
        m_worker.wait();
    }
    m_impl = nullptr;
}

// Runs on the GUI thread; a post from an older generation, or one that arrives after close(), is
// dropped.
void T388WinIo::deliverBytes(quint64 generation, const QByteArray &bytes)
{
    if (generation != m_generation || !m_open)
        return;
    emit bytesReceived(bytes);
}

void T388WinIo::deliverError(quint64 generation, const QString &message)
{
    if (generation != m_generation || !m_open)
        return;
    emit errorOccurred(message);
}

// Keeps names made of COM, in any case, followed by a decimal number, and upper-cases them: com10,
// COM3 and COMX give COM3, COM10. The stable sort keeps the table's order among equal numbers.
QStringList T388WinIo::availablePorts()
{
    QStringList names;
    for (const t388sys::SerialPortEntry &entry : t388sys::serialPortTable()) {
        if (!entry.name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        entry.name.mid(3).toInt(&ok, 10);
        if (ok)
            names.append(entry.name.toUpper());
    }
    std::stable_sort(names.begin(), names.end(), comPortNumberLess);
    return names;
}
