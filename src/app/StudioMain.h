#pragma once

// The studio's start-up: the start-up defaults and the application object (studioMain),
// then identity, fonts, style, the three core objects and their wiring, the command-line
// switches, the QML engine and the event loop (runStudio). main() calls studioMain with no
// options; tests pass options to reach paths a normal start never takes.

#include "link/ProtocolSelfTest.h"
#include "link/T388DeviceManager.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <functional>

class QGuiApplication;
class QQmlApplicationEngine;

// The one place that connects the core objects beyond the device manager's own wiring:
// every state edit reaches the controller first, the active memory reaches the engine.
void wireCoreObjects(StudioEngine &engine, T388Controller &controller, T388DeviceManager &deviceManager);

// The three core objects of a run, wired by wireCoreObjects. The controller is built
// before the device manager that feeds it and outlives it.
struct StudioCoreObjects
{
    StudioCoreObjects();
    Q_DISABLE_COPY_MOVE(StudioCoreObjects)

    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager deviceManager{&controller};
};

// The application's identity, its fonts (the four embedded files when none are given)
// and the control style. False when the embedded family cannot be registered.
bool prepareStudioApplication(const QStringList &fontFiles = QStringList());

// Loads the window (the module's Main when url is empty) with the core objects as its
// initial properties.
void loadMainWindow(QQmlApplicationEngine &qml, StudioCoreObjects &core, const QUrl &url = QUrl());

// "--trace-t388": the traffic, deferred writes and unmapped paths as info messages.
void connectTracePrinters(T388DeviceManager &deviceManager, T388Controller &controller);

// Test seams; a default-constructed value is the shipped behaviour.
struct StudioRunOptions
{
    QStringList arguments;      // empty: the application's own arguments
    QStringList fontFiles;      // empty: the four embedded files
    QString fontSelfTestFamily; // empty: the embedded family
    SelfTestFrameFilter protocolFilter;
    SelfTestParser protocolParser;
    std::function<void(StudioEngine &)> afterSetters;
    std::function<void(QByteArray &)> fixtureImage;
    QUrl mainUrl; // empty: the module's Main
    std::function<void(StudioEngine &, T388Controller &, T388DeviceManager &)> coreCreated;
    std::function<void(QQmlApplicationEngine &)> qmlLoaded;
    // Runs in place of the event loop once the window is loaded, giving the exit code: a test
    // drives the studio as the program started it.
    std::function<int()> exec;
};

int runStudio(QGuiApplication &app, const StudioRunOptions &options = StudioRunOptions());

// The whole program as main() runs it: the start-up defaults inside the application object's
// construction, the widget application (the file dialogs and questions are the desktop's own
// or Qt's widget dialogs) and runStudio.
int studioMain(int &argc, char **argv, const StudioRunOptions &options = StudioRunOptions());
