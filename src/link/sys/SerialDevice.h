#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace t388sys {

// One serial port the studio may open: its COM name and the device it stands for.
struct SerialPortEntry
{
    QString name;       // "COM7", "COM1003", ...
    QString devicePath; // the device node the name resolves to (symbolic links followed)
};

// The COM name of a device file name: rfcommN is "COMN", ttyUSBN "COM" + (1000 + N),
// ttyACMN "COM" + (2000 + N); empty for every other name (ttyS*, pseudo-terminals, ...).
QString comNameForDeviceName(const QString &fileName);

// The number after the first three characters of a port name; 0 when it does not convert.
int comPortNumber(const QString &portName);

// Every serial port of the machine in ascending COM number: the Bluetooth, USB serial and
// USB modem devices of the device folder, each resolved through its symbolic links to an
// existing character device. A port name is only ever resolved through this table.
QList<SerialPortEntry> serialPortTable();

// The device path of a listed port (names compare ignoring case); empty when not listed.
QString serialDevicePath(const QString &portName);

// In-process tests only (set on the GUI thread while no link is open):
// another device folder to enumerate (empty: the real "/dev") ...
void setSerialDevRootForTesting(const QString &devRoot);
// ... or the table itself (std::nullopt: enumerate again).
void setSerialPortsForTesting(const std::optional<QList<SerialPortEntry>> &ports);

// An open serial port in raw mode: 115200 8N1, no flow control, DTR and RTS raised.
// Every call returns at once except write, which waits at most its time-out.
class SerialDevice
{
public:
    // Which step of opening failed.
    enum class OpenStep { Open, ReadSettings, WriteSettings };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    // Opens the listed port exclusively (a port held elsewhere fails with EBUSY), applies
    // the line settings and purges both directions. On failure nothing stays open.
    bool open(const QString &portName, OpenStep *failedStep, int *error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Bytes waiting in the input queue; -1 with the error when the port cannot tell
    // (a hung-up line gives EIO).
    int bytesWaiting(int *error) const;

    // At most maxBytes of what has arrived; an empty result when nothing is there.
    // False with the error when the read failed.
    bool read(int maxBytes, QByteArray *bytes, int *error) const;

    // Writes all bytes, waiting for the line at most timeoutMs in all. False with the
    // error (ETIMEDOUT when time ran out) when not everything was written.
    bool write(const QByteArray &bytes, int timeoutMs, int *error) const;

private:
    int m_fd = -1;
};

} // namespace t388sys
