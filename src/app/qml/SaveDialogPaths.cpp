#include "SaveDialogPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The local path of a local file URL or of a URL without scheme (what Qt's own dialog
// gives), or a plain path as it stands; empty for anything else.
QString localPath(const QVariant &candidate)
{
    if (candidate.userType() != QMetaType::QUrl)
        return candidate.toString();
    const QUrl url = candidate.toUrl();
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.scheme().isEmpty() && url.host().isEmpty() ? url.path(QUrl::FullyDecoded) : QString();
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QUrl SaveDialogPaths::folderOf(const QUrl &file) const
{
    const QString path = localPath(QVariant(file));
    if (path.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

QUrl SaveDialogPaths::startFolder(const QVariantList &candidates) const
{
    for (const QVariant &candidate : candidates) {
        const QString path = localPath(candidate);
        if (isFolder(path))
            return QUrl::fromLocalFile(QDir(path).absolutePath());
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(isFolder(documents) ? documents : QDir::homePath());
}
