#pragma once
// The file a save really writes for a chosen location, so the page can ask before it
// replaces what stands there: a file dialog asks (if at all) about the name it was given,
// which may lack the suffix the save appends. A "Save as" of a preset and the support report
// replace a symbolic link standing at the path with the file, not writing through it.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SaveTarget : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The local path the preset file bridge's saveFile writes for this URL; empty when the
    // URL names no file (the save refuses it).
    Q_INVOKABLE QString presetPath(const QUrl &url) const;
    // The local path the device manager's saveSupportReport writes; empty when it refuses.
    Q_INVOKABLE QString reportPath(const QUrl &url) const;
    // True when either save to the path would replace what stands there, so the page asks
    // first: a file, or a symbolic link, dangling or not (the save replaces the link itself).
    // A folder, or a link to one, is never replaced: the save refuses it, so nothing is asked.
    Q_INVOKABLE bool replaces(const QString &path) const;
};
