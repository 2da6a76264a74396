#pragma once
// Key lists of the JSON reports, compared without regard to order.
#include <QJsonObject>
#include <QStringList>

namespace devmgr_test {

inline QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

inline QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace devmgr_test
