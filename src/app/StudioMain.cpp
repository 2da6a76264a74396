/*
 * Starts the studio in a fixed order: the defaults inside the application object's construction,
 * then identity and fonts, then the wired core objects. After that come the command-line switches
 * that pick a self-test or tracing, the QML window, and finally the event loop or options.exec.
 * Each failing step returns its own exit code at once: 5 for the fonts, 6 for the font self-test,
 * and 2, 7 or 8 for the engine self-test. The navigation test ends the loop with 0 or 9. The test
 * seams in StudioRunOptions replace the arguments, fonts, fixture, window and loop without
 * changing this order.
 */
#include "app/StudioMain.h"

#include "app/EngineSelfTest.h"
#include "app/StartupDefaults.h"
#include "link/T388DeviceManager.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <QtDebug>

#include <memory>

namespace {

const QString kMainUrl = QStringLiteral("qrc:/VelquartStudio/Main.qml");

int runFontSelfTest(const QString &family)
{
    // Both must hold: the family is registered, and the application font set by
    // prepareStudioApplication really uses it.
    const bool ok = QFontDatabase::families().contains(family) && QGuiApplication::font().family() == family;
    if (ok) {
        qInfo("Embedded Plus Jakarta Sans self-test passed");
        return 0;
    }
    qCritical("Embedded Plus Jakarta Sans self-test failed");
    return 6;
}

void traceLogLine(const QString &direction, const QString &label, const QString &hex)
{
    qInfo().noquote() << "T388" << direction << label << hex;
}

void traceWriteDeferred(const QString &path, const QString &reason)
{
    qInfo().noquote() << "T388 deferred" << path << "-" << reason;
}

void traceUnsupportedPath(const QString &path)
{
    qInfo().noquote() << "T388 unmapped" << path;
}

// Steps the window's selectedSection through the sequence, one entry per tick.
void startNavigationTest(QGuiApplication &app, QObject *root)
{
    // Parented to the application, so the timer is freed with it. The shared counter keeps the
    // position across ticks of the copied lambda.
    auto *timer = new QTimer(&app);
    timer->setInterval(90);
    auto position = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &app, [timer, position, root] {
        const QVector<int> &sections = engineSelfTestSections();
        // Each tick selects one section. The tick after the last one stops the timer and exits
        // with 0, so three sections take four ticks, about 360 ms.
        if (*position < sections.size()) {
            const int section = sections.at((*position)++);
            // setProperty returns false when the root object declares no such property; the run
            // then ends with 9.
            if (!root->setProperty("selectedSection", section)) {
                timer->stop();
                qCritical().noquote() << "UI section self-test failed to select section" << section;
                QCoreApplication::exit(9);
            }
            return;
        }
        timer->stop();
        qInfo("Engine hydration + UI section navigation self-test passed");
        QCoreApplication::exit(0);
    });
    timer->start();
}

} // namespace

void wireCoreObjects(StudioEngine &engine, T388Controller &controller, T388DeviceManager &deviceManager)
{
    // Auto connections: if the objects share a thread, each edit reaches the controller within the
    // emit.
    QObject::connect(&engine, &StudioEngine::stateEdited, &controller, &T388Controller::handleStateEdit);
    QObject::connect(&deviceManager, &T388DeviceManager::activeMemoryReady, &engine,
                     &StudioEngine::hydrateFromDeviceMemory);
}

StudioCoreObjects::StudioCoreObjects()
{
    wireCoreObjects(engine, controller, deviceManager);
}

bool prepareStudioApplication(const QStringList &fontFiles)
{
    QGuiApplication::setApplicationName(t388app::kApplicationName);
    QGuiApplication::setOrganizationName(t388app::kOrganizationName);
    QGuiApplication::setWindowIcon(QIcon(t388app::kWindowIcon));

    // A failed registration returns before the font or the style is set, and runStudio then ends
    // with 5.
    if (!loadEmbeddedFonts(fontFiles)) {
        qCritical("Plus Jakarta Sans embedded font family is unavailable");
        return false;
    }
    QGuiApplication::setFont(studioApplicationFont());
    // The Quick Controls style has to be chosen before the QML engine loads the window.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return true;
}

