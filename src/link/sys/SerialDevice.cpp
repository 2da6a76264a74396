/*
 * Gives the Bluetooth, USB serial and USB modem devices of the device folder Windows-style COM
 * names and opens them as raw serial ports. serialPortTable either returns the table set for
 * testing or scans the folder, then sorts it by COM number. serialDevicePath resolves names only
 * through that table, and SerialDevice::open reaches a device only through serialDevicePath. The
 * two test overrides are function-local statics shared by every call, and a set port table takes
 * precedence over the folder.
 */
#include "link/sys/SerialDevice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace t388sys {

namespace {

// The folder to scan instead of "/dev"; empty means the real folder.
QString &devRootOverride()
{
    static QString root;
    return root;
}

// When it holds a value, that table is used as it stands and no folder is scanned.
std::optional<QList<SerialPortEntry>> &portsOverride()
{
    static std::optional<QList<SerialPortEntry>> ports;
    return ports;
}

// stat follows symbolic links, so this is true only when the final target is a character device.
bool isCharacterDevice(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QList<SerialPortEntry> enumeratePorts(const QString &devRoot)
{
    QList<SerialPortEntry> ports;
    const QDir dir(devRoot);
    // System is included so device nodes, not only regular files and folders, are listed.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &fileName : names) {
        const QString com = comNameForDeviceName(fileName);
        if (com.isEmpty())
            continue;
        // Follow symbolic links to the device itself; a dangling link is no port.
        const QString target = QFileInfo(dir.filePath(fileName)).canonicalFilePath();
        if (target.isEmpty() || !isCharacterDevice(target))
            continue;
        // Names that differ only by leading zeros, such as "ttyUSB1" and "ttyUSB01", map to the
        // same COM name; only the first one listed is kept.
        const bool taken =
            std::any_of(ports.cbegin(), ports.cend(), [&](const SerialPortEntry &e) { return e.name == com; });
        if (!taken)
            ports.append({com, target});
    }
    return ports;
}

} // namespace

QString comNameForDeviceName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^(rfcomm|ttyUSB|ttyACM)(\\d{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    const int n = match.captured(2).toInt();
    const QString kind = match.captured(1);
    // For example "ttyACM3" gives COM2003, "ttyUSB0" gives COM1000 and "rfcomm0" gives COM0.
    const int number = kind == QLatin1String("rfcomm") ? n : kind == QLatin1String("ttyUSB") ? 1000 + n : 2000 + n;
    return QStringLiteral("COM%1").arg(number);
}

int comPortNumber(const QString &portName)
{
    bool ok = false;
    // Skips the first three characters, whatever they are; for example "COM1003" gives 1003 and
    // "COMX" gives 0.
    const int n = portName.mid(3).toInt(&ok, 10);
    return ok ? n : 0;
}

QList<SerialPortEntry> serialPortTable()
{
    QList<SerialPortEntry> ports =
        portsOverride().has_value()
            ? *portsOverride()
            : enumeratePorts(devRootOverride().isEmpty() ? QStringLiteral("/dev") : devRootOverride());
    // A stable sort keeps the listing order for equal numbers, such as several names that all
    // convert to 0.
    std::stable_sort(ports.begin(), ports.end(), [](const SerialPortEntry &a, const SerialPortEntry &b) {
        return comPortNumber(a.name) < comPortNumber(b.name);
    });
    return ports;
}

QString serialDevicePath(const QString &portName)
{
    for (const SerialPortEntry &entry : serialPortTable()) {
        // A name such as "com7" matches "COM7".
        if (entry.name.compare(portName, Qt::CaseInsensitive) == 0)
            return entry.devicePath;
    }
    return {};
}

void setSerialDevRootForTesting(const QString &devRoot)
{
    devRootOverride() = devRoot;
}

void setSerialPortsForTesting(const std::optional<QList<SerialPortEntry>> &ports)
{
    portsOverride() = ports;
}

SerialDevice::~SerialDevice()
{
    close();
}

bool SerialDevice::open(const QString &portName, OpenStep *failedStep, int *error)
{
    // Closing first means a second open never leaves the earlier descriptor behind.
    close();
    // Closes the given descriptor (when there is one) and reports the step and code, so no failure
    // path leaves an fd open.
    auto fail = [&](OpenStep step, int code, int fd) {
        if (fd >= 0)
            ::close(fd);
        if (failedStep)
            *failedStep = step;
        if (error)
            *error = code;
        return false;
    };

    const QString path = serialDevicePath(portName);
    if (path.isEmpty())
        return fail(OpenStep::Open, ENOENT, -1);

    // Non-blocking so a line without carrier never holds the open; no controlling tty.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(OpenStep::Open, errno, -1);
    // Exclusive use: another holder of the lock is reported as "device busy".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        // Only a lock held elsewhere stops the open; any other flock error lets the open go on.
        if (code == EWOULDBLOCK)
            return fail(OpenStep::Open, EBUSY, fd);
    }
    ::ioctl(fd, TIOCEXCL);

    struct termios tio = {};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(OpenStep::ReadSettings, errno, fd);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    // 8 data bits, no parity, one stop bit and no hardware flow control; CLOCAL makes the line
    // ignore modem status.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With VMIN and VTIME at 0 and O_NONBLOCK set, a read returns at once with whatever has
    // arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(OpenStep::WriteSettings, errno, fd);

    // Pseudo-terminals refuse the modem lines; that is no reason to give up the port.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    ::tcflush(fd, TCIOFLUSH);

    // The descriptor is kept only after every step has succeeded, so isOpen stays false after any
    // failure.
    m_fd = fd;
    return true;
}

