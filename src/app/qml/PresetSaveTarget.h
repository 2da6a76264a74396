#pragma once
// Where a "Save as" of the System page really writes: the chosen path with ".t388"
// appended as the preset file bridge appends it; a symbolic link standing there is replaced
// by the file, not written through. The page asks before it replaces what stands under that
// name, since a file dialog asks (if at all) about the name it was given, which may lack the
// extension.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class PresetSaveTarget : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The local path the bridge's saveFile writes for this URL.
    Q_INVOKABLE QString pathFor(const QUrl &url) const;
    // True when something already stands at that path.
    Q_INVOKABLE bool exists(const QUrl &url) const;
};