void loadMainWindow(QQmlApplicationEngine &qml, StudioCoreObjects &core, const QUrl &url)
{
    // The module lives at qrc:/VelquartStudio; without this import path a file in one of
    // its sub-folders finds the module's C++ types but not its QML singleton.
    qml.addImportPath(QStringLiteral("qrc:/"));
    // Set before load, so the root object has both properties from its creation.
    qml.setInitialProperties({{QStringLiteral("studioEngine"), QVariant::fromValue<QObject *>(&core.engine)},
                              {QStringLiteral("deviceManager"), QVariant::fromValue<QObject *>(&core.deviceManager)}});
    qml.load(url.isEmpty() ? QUrl(kMainUrl) : url);
}

void connectTracePrinters(T388DeviceManager &deviceManager, T388Controller &controller)
{
    // Connected without a context object, so the printers stay connected as long as the sender
    // lives.
    QObject::connect(&deviceManager, &T388DeviceManager::logLine, &traceLogLine);
    QObject::connect(&controller, &T388Controller::writeDeferred, &traceWriteDeferred);
    QObject::connect(&controller, &T388Controller::unsupportedPath, &traceUnsupportedPath);
}

int runStudio(QGuiApplication &app, const StudioRunOptions &options)
{
    if (!prepareStudioApplication(options.fontFiles))
        return 5;

    const QStringList arguments = options.arguments.isEmpty() ? QCoreApplication::arguments() : options.arguments;
    // Runs before any core object exists, so its code returns directly and no performance report
    // is written.
    if (arguments.contains(QStringLiteral("--font-self-test")))
        return runFontSelfTest(options.fontSelfTestFamily.isEmpty() ? t388app::kFontFamily
                                                                    : options.fontSelfTestFamily);

    StudioCoreObjects core;
    StudioEngine &engine = core.engine;
    T388Controller &controller = core.controller;
    T388DeviceManager &deviceManager = core.deviceManager;
    // coreCreated lets a test reach the wired objects before any switch, trace or window uses
    // them.
    if (options.coreCreated)
        options.coreCreated(engine, controller, deviceManager);

    if (arguments.contains(QStringLiteral("--trace-t388")))
        connectTracePrinters(deviceManager, controller);

    // A self-test that ends before the event loop still leaves the performance report it
    // announced (the event loop writes it at quit otherwise).
    auto endSelfTest = [&deviceManager](int code) {
        deviceManager.performanceMonitor().writeReport();
        return code;
    };

    if (arguments.contains(QStringLiteral("--protocol-self-test")))
        return endSelfTest(runProtocolSelfTestCommand(options.protocolFilter, options.protocolParser));

    const bool engineSelfTest = arguments.contains(QStringLiteral("--engine-self-test"));
    // The setters run first, then hydration from the fixture image, which fixtureImage may alter;
    // their failures give 2 and 7.
    if (engineSelfTest) {
        if (!runEngineSetterTest(engine, options.afterSetters))
            return endSelfTest(2);
        QByteArray image = engineFixtureImage();
        if (options.fixtureImage)
            options.fixtureImage(image);
        if (!runEngineHydrationTest(engine, image))
            return endSelfTest(7);
    }

    QQmlApplicationEngine qml;
    // Queued, so the exit request is handled once the event loop runs, ending it with -1.
    QObject::connect(
        &qml, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    loadMainWindow(qml, core, options.mainUrl);
    if (options.qmlLoaded)
        options.qmlLoaded(qml);

    if (engineSelfTest) {
        // Only the engine self-test checks the root here; in a normal run a failed load is left to
        // objectCreationFailed.
        if (qml.rootObjects().isEmpty()) {
            qCritical("UI section self-test failed: Main root object missing");
            return endSelfTest(8);
        }
        startNavigationTest(app, qml.rootObjects().first());
    }
    // options.exec stands in for the event loop, so the test decides the exit code.
    return options.exec ? options.exec() : app.exec();
}

int studioMain(int &argc, char **argv, const StudioRunOptions &options)
{
    // Runs inside the application object's construction, before anything names the application.
    qAddPreRoutine(applyStartupDefaults);
    // A widget application rather than a plain GUI one, so the file dialogs and questions can be
    // widgets.
    QApplication app(argc, argv);
    return runStudio(app, options);
}
