/*
 * Gives QML the two build-time page addresses and a short service name for each.
 */
#include "AboutLinks.h"

#include "BuildConfig.h"

#include <QUrl>

QString AboutLinks::channelUrl()
{
    return QString::fromLatin1(t388build::aboutSiteUrl);
}

QString AboutLinks::shopUrl()
{
    return QString::fromLatin1(t388build::aboutRepoUrl);
}

QString AboutLinks::serviceName(const QString &url)
{
    QString host = QUrl(url).host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host.section(QLatin1Char('.'), 0, 0).toUpper();
}
