#pragma once

#include "sim/SimFrontEnd.h"

#include <QSocketNotifier>

#include <termios.h>
#include <QString>
#include <QStringList>

namespace t388sim {

// The processor behind a pseudo-terminal, standing in for a Bluetooth serial port.
//
// start() makes the pseudo-terminal; the studio opens its slave side (slavePath()) as a
// serial port. In-process tests make it reachable under a COM name with exposeAsPort().
class SimPty : public SimFrontEnd
{
    Q_OBJECT

public:
    explicit SimPty(SimProcessor *processor, QObject *parent = nullptr);
    ~SimPty() override;

    bool start(QString *error = nullptr);
    bool isRunning() const override { return m_master >= 0; }
    void hangUp() override;

    // The device the studio opens, e.g. "/dev/pts/4".
    QString slavePath() const { return m_slavePath; }

    // In-process tests only: list this pseudo-terminal in the studio's serial port table
    // under the given name (for as long as this object lives). The table holds exactly
    // the ports exposed this way; clearExposedPorts() empties it.
    void exposeAsPort(const QString &comName);
    static void clearExposedPorts();

    // Bytes straight onto the line, as the processor would send them (noise, partial
    // frames, bulk data). Bytes the line cannot take yet follow as it drains.
    void sendRaw(const QByteArray &bytes);

    // While paused the processor takes nothing from the line, so the studio's writes
    // back up until the line is full.
    void setReadingPaused(bool paused);

    // The line settings as the studio left them (tcgetattr on the terminal).
    bool lineSettings(struct termios *settings) const;

    // Bytes sent but not yet taken by the line.
    int unsentBytes() const { return int(m_outbox.size()); }

protected:
    void sendAnswer(const QByteArray &frame) override;

private:
    void onReadable();
    void onWritable();
    void closeAll();

    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the line alive while the studio has the port closed
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_outbox;
    QStringList m_exposedNames;
    bool m_readingPaused = false;
};

} // namespace t388sim
