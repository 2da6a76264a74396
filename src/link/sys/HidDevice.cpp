/*
 * Finds hidraw nodes through sysfs and wraps one opened node for non-blocking report I/O.
 * enumerateHidDevices reads each node's uevent for vendor and product, its report descriptor for
 * report sizes, and the USB product string two folders up. HidDevice then opens a listed node path
 * and exchanges reports whose byte 0 is the report ID. A test hook swaps in fakes for the sysfs
 * and device roots and for the open call.
 */
#include "link/sys/HidDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace t388sys {

namespace {

// A function-local static, so the hook exists before its first use; empty means the real system.
std::optional<HidTestRoots> &testRoots()
{
    static std::optional<HidTestRoots> roots;
    return roots;
}

// sysfs attributes are small; never read more than this.
QByteArray readSmallFile(const QString &path, bool *ok, qint64 maxBytes = 16384)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    // A file longer than maxBytes is cut short, not refused.
    return file.read(maxBytes);
}

// HID_ID=bbbb:VVVVVVVV:PPPPPPPP
bool parseHidId(const QByteArray &uevent, quint16 *vendor, quint16 *product)
{
    // Group 1, the bus, is ignored. "HID_ID=0003:00001234:0000ABCD" gives vendor 0x1234 and
    // product 0xABCD; a field above 0xFFFF, such as 00012345, fails the whole parse.
    static const QRegularExpression pattern(
        QStringLiteral("^HID_ID=([0-9A-Fa-f]{1,8}):([0-9A-Fa-f]{1,8}):([0-9A-Fa-f]{1,8})\\s*$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(uevent));
    if (!match.hasMatch())
        return false;
    bool okVendor = false;
    bool okProduct = false;
    const quint32 v = match.captured(2).toUInt(&okVendor, 16);
    const quint32 p = match.captured(3).toUInt(&okProduct, 16);
    if (!okVendor || !okProduct || v > 0xFFFF || p > 0xFFFF)
        return false;
    *vendor = quint16(v);
    *product = quint16(p);
    return true;
}

} // namespace

QList<HidDeviceInfo> enumerateHidDevices(bool *ok)
{
    const QString classRoot = testRoots() ? testRoots()->sysfsClassRoot : QStringLiteral("/sys/class/hidraw");
    const QString devRoot = testRoots() ? testRoots()->devRoot : QStringLiteral("/dev");
    QList<HidDeviceInfo> devices;
    const QDir dir(classRoot);
    const QFileInfo folder(classRoot);
    // Without the hidraw driver loaded there is no folder, and no device to find either;
    // only a folder that is there but cannot be listed makes the list fail.
    *ok = folder.exists() ? folder.isDir() && folder.isReadable() : true;
    if (!folder.exists() || !*ok)
        return devices;

    // hidraw followed by one to six digits; other entries in the folder are skipped.
    static const QRegularExpression nodeName(QStringLiteral("^hidraw(\\d{1,6})$"));
    QList<QPair<int, QString>> nodes;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = nodeName.match(entry);
        if (match.hasMatch())
            nodes.append({match.captured(1).toInt(), entry});
    }
    // Pairs sort by number first, so hidraw2 comes before hidraw10.
    std::sort(nodes.begin(), nodes.end());

    for (const auto &node : nodes) {
        const QString deviceDir = dir.filePath(node.second + QStringLiteral("/device"));
        bool readOk = false;
        const QByteArray uevent = readSmallFile(deviceDir + QStringLiteral("/uevent"), &readOk);
        HidDeviceInfo info;
        // A node whose uevent cannot be read or has no HID_ID line is left out of the list.
        if (!readOk || !parseHidId(uevent, &info.vendorId, &info.productId))
            continue;
        info.nodePath = devRoot + QLatin1Char('/') + node.second;
        const QByteArray descriptor = readSmallFile(deviceDir + QStringLiteral("/report_descriptor"), &readOk);
        // Report sizes fall back to the default HidReportLengths when the descriptor cannot be
        // read or gives no known lengths.
        info.lengths = readOk ? parseHidReportDescriptor(descriptor) : HidReportLengths();
        if (!info.lengths.known)
            info.lengths = HidReportLengths();
        // The product string lives on the USB device, two levels above the HID device.
        const QString hidDevice = QFileInfo(deviceDir).canonicalFilePath();
        if (!hidDevice.isEmpty()) {
            const QByteArray product =
                readSmallFile(QDir::cleanPath(hidDevice + QStringLiteral("/../../product")), &readOk, 1024);
            // A product file that can be read but is empty still sets hasProduct.
            if (readOk) {
                info.hasProduct = true;
                info.product = QString::fromUtf8(product);
            }
        }
        devices.append(info);
    }
    return devices;
}

