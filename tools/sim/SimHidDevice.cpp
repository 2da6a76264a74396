/*
 * Fakes a hidraw device for the studio. The fake device is a sysfs and dev tree, written into a
 * temporary folder, that lists the device and its decoys. start() installs the tree with an opener
 * that runs on the studio's transport worker. Each accepted open makes a socket pair: the studio
 * gets one end, and the other end is parked in Shared. That parked end is adopted on the device's
 * thread, either by a queued adoptPending() or by the next isRunning(). Output reports read from
 * the adopted end feed SimFrontEnd's stream, and answers leave as fixed-size input reports. Shared
 * is held through a shared_ptr copy inside the opener, and its QPointer tells the opener whether
 * the device still exists.
 */
#include "sim/SimHidDevice.h"

#include "link/sys/HidDevice.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace t388sim {

// What the opener, which runs on the studio's transport worker, shares with the device.
struct SimHidDevice::Shared
{
    // Written in writeTree before start() installs the opener, and only read after that.
    QString nodePath;
    QStringList decoyPaths;
    // Atomic because setOpenError writes it on the GUI thread while the opener reads it on the
    // worker.
    std::atomic<int> openError{0};
    // -1 means nothing is parked. Both sides use exchange, so exactly one of them takes a given
    // descriptor and closes or adopts it.
    std::atomic<int> pendingDevice{-1}; // the device end of the newest socket pair
    std::atomic<int> opens{0};
    QPointer<SimHidDevice> device;
};

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Builds a short HID item whose low two prefix bits give its data size. For example, prefix 0x94
// with value 64 gives 95 40, and with value 300 gives 96 2C 01, low byte first.
QByteArray countItem(quint8 prefix, int value)
{
    // One- or two-byte data as the value needs.
    QByteArray item;
    if (value <= 0xFF) {
        item.append(char(prefix | 1)).append(char(value));
    } else {
        item.append(char(prefix | 2)).append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    }
    return item;
}

} // namespace

SimHidDevice::SimHidDevice(SimProcessor *processor, const SimHidOptions &options, QObject *parent)
    : SimFrontEnd(processor, SimTransport::Hid, parent)
    , m_options(options)
    , m_shared(std::make_shared<Shared>())
{
    // Lets the opener post adoptPending() to this object.
    m_shared->device = this;
}

SimHidDevice::~SimHidDevice()
{
    // Only removes the test roots that start() installed, so later opens by the studio no longer
    // reach this object.
    if (m_installed)
        t388sys::setHidTestRootsForTesting(std::nullopt);
    m_shared->device = nullptr;
    // Closes a device end that the studio opened but no one adopted.
    const int pending = m_shared->pendingDevice.exchange(-1);
    if (pending >= 0)
        ::close(pending);
    closeDevice();
}

QString SimHidDevice::sysfsClassRoot() const
{
    return m_tree.filePath(QStringLiteral("sys/class/hidraw"));
}

QString SimHidDevice::devRoot() const
{
    return m_tree.filePath(QStringLiteral("dev"));
}

QString SimHidDevice::nodePath() const
{
    // For example, node 0 gives <tree>/dev/hidraw0.
    return devRoot() + QStringLiteral("/hidraw%1").arg(m_options.node);
}

// Report sizes include the ID byte, so each report count is the length minus one: 65 becomes count
// 64. A length of 0 or less leaves that kind of report out.
QByteArray SimHidDevice::makeReportDescriptor(int inputReportLength, int outputReportLength, bool numbered)
{
    QByteArray d;
    d.append("\x06\x00\xFF", 3); // usage page (vendor defined)
    d.append("\x09\x01", 2);     // usage
    d.append("\xA1\x01", 2);     // collection (application)
    if (numbered)
        d.append("\x85\x01", 2); // report ID 1
    d.append("\x15\x00", 2);     // logical minimum 0
    d.append("\x26\xFF\x00", 3); // logical maximum 255
    d.append("\x75\x08", 2);     // report size 8
    if (inputReportLength > 0) {
        d.append("\x09\x01", 2);
        d.append(countItem(0x94, inputReportLength - 1)); // report count
        d.append("\x81\x02", 2);                          // input (data, variable, absolute)
    }
    if (outputReportLength > 0) {
        d.append("\x09\x01", 2);
        d.append(countItem(0x94, outputReportLength - 1));
        d.append("\x91\x02", 2); // output
    }
    d.append('\xC0'); // end collection
    return d;
}

