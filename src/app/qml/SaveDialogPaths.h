#pragma once
// Where the save dialogs start and which file their choice names. Where the platform has no
// file dialog of its own, Qt's stands in: it starts in the process's working folder unless
// told otherwise, and it joins the typed text to its folder as text, so a typed absolute
// path arrives as "<folder>//<path>".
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

    // The file the dialog's choice names: a typed absolute path as it was typed, anything
    // else (a platform dialog's choice, a picked or a relative name) unchanged.
    Q_INVOKABLE QUrl chosenFile(const QUrl &selectedFile, const QUrl &currentFolder) const;
    // The folder holding a chosen file, as a local file URL; empty for an empty choice.
    Q_INVOKABLE QUrl folderOf(const QUrl &file) const;
    // The first candidate (a local file URL or a local path) that is an existing folder, as
    // a local file URL; the documents folder (else the home folder) when none is.
    Q_INVOKABLE QUrl startFolder(const QVariantList &candidates) const;
};
