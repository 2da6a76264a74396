#include "PresetSaveTarget.h"

#include "presets/T388PresetFileBridge.h"

#include <QFileInfo>

QString PresetSaveTarget::pathFor(const QUrl &url) const
{
    return T388PresetFileBridge::localPresetPath(url, true);
}

bool PresetSaveTarget::exists(const QUrl &url) const
{
    const QString path = pathFor(url);
    // A dangling symbolic link is replaced too, so it counts as present.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}
