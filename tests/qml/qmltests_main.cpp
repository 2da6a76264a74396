// Qt Quick Test runner for the interface components: the module, the embedded fonts,
// the Basic style and the test helpers are in place before the first test file loads.
#include "QmlTestSupport.h"
#include "app/StartupDefaults.h"
#include "../support/PrivateTestHome.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

class Setup : public QObject
{
    Q_OBJECT
    // Made with the setup, before the runner makes its application.
    const PrivateTestHome m_home;

public slots:
    void applicationAvailable()
    {
        // The studio's own font and text set-up, so the tests and the gallery see what it shows.
        if (!loadEmbeddedFonts())
            qFatal("cannot register the embedded fonts");
        QGuiApplication::setFont(studioApplicationFont());
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        applyStudioTextRendering();

        static TestEvents events;
        static LinkRecorder links;
        static Gallery gallery;
        static StudioRigs rigs;
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "TestEvents", &events);
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "LinkRecorder", &links);
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "Gallery", &gallery);
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "StudioRigs", &rigs);
        static Frames frames;
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "Frames", &frames);
        static ProcessProbe probe;
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "ProcessProbe", &probe);
        qmlRegisterType<EngineHarness>("StudioTest", 1, 0, "EngineHarness");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The module's qmldir lives at the resource root.
        engine->addImportPath(QStringLiteral("qrc:/"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(velquart_qml, Setup)

#include "qmltests_main.moc"
