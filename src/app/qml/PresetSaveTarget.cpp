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
    // A symbolic link there, dangling or not, is itself replaced by the saved file (its
    // target stays as it is), so it counts as present and the question names it.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}
