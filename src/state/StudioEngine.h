/*
 * Holds the backend that the interface binds to. It has nine EQ band models, exposed as constant
 * properties, and a device-state map that is replaced whole on each hydration or clear. It also
 * has the typed Music-page parameters, each with a read/write property and its own change signal.
 * Changes come in through the public slots, and the stateEdited signal carries every user edit as
 * a path and value. lastChangedPath is notified by that same signal, and deviceState,
 * deviceStateReady and deviceStateRebuilds share one notify signal, so a binding on any of them
 * rereads all three together.
 */
#pragma once

#include "state/EqBandModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The backend the interface edits and reads: nine band models, the typed parameters of the
// Music page, the device state map of the last readback, and the one outlet of every user
// edit (stateEdited).
class StudioEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(EqBandModel *musicEqBands READ musicEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *micAEqBands READ micAEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *micBEqBands READ micBEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *reverbEqBands READ reverbEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *echoEqBands READ echoEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *mainEqBands READ mainEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *surroundEqBands READ surroundEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *centerEqBands READ centerEqBands CONSTANT)
    Q_PROPERTY(EqBandModel *subEqBands READ subEqBands CONSTANT)
    Q_PROPERTY(QVariantMap deviceState READ deviceState NOTIFY deviceStateChanged)
    Q_PROPERTY(bool deviceStateReady READ deviceStateReady NOTIFY deviceStateChanged)
    Q_PROPERTY(int deviceStateRebuilds READ deviceStateRebuilds NOTIFY deviceStateChanged)
    Q_PROPERTY(int musicKey READ musicKey WRITE setMusicKey NOTIFY musicKeyChanged)
    Q_PROPERTY(double noiseGate READ noiseGate WRITE setNoiseGate NOTIFY noiseGateChanged)
    Q_PROPERTY(double bass READ bass WRITE setBass NOTIFY bassChanged)
    Q_PROPERTY(double mid READ mid WRITE setMid NOTIFY midChanged)
    Q_PROPERTY(double midFreq READ midFreq WRITE setMidFreq NOTIFY midFreqChanged)
    Q_PROPERTY(double treble READ treble WRITE setTreble NOTIFY trebleChanged)
    Q_PROPERTY(double hpfHz READ hpfHz WRITE setHpfHz NOTIFY hpfHzChanged)
    Q_PROPERTY(double lpfHz READ lpfHz WRITE setLpfHz NOTIFY lpfHzChanged)
    Q_PROPERTY(QString hpType READ hpType WRITE setHpType NOTIFY hpTypeChanged)
    Q_PROPERTY(QString lpType READ lpType WRITE setLpType NOTIFY lpTypeChanged)
    Q_PROPERTY(double input1Gain READ input1Gain WRITE setInput1Gain NOTIFY input1GainChanged)
    Q_PROPERTY(double input2Gain READ input2Gain WRITE setInput2Gain NOTIFY input2GainChanged)
    Q_PROPERTY(double bluetoothGain READ bluetoothGain WRITE setBluetoothGain NOTIFY bluetoothGainChanged)
    Q_PROPERTY(double uDiskGain READ uDiskGain WRITE setUDiskGain NOTIFY uDiskGainChanged)
    Q_PROPERTY(double digitalGain READ digitalGain WRITE setDigitalGain NOTIFY digitalGainChanged)
    Q_PROPERTY(double masterMusic READ masterMusic WRITE setMasterMusic NOTIFY masterMusicChanged)
    Q_PROPERTY(double masterMic READ masterMic WRITE setMasterMic NOTIFY masterMicChanged)
    Q_PROPERTY(double masterFx READ masterFx WRITE setMasterFx NOTIFY masterFxChanged)
    Q_PROPERTY(QString lastChangedPath READ lastChangedPath NOTIFY stateEdited)

public:
    // The nine band models are plain members, so their addresses stay fixed for the engine's whole
    // lifetime, which the CONSTANT pointer properties depend on.
    explicit StudioEngine(QObject *parent = nullptr);

    // Each getter hands out a pointer into the engine: the model is owned by the engine and must
    // not be deleted or outlive it.
    EqBandModel *musicEqBands() { return &m_music; }
    EqBandModel *micAEqBands() { return &m_micA; }
    EqBandModel *micBEqBands() { return &m_micB; }
    EqBandModel *reverbEqBands() { return &m_reverb; }
    EqBandModel *echoEqBands() { return &m_echo; }
    EqBandModel *mainEqBands() { return &m_main; }
    EqBandModel *surroundEqBands() { return &m_surround; }
    EqBandModel *centerEqBands() { return &m_center; }
    EqBandModel *subEqBands() { return &m_sub; }
    // The band model of one of the nine EQ section names, or null.
    EqBandModel *bandModel(const QString &section);

    // Returned by value; Qt's implicit sharing keeps the copy cheap until one side writes to it.
    QVariantMap deviceState() const { return m_deviceState; }
    bool deviceStateReady() const { return m_deviceStateReady; }
    // How many times the map has been replaced whole (each hydration, each clear). The
    // offline preview's crossover patches leave it, so a page that builds its lists from
    // the map tells a new map from a patch and builds them once per preview.
    int deviceStateRebuilds() const { return m_deviceStateRebuilds; }
    // The key is the only integer parameter; the controller reads it back as a byte minus 7, so a
    // stored 7 is key 0.
    int musicKey() const { return m_musicKey; }
    double noiseGate() const { return m_noiseGate; }
    double bass() const { return m_bass; }
    double mid() const { return m_mid; }
    double midFreq() const { return m_midFreq; }
    double treble() const { return m_treble; }
    double hpfHz() const { return m_hpfHz; }
    double lpfHz() const { return m_lpfHz; }
    // The filter types are text labels such as "HP Butter 12", not numbers, and the crossover
    // frames are built from the same kind of label.
    QString hpType() const { return m_hpType; }
    QString lpType() const { return m_lpType; }
    double input1Gain() const { return m_input1Gain; }
    double input2Gain() const { return m_input2Gain; }
    double bluetoothGain() const { return m_bluetoothGain; }
    double uDiskGain() const { return m_uDiskGain; }
    double digitalGain() const { return m_digitalGain; }
    double masterMusic() const { return m_masterMusic; }
    double masterMic() const { return m_masterMic; }
    double masterFx() const { return m_masterFx; }
    // Notified by stateEdited rather than a signal of its own, so a binding rereads it once per
    // edit.
    QString lastChangedPath() const { return m_lastChangedPath; }

    // Offline preview: sets one section's crossover without producing an edit.
    void applyPresetCrossover(const QString &section, double hpfHz, double lpfHz, const QString &hpType,
                              const QString &lpType);

