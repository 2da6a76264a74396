#include "SaveTarget.h"

#include "link/AtomicWrite.h"
#include "link/SupportReport.h"
#include "presets/T388PresetFileBridge.h"

#include <QFileInfo>

QString SaveTarget::presetPath(const QUrl &url) const
{
    if (!namesAFile(T388PresetFileBridge::localPresetPath(url, false)))
        return QString();
    return T388PresetFileBridge::localPresetPath(url, true);
}

QString SaveTarget::reportPath(const QUrl &url) const
{
    const QString path = supportReportPathFromUrl(url);
    return namesAFile(path) ? withJsonSuffix(path) : QString();
}

bool SaveTarget::exists(const QString &path) const
{
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}
