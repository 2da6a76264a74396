/*
 * Serves the processor over a pseudo-terminal. It opens the master side and keeps its own
 * descriptor on the slave side. A read notifier drains the master into receiveStream, and answers
 * go to an outbox that a write notifier drains as the line accepts bytes. One static list holds
 * the ports exposed by all instances and is installed whole into the serial port table after each
 * change. A hang-up closes everything; a later start() makes a new terminal and points the exposed
 * names at it.
 */
#include "sim/SimPty.h"

#include "link/sys/SerialDevice.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace t388sim {

namespace {

QList<t388sys::SerialPortEntry> &exposedPorts()
{
    // A function-local static shared by every SimPty, created on first use.
    static QList<t388sys::SerialPortEntry> ports;
    return ports;
}

void installExposedPorts()
{
    t388sys::setSerialPortsForTesting(exposedPorts());
}

} // namespace

SimPty::SimPty(SimProcessor *processor, QObject *parent)
    : SimFrontEnd(processor, SimTransport::Serial, parent)
{
}

SimPty::~SimPty()
{
    if (!m_exposedNames.isEmpty()) {
        // The destructor removes only entries whose name this object exposed and that still lead
        // to its terminal, so a name another instance exposed later is kept.
        exposedPorts().removeIf([this](const t388sys::SerialPortEntry &e) {
            return m_exposedNames.contains(e.name) && e.devicePath == m_slavePath;
        });
        installExposedPorts();
    }
    closeAll();
}

bool SimPty::start(QString *error)
{
    if (isRunning())
        return true;
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        closeAll();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The slave side cannot be opened until grantpt and unlockpt succeed.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_slaveKeeper < 0)
        return fail("open slave");
    // Raw from the start: no echo, no line editing, no byte translation.
    struct termios tio = {};
    // If the attributes cannot be read, the line keeps the settings it was created with, and start
    // still succeeds.
    if (::tcgetattr(m_slaveKeeper, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slaveKeeper, TCSANOW, &tio);
    }
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    // This honours a pause requested before start().
    m_readNotifier->setEnabled(!m_readingPaused);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimPty::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier is on only while bytes wait in the outbox; onWritable switches it.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimPty::onWritable);
    // Started again after a hang-up: the exposed names lead to the new terminal.
    if (!m_exposedNames.isEmpty()) {
        for (t388sys::SerialPortEntry &entry : exposedPorts()) {
            if (m_exposedNames.contains(entry.name))
                entry.devicePath = m_slavePath;
        }
        installExposedPorts();
    }
    return true;
}

void SimPty::exposeAsPort(const QString &comName)
{
    // Any entry with the same name is replaced, so each name appears once. The entry takes the
    // slave path current at the call, and start() repoints it later.
    exposedPorts().removeIf([&](const t388sys::SerialPortEntry &e) { return e.name == comName; });
    exposedPorts().append({comName, m_slavePath});
    m_exposedNames.append(comName);
    installExposedPorts();
}

void SimPty::clearExposedPorts()
{
    // This empties the list for every instance, not just this one.
    exposedPorts().clear();
    installExposedPorts();
}

void SimPty::setReadingPaused(bool paused)
{
    m_readingPaused = paused;
    if (m_readNotifier)
        m_readNotifier->setEnabled(!paused);
}

bool SimPty::lineSettings(struct termios *settings) const
{
    return m_slaveKeeper >= 0 && ::tcgetattr(m_slaveKeeper, settings) == 0;
}

void SimPty::hangUp()
{
    if (!isRunning())
        return;
    closeAll();
    // The signal is emitted after closing, so listeners already see isRunning() as false.
    emit hungUp();
}

void SimPty::closeAll()
{
    // The notifiers go before the descriptors they watch are closed. The outbox is discarded, but
    // m_slavePath is kept for the destructor's removal.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    m_master = -1;
    m_slaveKeeper = -1;
    m_outbox.clear();
}

void SimPty::sendAnswer(const QByteArray &frame)
{
    sendRaw(frame);
}

void SimPty::sendRaw(const QByteArray &bytes)
{
    if (!isRunning())
        return;
    m_outbox.append(bytes);
    // A direct write is tried first; whatever the line refuses waits for the write notifier.
    onWritable();
}

void SimPty::onWritable()
{
    if (!isRunning())
        return;
    while (!m_outbox.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outbox.constData(), size_t(m_outbox.size()));
        if (n > 0) {
            // A partial write removes just the bytes taken and tries the rest again.
            m_outbox.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full (or the line is gone): wait until it takes more
    }
    m_writeNotifier->setEnabled(!m_outbox.isEmpty());
}

void SimPty::onReadable()
{
    if (!isRunning() || m_readingPaused)
        return;
    char buffer[4096];
    for (;;) {
        // The loop reads until the master has nothing left. Chunks are passed on as they come, so
        // a frame may be split across calls.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            receiveStream(QByteArray(buffer, int(n)));
            // Handling the bytes can end the line, and after that the closed descriptor must not
            // be read again.
            if (!isRunning())
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

} // namespace t388sim
