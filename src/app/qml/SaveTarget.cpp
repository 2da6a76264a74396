/*
 * Each method forwards unchanged to one helper of the preset bridge, support report or
 * atomic-write code.
 */
#include "SaveTarget.h"

#include "link/AtomicWrite.h"
#include "link/SupportReport.h"
#include "presets/T388PresetFileBridge.h"

QString SaveTarget::presetPath(const QUrl &url) const
{
    return T388PresetFileBridge::presetSavePath(url);
}

QString SaveTarget::reportPath(const QUrl &url) const
{
    return supportReportSavePath(url);
}

bool SaveTarget::replaces(const QString &path) const
{
    return saveReplaces(path);
}
