#pragma once
// Makes Qt's own file and folder dialog behave like a platform dialog where it stands in for
// one (on Linux when the desktop offers Qt no dialog of its own). Left alone, Qt 6.4's
// dialog opens where its previous choice left it (or in the process's working folder) with
// the keyboard on its list, joins the typed name to its folder as URL text (so "#", "?" and
// "%xx" change the name), enables its accept key only after Return and does not accept on
// Return, and its folder dialog takes the first sub-folder it preselects, and cannot choose
// a folder that holds none.
//
// One instance serves one dialog: open() starts every opening in the given folder with the
// name field holding the proposed name, selected and focused; the field becomes the user's
// own text and chosenFile() gives the file that text names; a typed name of an existing
// folder enters it. A folder dialog's choice is the folder shown unless the user picked a
// listed sub-folder. With a platform dialog nothing is adopted: it gets its start folder
// (and a proposed name) and its own choice is handed on. Where Qt's own dialog is shown but
// a part this relies on is not found (another Qt version), the choice is refused (empty)
// rather than guessed, and the log says once what was missing.
#include "QtDialogParts.h"

#include <QUrl>

class QQuickItem;
class QWindow;

class FileDialogStandIn : public QtDialogStandIn
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QtDialogStandIn::QtDialogStandIn;

    // Opens the dialog in folder (a local file URL); a save dialog proposes fileName.
    Q_INVOKABLE void open(const QUrl &folder, const QString &fileName = QString());
    // The file an accepted file dialog chose, as a local file URL: in Qt's own save dialog
    // the typed text (see typedPath) in the folder it showed; otherwise the dialog's choice.
    // Empty when the choice cannot be read as the user made it.
    Q_INVOKABLE QUrl chosenFile() const;
    // The folder an accepted folder dialog chose; empty when it cannot be told.
    Q_INVOKABLE QUrl chosenFolder() const;

    // The path a name typed into a save dialog stands for: an absolute path as it stands, a
    // local file URL as its file, anything else relative to folder. Every character counts
    // as itself; nothing is decoded or cleaned.
    static QString typedPath(const QString &typed, const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onImplOpened();
    void onNameEdited();
    void onNameReturned();
    void onImplSelectionChanged();
    void onImplFolderChanged();
    void onImplSelectedFolderChanged();
    void onPathReturned();

private:
    bool isFolderDialog() const;
    bool isSaveDialog() const;
    void adopt(QObject *impl);
    void adoptSaveParts();
    void adoptFolderParts();
    void startIn(const QUrl &folder, const QString &fileName);
    QString shownFolder() const;
    QString typedText() const;
    void writeName(const QString &name);
    void focusName();
    void applyTypedName();
    void enterFolder(const QString &path);
    void keepShownFolder();
    bool touchesFolderList(QEvent *event) const;
    void setImplProperty(const char *name, const QVariant &value);
    void missing(const QString &part);

    QPointer<QObject> m_impl;          // Qt's own dialog, once it stood in
    QPointer<QQuickItem> m_nameField;  // its file name field (save dialogs)
    QPointer<QQuickItem> m_folderList; // its list of sub-folders (folder dialogs)
    QPointer<QQuickItem> m_pathField;  // its path field (Ctrl+L)
    QPointer<QWindow> m_watchedWindow; // where presses and keys on that list are seen
    QString m_missingPart;             // what of the adopted dialog was not found
    QString m_typed;                   // the name as the user typed it (or a pick named it)
    QString m_lastShownFolder;         // to tell that a typed folder name was entered
    bool m_adopted = false;            // this opening is Qt's own dialog, adopted
    bool m_refused = false;            // this opening's choice cannot be read right
    bool m_listPicked = false;         // the user picked in the folder list shown
    bool m_applying = false;           // our own writes into Qt's dialog
};
