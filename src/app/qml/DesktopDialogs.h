#pragma once
// The studio's file, folder and question dialogs, shown as Qt desktop programs show them:
// the desktop's own dialog where Qt's platform theme offers one (GTK, KDE, a portal), else
// Qt's widget dialogs. Every opening makes a fresh dialog, so nothing of an earlier one (a
// selected file, a highlighted row, a typed name, the key used last) carries over; it is
// modal to the window the QML object lies in, centred over it, and deleted once closed.
// The QML side sets the title and the rest, calls open() and reads the choice in its
// onAccepted handler.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QWindow;

class DesktopDialog : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    using QObject::QObject;
    ~DesktopDialog() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isVisible() const { return !m_shown.isNull(); }
    // The dialog open for this object, or null: for tests, which drive it through its
    // public API.
    QDialog *shownDialog() const { return m_shown; }

    // Closes an open dialog as a cancel does.
    Q_INVOKABLE void reject();

signals:
    void accepted();
    void rejected();
    void titleChanged();
    void visibleChanged();

protected:
    // Shows a new dialog over the host window; ended() runs with its result before the
    // dialog goes, then accepted() or rejected() is emitted.
    void show(QDialog *dialog);
    virtual bool ended(QDialog *dialog, int result) = 0;

private:
    QWindow *hostWindow() const;
    static void keepTheKeyboard(QDialog *dialog, QWindow *host);
    void finish(QDialog *dialog, int result);

    QString m_title;
    QPointer<QDialog> m_shown;
};

// Opens one file (OpenFile) or names one to write (SaveFile).
class DesktopFileDialog : public DesktopDialog
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FileMode fileMode READ fileMode WRITE setFileMode NOTIFY fileModeChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY defaultSuffixChanged)
    Q_PROPERTY(QString acceptLabel READ acceptLabel WRITE setAcceptLabel NOTIFY acceptLabelChanged)
    Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY selectedFileChanged)
public:
    enum FileMode { OpenFile, SaveFile };
    Q_ENUM(FileMode)

    using DesktopDialog::DesktopDialog;

    FileMode fileMode() const { return m_fileMode; }
    void setFileMode(FileMode mode);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    // The suffix a save adds to a name without one. The save itself adds it, so the name
    // returned is the name as typed; handed to Qt's dialog it would also turn a typed
    // folder's name ("Sub") into a file name instead of entering the folder.
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &suffix);
    QString acceptLabel() const { return m_acceptLabel; }
    void setAcceptLabel(const QString &label);
    // The file the last accepted opening chose (a local file URL); empty from each opening on.
    QUrl selectedFile() const { return m_selectedFile; }

    // Opens in folder (a local file URL). A save dialog proposes name, selected, when one is
    // given; nothing else is selected.
    Q_INVOKABLE void open(const QUrl &folder, const QString &proposedName = QString());

signals:
    void fileModeChanged();
    void nameFiltersChanged();
    void defaultSuffixChanged();
    void acceptLabelChanged();
    void selectedFileChanged();

protected:
    bool ended(QDialog *dialog, int result) override;

private:
    void setSelectedFile(const QUrl &file);

    FileMode m_fileMode = OpenFile;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    QString m_acceptLabel;
    QUrl m_selectedFile;
};

// Chooses a folder: the one shown or typed, or a sub-folder the user picked in it.
class DesktopFolderDialog : public DesktopDialog
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl selectedFolder READ selectedFolder NOTIFY selectedFolderChanged)
public:
    using DesktopDialog::DesktopDialog;

    // The folder the last accepted opening chose (a local file URL); empty from each opening on.
    QUrl selectedFolder() const { return m_selectedFolder; }

    Q_INVOKABLE void open(const QUrl &folder);

signals:
    void selectedFolderChanged();

protected:
    bool ended(QDialog *dialog, int result) override;

private:
    void setSelectedFolder(const QUrl &folder);

    QUrl m_selectedFolder;
};

// A question answered Yes (accepted) or No (rejected). No is the default key and has the
// keyboard at every opening, so Space, Return or Enter at a fresh question never say Yes.
class DesktopQuestion : public DesktopDialog
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using DesktopDialog::DesktopDialog;

    QString text() const { return m_text; }
    void setText(const QString &text);

    Q_INVOKABLE void open();

signals:
    void textChanged();

protected:
    bool ended(QDialog *dialog, int result) override;

private:
    QString m_text;
};
