#pragma once
// The two web pages the About card opens, fixed when the studio is built, with the name
// of the service that hosts each page. QML reaches them as the singleton AboutLinks;
// nothing else holds these addresses.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AboutLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString channelUrl READ channelUrl CONSTANT)
    Q_PROPERTY(QString shopUrl READ shopUrl CONSTANT)
    Q_PROPERTY(QString channelService READ channelService CONSTANT)
    Q_PROPERTY(QString shopService READ shopService CONSTANT)

public:
    using QObject::QObject;

    static QString channelUrl();
    static QString shopUrl();
    QString channelService() const { return serviceName(channelUrl()); }
    QString shopService() const { return serviceName(shopUrl()); }

    // "https://www.example.com/x" → "EXAMPLE": the host's first label, in capitals.
    static QString serviceName(const QString &url);
};
