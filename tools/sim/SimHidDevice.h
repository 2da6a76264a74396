#pragma once

#include "sim/SimFrontEnd.h"

#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace t388sim {

// Another HID device in the fake tree. It is listed with its ids but refuses to open.
struct SimHidDecoy
{
    int node = 1; // hidrawN
    quint16 vendorId = 0x046D;
    quint16 productId = 0xC31C;
};

struct SimHidOptions
{
    quint16 vendorId = 0x10C4;
    quint16 productId = 0x0321;
    int node = 0;                               // listed as hidrawN
    std::optional<QString> product;             // the USB product string; none: no such attribute
    int inputReportLength = 65;                 // report sizes as Windows counts them (ID byte included);
    int outputReportLength = 65;                // 0: the device has no report of that kind
    bool numbered = false;                      // reports carry report ID 1
    std::optional<QByteArray> reportDescriptor; // replaces the descriptor made from the above
    int openError = 0;                          // the node refuses to open with this errno
    QList<SimHidDecoy> decoys;
};

// The processor as a USB HID device: a fake sysfs tree that lists it (and any decoys)
// and, for each open by the studio, a fresh SOCK_SEQPACKET socket pair whose one end the
// studio gets as the hidraw descriptor. Output reports arrive one per datagram; input
// reports leave one per datagram in the form the hidraw driver hands them over.
//
// start() installs the fake tree as the studio's HID roots (in-process only) for as long
// as this object lives.
class SimHidDevice : public SimFrontEnd
{
    Q_OBJECT

public:
    explicit SimHidDevice(SimProcessor *processor, const SimHidOptions &options = {}, QObject *parent = nullptr);
    ~SimHidDevice() override;

    bool start(QString *error = nullptr);
    // True while the studio holds the device open and the line was not hung up.
    bool isRunning() const override;
    // The device goes away: the studio's reads fail.
    void hangUp() override;

    SimHidOptions options() const { return m_options; }
    QString sysfsClassRoot() const;
    QString devRoot() const;
    QString nodePath() const;
    // From now on the node refuses to open with this errno (0: it opens again).
    void setOpenError(int error);

    // How often the studio opened the device.
    int openCount() const;

    // Every output report received, whole (report ID first), oldest first.
    QList<QByteArray> outputReports() const { return m_outputReports; }
    void clearOutputReports() { m_outputReports.clear(); }

    // One datagram exactly as the hidraw driver would hand it to the studio.
    bool sendRawInputReport(const QByteArray &driverBytes);

    // The report descriptor made for report sizes as Windows counts them.
    static QByteArray makeReportDescriptor(int inputReportLength, int outputReportLength, bool numbered);

protected:
    void sendAnswer(const QByteArray &frame) override;

private:
    struct Shared;
    void adoptPending();
    void onReadable();
    void closeDevice();
    bool writeTree(QString *error);

    SimHidOptions m_options;
    QTemporaryDir m_tree;
    std::shared_ptr<Shared> m_shared;
    int m_device = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QList<QByteArray> m_outputReports;
    bool m_installed = false;
};

} // namespace t388sim
