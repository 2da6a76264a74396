#pragma once
// Where Qt's own dialogs stand in for platform ones, the studio reaches into them by the
// names Qt 6.4 gives their parts: they are not public types, and another Qt version may
// name or build them otherwise. The names live here once; a test replaces them to see what
// the studio does when a part is not found (it refuses what it cannot do right, and says
// once in the log what it did not find).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct QtDialogPartNames
{
    const char *fileDialog = "QQuickFileDialogImpl";
    const char *folderDialog = "QQuickFolderDialogImpl";
    const char *messageDialog = "QQuickMessageDialogImpl";
    QString nameField = QStringLiteral("fileNameTextField");
    QString folderList = QStringLiteral("folderDialogListView");
    const char *pathField = "QQuickTextField"; // the folder dialog's only text field
    QString messageKeys = QStringLiteral("buttonBox");
};

const QtDialogPartNames &qtDialogPartNames();
// Tests only: the names to look for instead (null: Qt 6.4's again); the log says anew.
void setQtDialogPartNamesOverride(const QtDialogPartNames *names);

// Qt's own dialog of this class shown for a QML dialog (FileDialog, FolderDialog,
// MessageDialog): a visible popup in the dialog's window with the dialog's title; null when
// none is (a platform dialog, or another Qt's dialog).
QObject *shownQtDialog(QObject *dialog, const char *implClass);
// True when Qt's own dialog is shown for it, whatever its class is named: any visible Qt
// Quick dialog in its window with its title.
bool qtOwnDialogShown(QObject *dialog);

// Says in the log, once per run, which part of Qt's dialog was not found and what the studio
// does instead.
void logMissingDialogPart(const QString &what);

// The base of the stand-ins: the QML dialog (FileDialog, FolderDialog, MessageDialog) one
// serves.
class QtDialogStandIn : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
public:
    using QObject::QObject;

    QObject *dialog() const { return m_dialog; }
    void setDialog(QObject *dialog);

signals:
    void dialogChanged();

protected:
    QPointer<QObject> m_dialog;
};
