#pragma once
// Makes Qt's own file and folder dialog behave like a platform dialog where it stands in for
// one (on Linux when the desktop offers Qt no dialog of its own). Left alone, Qt 6.4's
// dialog opens where its previous choice left it (or in the process's working folder), joins
// the typed name to its folder as URL text (so "#", "?" and "%xx" change the name), enables
// its accept key only after Return and does not accept on Return, and its folder dialog
// cannot choose a folder that holds no sub-folder.
//
// One instance serves one dialog: open() starts every opening in the given folder, the name
// field becomes the user's own text, and chosenFile() gives the file that text names. With a
// platform dialog nothing is adopted and the dialog's own choice is handed on.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

class FileDialogStandIn : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
public:
    using QObject::QObject;

    QObject *dialog() const { return m_dialog; }
    void setDialog(QObject *dialog);

    // Opens the dialog in folder (a local file URL); a save dialog proposes fileName.
    Q_INVOKABLE void open(const QUrl &folder, const QString &fileName = QString());
    // The file an accepted file dialog chose, as a local file URL: in Qt's own save dialog
    // the typed text (see typedPath) in the folder it showed; otherwise the dialog's choice.
    Q_INVOKABLE QUrl chosenFile() const;
    // The folder an accepted folder dialog chose.
    Q_INVOKABLE QUrl chosenFolder() const;

    // The path a name typed into a save dialog stands for: an absolute path as it stands, a
    // local file URL as its file, anything else relative to folder. Every character counts
    // as itself; nothing is decoded or cleaned.
    static QString typedPath(const QString &typed, const QString &folder);

signals:
    void dialogChanged();

private slots:
    void onNameEdited();
    void onNameReturned();
    void onImplSelectionChanged();
    void onImplFolderChanged();
    void onImplSelectedFolderChanged();

private:
    bool isFolderDialog() const;
    QObject *findStandIn() const;
    void adopt(QObject *impl);
    void startIn(const QUrl &folder, const QString &fileName);
    QString shownFolder() const;
    QString typedText() const;
    void applyTypedName();
    void setImplProperty(const char *name, const QVariant &value);

    QPointer<QObject> m_dialog;
    QPointer<QObject> m_impl;         // Qt's own dialog, once it stood in
    QPointer<QQuickItem> m_nameField; // its file name field (save dialogs)
    bool m_applying = false;          // our own writes into Qt's dialog
};
