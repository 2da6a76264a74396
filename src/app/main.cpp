#include "link/ProtocolSelfTest.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velquart T388"));
    QGuiApplication::setOrganizationName(QStringLiteral("Halvoret"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Checks every frame builder and the response parser, then ends without a window.
    if (QCoreApplication::arguments().contains(QStringLiteral("--protocol-self-test")))
        return runProtocolSelfTestCommand();

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("studioEngine"), QVariant::fromValue<QObject *>(nullptr)},
                                 {QStringLiteral("deviceManager"), QVariant::fromValue<QObject *>(nullptr)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/VelquartStudio/Main.qml")));
    return app.exec();
}
