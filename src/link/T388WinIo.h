#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

// The studio's one link to a processor: a Bluetooth serial port or a USB HID device.
//
// The object lives on the GUI thread; every system call of the link runs in its worker
// half (Impl) on the thread "T388TransportWorker". Calls cross as posted functors that
// carry copies; opening and shutting down wait for the worker, closing and writing do
// not. Bytes and errors come back as queued calls and are emitted here, on the GUI thread.
class T388WinIo : public QObject
{
    Q_OBJECT

public:
    enum Mode : int { None = 0, Serial = 1, Hid = 2 };

    explicit T388WinIo(QObject *parent = nullptr);
    ~T388WinIo() override;

    bool openSerial(const QString &port, QString *error = nullptr);
    bool openHid(quint16 vendorId, quint16 productId, QString *label = nullptr, QString *error = nullptr);
    void close();
    bool write(const QByteArray &frame, QString *error = nullptr);
    void shutdown();

    bool isOpen() const { return m_open; }
    Mode mode() const { return m_mode; }
    QString label() const { return m_label; }

    // The COM ports of the machine, upper-cased, ascending by port number.
    static QStringList availablePorts();

signals:
    void bytesReceived(const QByteArray &bytes);
    void errorOccurred(const QString &message);

private:
    class Impl;

    bool workerRunning() const;
    template <typename OpenFn>
    bool openOnWorker(Mode mode, OpenFn open, QString *labelOut, QString *error);
    void deliverBytes(quint64 generation, const QByteArray &bytes);
    void deliverError(quint64 generation, const QString &message);

    Impl *m_impl = nullptr;
    QThread m_worker;
    Mode m_mode = None;
    QString m_label;
    bool m_open = false;
    bool m_shutDown = false;
    // Every close and open starts a new generation; posts of an older one are dropped,
    // so nothing from an earlier link reaches the next one.
    quint64 m_generation = 0;
};

// True when the number after the first three characters of a is smaller than that of b
// (0 when it does not convert): COM3 before COM10.
bool comPortNumberLess(const QString &a, const QString &b);

// The system's text for an error code, trimmed; "Windows error %1" when it has none.
QString windowsErrorText(int code);