void SerialDevice::close()
{
    // Calling close on a closed device does nothing.
    if (m_fd >= 0) {
        // Drop what the line has not sent yet: closing a Bluetooth or USB serial device
        // would otherwise wait for it to drain.
        ::tcflush(m_fd, TCOFLUSH);
        // Give up exclusive use explicitly: another holder of the line (a simulator, a
        // getty) may keep it open, and the flag would outlive this descriptor.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
}

int SerialDevice::bytesWaiting(int *error) const
{
    if (m_fd < 0) {
        if (error)
            *error = EBADF;
        return -1;
    }
    // A zero timeout makes poll only sample the current state.
    struct pollfd pfd = {m_fd, POLLIN, 0};
    // An interrupted poll is not an error; revents stays 0 and the count is then taken from
    // FIONREAD.
    if (::poll(&pfd, 1, 0) < 0 && errno != EINTR) {
        if (error)
            *error = errno;
        return -1;
    }
    if (pfd.revents & POLLNVAL) {
        if (error)
            *error = EBADF;
        return -1;
    }
    if (pfd.revents & (POLLHUP | POLLERR)) {
        if (error)
            *error = EIO;
        return -1;
    }
    int count = 0;
    if (::ioctl(m_fd, FIONREAD, &count) != 0) {
        if (error)
            *error = errno;
        return -1;
    }
    // A negative count from the driver is reported as 0.
    return std::max(count, 0);
}

bool SerialDevice::read(int maxBytes, QByteArray *bytes, int *error) const
{
    // The result is cleared first, so it is empty on every failure and on a zero or negative
    // maxBytes.
    bytes->clear();
    if (maxBytes <= 0)
        return true;
    QByteArray buffer(maxBytes, Qt::Uninitialized);
    for (;;) {
        // The descriptor is not checked here, so the port must be open.
        const ssize_t n = ::read(m_fd, buffer.data(), size_t(maxBytes));
        if (n >= 0) {
            buffer.truncate(int(n));
            *bytes = buffer;
            return true;
        }
        if (errno == EINTR)
            continue;
        // Nothing has arrived yet: success with an empty result.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        if (error)
            *error = errno;
        return false;
    }
}

bool SerialDevice::write(const QByteArray &bytes, int timeoutMs, int *error) const
{
    // One deadline covers the whole write, not each chunk.
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // A zero-byte write falls through to the wait below, like a full line.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(errno);
        // The line is full: wait for room, never beyond the deadline.
        const qint64 left = deadline.remainingTime();
        // With a zero timeout this fails with ETIMEDOUT as soon as the line fills.
        if (left <= 0)
            return fail(ETIMEDOUT);
        struct pollfd pfd = {m_fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, int(left));
        if (ready < 0 && errno != EINTR)
            return fail(errno);
        if (ready == 0)
            return fail(ETIMEDOUT);
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
            return fail(pfd.revents & POLLNVAL ? EBADF : EIO);
    }
    return true;
}

} // namespace t388sys
