#pragma once
// Where the file dialogs start: the folder last used, else a default, never the process's
// working folder, where Qt's own dialog starts unless told otherwise.
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SaveDialogPaths : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The folder holding a chosen file, as a local file URL; empty for an empty choice.
    Q_INVOKABLE QUrl folderOf(const QUrl &file) const;
    // The first candidate (a local file URL or a local path) that is an existing folder, as
    // a local file URL; the documents folder (else the home folder) when none is.
    Q_INVOKABLE QUrl startFolder(const QVariantList &candidates) const;
};
