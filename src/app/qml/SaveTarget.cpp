#include "SaveTarget.h"

#include "link/SupportReport.h"
#include "presets/T388PresetFileBridge.h"

#include <QFileInfo>

QString SaveTarget::presetPath(const QUrl &url) const
{
    return T388PresetFileBridge::presetSavePath(url);
}

QString SaveTarget::reportPath(const QUrl &url) const
{
    return supportReportSavePath(url);
}

bool SaveTarget::presetReplaces(const QString &path) const
{
    const QFileInfo info(path);
    return !path.isEmpty() && (info.isSymLink() || (info.exists() && !info.isDir()));
}

bool SaveTarget::reportReplaces(const QString &path) const
{
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink()) && !info.isDir();
}