bool SimHidDevice::writeTree(QString *error)
{
    struct Node
    {
        int number;
        quint16 vendor;
        quint16 product;
        std::optional<QString> productString;
        QByteArray descriptor;
    };
    QList<Node> nodes;
    nodes.append({m_options.node, m_options.vendorId, m_options.productId, m_options.product,
                  m_options.reportDescriptor.value_or(makeReportDescriptor(
                      m_options.inputReportLength, m_options.outputReportLength, m_options.numbered))});
    // Decoys get a fixed 9-byte input-only descriptor and the name "Decoy HID".
    for (const SimHidDecoy &decoy : m_options.decoys)
        nodes.append({decoy.node, decoy.vendorId, decoy.productId, QStringLiteral("Decoy HID"),
                      makeReportDescriptor(9, 0, false)});

    const QDir root(m_tree.path());
    if (!root.mkpath(QStringLiteral("sys/class/hidraw")) || !root.mkpath(QStringLiteral("dev"))) {
        if (error)
            *error = QStringLiteral("cannot make the fake sysfs tree");
        return false;
    }
    // Each node gets its own USB device, 1-1, 1-2 and so on. For example, node 0 with ids
    // 10C4/0321 lies at sys/devices/usb1/1-1/1-1:1.0/0003:10C4:0321.0001.
    int usbPort = 1;
    for (const Node &node : nodes) {
        // sys/devices/usb1/1-N (the USB device, with "product")
        //   /1-N:1.0 (the interface) /0003:VVVV:PPPP.000K (the HID device, with "uevent")
        auto hex = [](int value, int width) {
            return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
        };
        const QString usbName = QStringLiteral("1-%1").arg(usbPort++);
        const QString usbDevice = QStringLiteral("sys/devices/usb1/") + usbName;
        const QString hidDevice =
            QStringLiteral("%1/%2:1.0/0003:%3:%4.%5")
                .arg(usbDevice, usbName, hex(node.vendor, 4), hex(node.product, 4), hex(node.number + 1, 4));
        const QString classEntry = QStringLiteral("sys/class/hidraw/hidraw%1").arg(node.number);
        bool ok = root.mkpath(hidDevice) && root.mkpath(classEntry);
        // Here the ids are padded to eight digits, such as HID_ID=0003:000010C4:00000321. HID_NAME
        // stays empty when there is no product string.
        const QByteArray uevent =
            QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:%1:%2\nHID_NAME=%3\n")
                .arg(hex(node.vendor, 8), hex(node.product, 8), node.productString.value_or(QString()))
                .toUtf8();
        ok = ok && writeFile(root.filePath(hidDevice + QStringLiteral("/uevent")), uevent);
        ok = ok && writeFile(root.filePath(hidDevice + QStringLiteral("/report_descriptor")), node.descriptor);
        // With no product string the USB device has no product file at all.
        if (node.productString)
            ok = ok
                 && writeFile(root.filePath(usbDevice + QStringLiteral("/product")),
                              node.productString->toUtf8() + '\n');
        // The class entry's device link lets a reader walk from hidrawN to the HID device folder
        // and its parents.
        ok = ok && QFile::link(root.filePath(hidDevice), root.filePath(classEntry + QStringLiteral("/device")));
        if (!ok) {
            if (error)
                *error = QStringLiteral("cannot write the fake sysfs tree");
            return false;
        }
    }
    m_shared->nodePath = nodePath();
    for (const SimHidDecoy &decoy : m_options.decoys)
        m_shared->decoyPaths.append(devRoot() + QStringLiteral("/hidraw%1").arg(decoy.node));
    m_shared->openError = m_options.openError;
    return true;
}

