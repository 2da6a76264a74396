#pragma once

#include "link/sys/HidReportDescriptor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace t388sys {

// One hidraw node as the system lists it.
struct HidDeviceInfo
{
    QString nodePath; // the device node, e.g. "/dev/hidraw3"
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString product;         // the USB device's product string as the system gives it
    bool hasProduct = false; // false: the device has no product attribute to read
    HidReportLengths lengths;
};

// Every hidraw node in numeric order (hidraw2 before hidraw10); none when the hidraw
// class folder does not exist (the driver is not loaded). ok is false when the folder is
// there but cannot be listed.
QList<HidDeviceInfo> enumerateHidDevices(bool *ok);

// In-process tests only: a fake sysfs class folder, a fake device folder and the
// function that opens a node (it returns a descriptor, or -1 with errno set).
struct HidTestRoots
{
    QString sysfsClassRoot;
    QString devRoot;
    std::function<int(const QString &nodePath, int flags)> opener;
};
// Set on the GUI thread while no link is open; std::nullopt restores the real system.
void setHidTestRootsForTesting(const std::optional<HidTestRoots> &roots);

// An open hidraw node. Reports are exchanged in the Windows form: byte 0 is the report
// ID (0 for a device without report IDs), the data follows. No call ever waits.
class HidDevice
{
public:
    enum class Io { Done, WouldBlock, Failed };

    HidDevice() = default;
    ~HidDevice();
    HidDevice(const HidDevice &) = delete;
    HidDevice &operator=(const HidDevice &) = delete;

    bool open(const HidDeviceInfo &info, int *error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // The name the HID driver gives the device; empty when it gives none.
    QString rawName() const;

    // One input report of at most inputReportLength bytes (Windows form). A device that
    // has gone away fails with EIO.
    Io readReport(int inputReportLength, QByteArray *report, int *error);

    // One output report, report ID first; written tells how many bytes went out.
    Io writeReport(const QByteArray &report, qint64 *written, int *error);

private:
    int m_fd = -1;
    bool m_numbered = false;
};

} // namespace t388sys