void setHidTestRootsForTesting(const std::optional<HidTestRoots> &roots)
{
    testRoots() = roots;
}

HidDevice::~HidDevice()
{
    close();
}

bool HidDevice::open(const HidDeviceInfo &info, int *error)
{
    close();
    // With O_NONBLOCK, reads and writes return EAGAIN instead of waiting; O_CLOEXEC keeps the
    // descriptor out of processes started later.
    const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (testRoots() && testRoots()->opener)
        fd = testRoots()->opener(info.nodePath, flags);
    else
        fd = ::open(QFile::encodeName(info.nodePath).constData(), flags);
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    m_fd = fd;
    // Reports count as numbered only when the descriptor was read and says so.
    m_numbered = info.lengths.known && info.lengths.numbered;
    return true;
}

void HidDevice::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

QString HidDevice::rawName() const
{
    if (m_fd < 0)
        return {};
    char name[256] = {};
    // One byte less than the buffer is asked for, so the zeroed buffer always ends in a
    // terminator.
    if (::ioctl(m_fd, HIDIOCGRAWNAME(sizeof name - 1), name) < 0)
        return {};
    return QString::fromUtf8(name).trimmed();
}

// The outcome of a read or write that failed with errno (other than EINTR).
static HidDevice::Io outcomeOfErrno(int *error)
{
    // Reads errno, so it has to be called right after the failing read or write.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return HidDevice::Io::WouldBlock;
    if (error)
        *error = errno;
    return HidDevice::Io::Failed;
}

HidDevice::Io HidDevice::readReport(int inputReportLength, QByteArray *report, int *error)
{
    report->clear();
    const int length = std::max(inputReportLength, 2);
    // Without report IDs the driver hands over the data alone; put the ID byte 0 in front.
    const int offset = m_numbered ? 0 : 1;
    QByteArray buffer(length, '\0');
    for (;;) {
        // For a device without IDs and a length of 65, up to 64 bytes land from buffer[1] on; a
        // 10-byte read gives an 11-byte report whose byte 0 is 0.
        const ssize_t n = ::read(m_fd, buffer.data() + offset, size_t(length - offset));
        if (n > 0) {
            buffer.truncate(offset + int(n));
            *report = buffer;
            return Io::Done;
        }
        if (n == 0) {
            // An empty report, or the end of a device that has gone away.
            struct pollfd pfd = {m_fd, POLLIN, 0};
            // A zero-timeout poll tells a hangup or error apart from an empty report; an empty
            // report comes back as the ID byte alone, or as nothing for a numbered device.
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                if (error)
                    *error = EIO;
                return Io::Failed;
            }
            buffer.truncate(offset);
            *report = buffer;
            return Io::Done;
        }
        // A read cut short by a signal is simply tried again.
        if (errno == EINTR)
            continue;
        return outcomeOfErrno(error);
    }
}

HidDevice::Io HidDevice::writeReport(const QByteArray &report, qint64 *written, int *error)
{
    *written = 0;
    for (;;) {
        // hidraw takes the report ID as the first byte written, so the report goes out unchanged;
        // a short count is passed back for the caller to judge.
        const ssize_t n = ::write(m_fd, report.constData(), size_t(report.size()));
        if (n >= 0) {
            *written = n;
            return Io::Done;
        }
        if (errno == EINTR)
            continue;
        return outcomeOfErrno(error);
    }
}

} // namespace t388sys