bool SimHidDevice::start(QString *error)
{
    // Calling start() twice is harmless, and the tree is written only once.
    if (m_installed)
        return true;
    if (!m_tree.isValid()) {
        if (error)
            *error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    if (!writeTree(error))
        return false;

    // The lambda captures a copy of the shared pointer, so it never touches this and keeps Shared
    // alive while it is installed.
    std::shared_ptr<Shared> shared = m_shared;
    t388sys::HidTestRoots roots;
    roots.sysfsClassRoot = sysfsClassRoot();
    roots.devRoot = devRoot();
    // Runs on the studio's transport worker.
    roots.opener = [shared](const QString &path, int) -> int {
        // Decoys refuse with EACCES, unknown paths with ENOENT, and the real node with openError
        // when that is set.
        if (shared->decoyPaths.contains(path)) {
            errno = EACCES;
            return -1;
        }
        if (path != shared->nodePath) {
            errno = ENOENT;
            return -1;
        }
        if (const int refusal = shared->openError.load(); refusal != 0) {
            errno = refusal;
            return -1;
        }
        int pair[2] = {-1, -1};
        // SEQPACKET keeps each report as one datagram. NONBLOCK lets onReadable drain until recv
        // fails.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
            return -1;
        // A newer open replaces a device end that was never adopted and closes it; only the newest
        // line survives.
        const int older = shared->pendingDevice.exchange(pair[1]);
        if (older >= 0)
            ::close(older);
        shared->opens.fetch_add(1);
        // The queued call moves adoption onto the device's own thread.
        if (SimHidDevice *device = shared->device.data())
            QMetaObject::invokeMethod(
                device, [device] { device->adoptPending(); }, Qt::QueuedConnection);
        return pair[0];
    };
    t388sys::setHidTestRootsForTesting(roots);
    m_installed = true;
    return true;
}

void SimHidDevice::setOpenError(int error)
{
    // Both copies change: options() reports the new value and the opener refuses later opens. A
    // line that is already open stays open.
    m_options.openError = error;
    m_shared->openError = error;
}

int SimHidDevice::openCount() const
{
    return m_shared->opens.load();
}

bool SimHidDevice::isRunning() const
{
    // Adopting here means a check right after an open sees the new line before the queued call
    // runs. The queued call then finds -1 and does nothing.
    const_cast<SimHidDevice *>(this)->adoptPending();
    return m_device >= 0;
}

void SimHidDevice::adoptPending()
{
    const int fd = m_shared->pendingDevice.exchange(-1);
    if (fd < 0)
        return;
    // A new open by the studio: the old line is gone, with whatever it still carried.
    closeDevice();
    // The old link's partial frame and the answers it had waiting are dropped.
    resetStream();
    m_device = fd;
    m_readNotifier = new QSocketNotifier(m_device, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimHidDevice::onReadable);
}

void SimHidDevice::closeDevice()
{
    // The notifier goes before the descriptor, so it never watches a closed one. Calling this
    // twice is harmless.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    if (m_device >= 0)
        ::close(m_device);
    m_device = -1;
}

void SimHidDevice::hangUp()
{
    // hungUp is emitted only when a line was actually open.
    if (!isRunning())
        return;
    closeDevice();
    emit hungUp();
}

void SimHidDevice::onReadable()
{
    if (!isRunning())
        return;
    // Each recv returns one whole datagram, meaning one output report, up to 64 KiB.
    QByteArray report(65536, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(m_device, report.data(), size_t(report.size()), 0);
        if (n > 0) {
            const QByteArray whole = report.left(int(n));
            m_outputReports.append(whole);
            // The first byte, the report ID, is kept in outputReports but left out of the command
            // stream.
            receiveStream(whole.mid(1));
            // An answer sent during receiveStream may have hung the line up.
            if (!isRunning())
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            // The studio closed its end.
            closeDevice();
        }
        // Any other failure, such as no more data on the non-blocking socket, ends this round
        // until the notifier fires again.
        return;
    }
}

bool SimHidDevice::sendRawInputReport(const QByteArray &driverBytes)
{
    if (!isRunning())
        return false;
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. A short send
    // returns false.
    const ssize_t n = ::send(m_device, driverBytes.constData(), size_t(driverBytes.size()), MSG_NOSIGNAL);
    return n == driverBytes.size();
}

void SimHidDevice::sendAnswer(const QByteArray &frame)
{
    // Each input report carries the next bytes of the answer, zero padded; with report
    // IDs the driver hands the ID over in front of them.
    const int dataBytes = std::max(m_options.inputReportLength - 1, 1);
    for (qsizetype at = 0; at < frame.size(); at += dataBytes) {
        QByteArray report = frame.mid(at, dataBytes);
        report.append(QByteArray(dataBytes - report.size(), '\0'));
        if (m_options.numbered)
            report.prepend('\x01');
        sendRawInputReport(report);
    }
}

} // namespace t388sim
