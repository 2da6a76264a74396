// Qt Quick Test runner for the interface components: the module, the embedded fonts,
// the Basic style and the test helpers are in place before the first test file loads.
#include "QmlTestSupport.h"
#include "app/StartupDefaults.h"
#include "../support/PrivateTestHome.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

class Setup : public QObject
{
    Q_OBJECT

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
        static ShownDialog shownDialog;
        qmlRegisterSingletonInstance("StudioTest", 1, 0, "ShownDialog", &shownDialog);
        qmlRegisterType<EngineHarness>("StudioTest", 1, 0, "EngineHarness");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The module's qmldir lives at the resource root.
        engine->addImportPath(QStringLiteral("qrc:/"));
    }
};

// The runner's main with the studio's kind of application, a widget one (its dialogs are
// the desktop's or Qt's widget dialogs); the runner takes it instead of making its own.
int main(int argc, char **argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    // Before the application reads the home's variables.
    const PrivateTestHome home;
    QApplication app(argc, argv);
    // The tests drive Qt's widget dialogs (the mass-upload window's folder dialog), whatever
    // dialog the desktop's platform theme would offer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "velquart_qml", nullptr, &setup);
}

#include "qmltests_main.moc"
