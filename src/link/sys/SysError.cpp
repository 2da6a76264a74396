#include "link/sys/SysError.h"

#include <cstring>

namespace t388sys {

QString systemErrorText(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    const QString message = QString::fromLocal8Bit(text ? text : "").trimmed();
    if (message.isEmpty() || message.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("Windows error %1").arg(code);
    return message;
}

} // namespace t388sys