signals:
    // Shared by the three device-state properties: one emit refreshes the map, the ready flag and
    // the rebuild count at once.
    void deviceStateChanged();
    void musicKeyChanged();
    void noiseGateChanged();
    void bassChanged();
    void midChanged();
    void midFreqChanged();
    void trebleChanged();
    void hpfHzChanged();
    void lpfHzChanged();
    void hpTypeChanged();
    void lpTypeChanged();
    void input1GainChanged();
    void input2GainChanged();
    void bluetoothGainChanged();
    void uDiskGainChanged();
    void digitalGainChanged();
    void masterMusicChanged();
    void masterMicChanged();
    void masterFxChanged();
    // Carries the dotted path and the new value of one edit, the form the controller's
    // handleStateEdit routes on.
    void stateEdited(const QString &path, const QVariant &value);

public slots:
    // Takes the raw device memory image of a readback, the same kind of byte array the controller
    // hydrates from.
    void hydrateFromDeviceMemory(const QByteArray &memory);
    void clearDeviceState();
    // Takes the same dotted path and value form that stateEdited carries.
    void editDevicePath(const QString &path, const QVariant &value);
    void setMusicKey(int value);
    void setNoiseGate(double value);
    void setBass(double value);
    void setMid(double value);
    void setMidFreq(double value);
    void setTreble(double value);
    void setHpfHz(double value);
    void setLpfHz(double value);
    void setHpType(const QString &value);
    void setLpType(const QString &value);
    void setInput1Gain(double value);
    void setInput2Gain(double value);
    void setBluetoothGain(double value);
    void setUDiskGain(double value);
    void setDigitalGain(double value);
    void setMasterMusic(double value);
    void setMasterMic(double value);
    void setMasterFx(double value);

private:
    // Takes one model together with its section name, the same name that bandModel maps back to
    // that model.
    void connectBandModel(EqBandModel *model, const QString &section);
    void onBandChanged(const QString &section, int index, double frequency, double gain, double q,
                       const QString &typeName);
    void onCrossoverEditRequested(const QString &section, const QString &field, const QVariant &value);
    // Both take the member by reference along with the edit's path and return a bool, so the
    // caller can branch on the result.
    bool storeNumberEdit(double &member, double value, const QString &path);
    bool storeTextEdit(QString &member, const QString &value, const QString &path);
    // Takes a low and high bound for the value, the path as a C string and a pointer to the change
    // signal, for example &StudioEngine::bassChanged.
    void setNumber(double &member, double value, double low, double high, const char *path,
                   void (StudioEngine::*notify)());
    void syncMusicCrossover();
    // The readback's groups that reach the typed properties and the band models.
    void hydrateTypedProperties(const QByteArray &image);
    // Unlike hydrateTypedProperties, this returns a map built from the image rather than only
    // writing members.
    QVariantMap hydrateEqSections(const QByteArray &image);

    EqBandModel m_music;
    EqBandModel m_micA;
    EqBandModel m_micB;
    EqBandModel m_reverb;
    EqBandModel m_echo;
    EqBandModel m_main;
    EqBandModel m_surround;
    EqBandModel m_center;
    EqBandModel m_sub;
    // Replaced whole by hydration and by clearing, which is what deviceStateRebuilds counts.
    QVariantMap m_deviceState;
    bool m_deviceStateReady = false;
    // Starts at zero and only counts up, so a page compares it with its last seen value to tell a
    // new map from a patch.
    int m_deviceStateRebuilds = 0;
    // The typed defaults below stand until the first hydration writes over them.
    int m_musicKey = 0;
    // The noise gate starts at -70.
    double m_noiseGate = -70;
    double m_bass = 0;
    double m_mid = 0;
    double m_midFreq = 1000;
    double m_treble = 0;
    // Defaults of 20 Hz and 20000 Hz, the same fallbacks the controller uses when a crossover word
    // is missing from a readback.
    double m_hpfHz = 20;
    double m_lpfHz = 20000;
    QString m_hpType = QStringLiteral("HP Butter 12");
    QString m_lpType = QStringLiteral("LP Butter 12");
    // These match the controller's readback fallbacks: a gain byte of 9 minus 12 gives -3, and a
    // byte of 8 minus 12 gives -4.
    double m_input1Gain = -3;
    double m_input2Gain = -3;
    double m_bluetoothGain = -3;
    double m_uDiskGain = -4;
    double m_digitalGain = -4;
    // 35 is also the fallback the controller takes for the top music, mic and effect volumes.
    double m_masterMusic = 35;
    double m_masterMic = 35;
    double m_masterFx = 35;
    // Default-constructed, so it stays empty until it is first set.
    QString m_lastChangedPath;
};
