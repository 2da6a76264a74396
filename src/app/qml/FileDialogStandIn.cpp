#include "FileDialogStandIn.h"

#include "QtDialogParts.h"
#include "link/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSaveFileMode = 2; // FileDialog.SaveFile

// Stands for a typed name that is no file: an empty choice keeps Qt's accept key disabled,
// and this one enables it without naming anything. The save refuses it with its own text.
QUrl noFileChoice()
{
    return QUrl(QStringLiteral("about:blank"));
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A typed name the dialog enters instead of saving: an existing folder's.
bool namesAFolder(const QString &path)
{
    return namesAFile(path) && QFileInfo(path).isDir();
}

// Keys that move the current row of a list; with Ctrl, Alt or Meta they are the dialog's
// shortcuts (Ctrl+L opens the path field).
bool isListKey(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

QString FileDialogStandIn::typedPath(const QString &typed, const QString &folder)
{
    QString path = typed;
    if (typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(typed);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            path = url.toLocalFile();
    }
    if (QDir::isAbsolutePath(path))
        return path;
    return joined(folder, path);
}

bool FileDialogStandIn::isFolderDialog() const
{
    return m_dialog && m_dialog->metaObject()->indexOfProperty("selectedFolder") >= 0;
}

bool FileDialogStandIn::isSaveDialog() const
{
    return m_dialog && !isFolderDialog() && m_dialog->property("fileMode").toInt() == kSaveFileMode;
}

void FileDialogStandIn::open(const QUrl &folder, const QString &fileName)
{
    if (!m_dialog)
        return;
    m_adopted = false;
    m_refused = false;
    m_listPicked = false;
    // The start folder at every opening: Qt's dialog otherwise starts from its previous
    // choice, and a platform dialog takes it as its start. A selected file only where a name
    // is proposed: a platform dialog given a folder as its file starts in its parent.
    m_dialog->setProperty("currentFolder", folder);
    if (isSaveDialog() && !fileName.isEmpty())
        m_dialog->setProperty("selectedFile", QUrl::fromLocalFile(joined(folder.toLocalFile(), fileName)));
    QMetaObject::invokeMethod(m_dialog, "open");

    const QtDialogPartNames &names = qtDialogPartNames();
    const char *implClass = isFolderDialog() ? names.folderDialog : names.fileDialog;
    if (QObject *impl = shownQtDialog(m_dialog, implClass)) {
        adopt(impl);
        m_adopted = true;
        m_refused = !m_missingPart.isEmpty();
        startIn(folder, fileName);
        return;
    }
    if (qtOwnDialogShown(m_dialog)) {
        // Qt's own dialog, but not the one this knows: what it returns may not be what the
        // user chose. An open dialog's choice is a listed file and holds.
        m_refused = isSaveDialog() || isFolderDialog();
        missing(QString::fromLatin1(implClass));
    }
}

void FileDialogStandIn::adopt(QObject *impl)
{
    if (m_impl == impl)
        return;
    if (m_impl)
        disconnect(m_impl, nullptr, this, nullptr);
    m_impl = impl;
    m_missingPart.clear();
    if (isFolderDialog())
        adoptFolderParts();
    else if (isSaveDialog())
        adoptSaveParts();
}

void FileDialogStandIn::adoptSaveParts()
{
    const QtDialogPartNames &names = qtDialogPartNames();
    m_nameField = m_impl->findChild<QQuickItem *>(names.nameField);
    if (!m_nameField) {
        missing(names.nameField);
        return;
    }
    const bool connected = connect(m_impl, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(onImplSelectionChanged()))
                           && connect(m_impl, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(onImplFolderChanged()))
                           && connect(m_impl, SIGNAL(opened()), this, SLOT(onImplOpened()))
                           && connect(m_nameField, SIGNAL(textEdited()), this, SLOT(onNameEdited()))
                           && connect(m_nameField, SIGNAL(accepted()), this, SLOT(onNameReturned()));
    if (!connected)
        missing(QStringLiteral("the signals of %1 and its name field").arg(QString::fromLatin1(names.fileDialog)));
}

void FileDialogStandIn::adoptFolderParts()
{
    const QtDialogPartNames &names = qtDialogPartNames();
    m_folderList = m_impl->findChild<QQuickItem *>(names.folderList);
    if (!m_folderList) {
        missing(names.folderList);
        return;
    }
    const bool connected =
        connect(m_impl, SIGNAL(selectedFolderChanged(QUrl)), this, SLOT(onImplSelectedFolderChanged()))
        && connect(m_impl, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(onImplFolderChanged()));
    if (!connected) {
        missing(QStringLiteral("the signals of %1").arg(QString::fromLatin1(names.folderDialog)));
        return;
    }
    // Not needed for a right choice: without it a typed path leaves Open grey until Escape.
    const QList<QQuickItem *> items = m_impl->findChildren<QQuickItem *>();
    const auto field =
        std::find_if(items.begin(), items.end(), [&](QQuickItem *item) { return item->inherits(names.pathField); });
    m_pathField = field == items.end() ? nullptr : *field;
    if (!m_pathField || !connect(m_pathField, SIGNAL(accepted()), this, SLOT(onPathReturned())))
        logMissingDialogPart(
            QStringLiteral("Qt's own dialog \"%1\": its path field %2 not found; Open stays grey after "
                           "a typed path until Escape.")
                .arg(m_dialog->property("title").toString(), QString::fromLatin1(names.pathField)));
    // A pick is a press on the list or a key that moves in it: Qt's dialog changes its
    // choice by itself each time it enters a folder.
    if (QWindow *window = m_folderList->window(); window && window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
}

void FileDialogStandIn::missing(const QString &part)
{
    if (m_missingPart.isEmpty())
        m_missingPart = part;
    const QString title = m_dialog ? m_dialog->property("title").toString() : QString();
    QString refusal = QStringLiteral("its start folder may be another");
    if (isSaveDialog())
        refusal = QStringLiteral("its saves are refused rather than written under another name");
    else if (isFolderDialog())
        refusal = QStringLiteral("its folder choice is refused rather than guessed");
    logMissingDialogPart(QStringLiteral("Qt's own dialog \"%1\": %2 not found; %3.").arg(title, part, refusal));
}

void FileDialogStandIn::startIn(const QUrl &folder, const QString &fileName)
{
    setImplProperty("currentFolder", folder);
    m_lastShownFolder = shownFolder();
    if (m_refused)
        return;
    if (isSaveDialog() && m_nameField) {
        writeName(fileName);
        applyTypedName();
        focusName();
    }
    if (isFolderDialog())
        keepShownFolder();
}

QString FileDialogStandIn::shownFolder() const
{
    return m_impl ? m_impl->property("currentFolder").toUrl().toLocalFile() : QString();
}

QString FileDialogStandIn::typedText() const
{
    return m_nameField ? m_nameField->property("text").toString() : QString();
}

// Written through QML, which ends the field's binding to Qt's mangled file name: from here
// on the field holds what the user typed.
void FileDialogStandIn::writeName(const QString &name)
{
    m_typed = name;
    if (m_nameField)
        QQmlProperty(m_nameField, QStringLiteral("text")).write(name);
}

// The keyboard goes to the name, selected so that typing replaces a proposed one. Again once
// the dialog has opened: Qt's dialog gives its list the focus when it opens.
void FileDialogStandIn::focusName()
{
    if (!m_nameField || !m_nameField->isVisible())
        return;
    m_nameField->forceActiveFocus(Qt::PopupFocusReason);
    QMetaObject::invokeMethod(m_nameField, "selectAll");
}

void FileDialogStandIn::onImplOpened()
{
    if (m_adopted && !m_refused)
        focusName();
}

void FileDialogStandIn::setImplProperty(const char *name, const QVariant &value)
{
    if (!m_impl)
        return;
    m_applying = true;
    m_impl->setProperty(name, value);
    m_applying = false;
}

// Qt's dialog keeps its choice as the URL we give it, so its accept key follows the typed
// text as it is typed. An existing folder's name is handed over as that folder: Qt's dialog
// enters a folder chosen in a save dialog instead of accepting it.
void FileDialogStandIn::applyTypedName()
{
    const QString typed = typedText();
    QUrl choice;
    if (!typed.isEmpty()) {
        const QString path = typedPath(typed, shownFolder());
        choice = namesAFile(path) ? QUrl::fromLocalFile(path) : noFileChoice();
    }
    setImplProperty("selectedFile", choice);
}

// The folder a typed name names is entered with an empty name, the keyboard still on it, as
// the desktop's dialogs do.
void FileDialogStandIn::enterFolder(const QString &path)
{
    setImplProperty("currentFolder", QUrl::fromLocalFile(QDir::cleanPath(path)));
    m_lastShownFolder = shownFolder();
    writeName(QString());
    applyTypedName();
    focusName();
}

void FileDialogStandIn::onNameEdited()
{
    m_typed = typedText();
    applyTypedName();
}

// Return saves, as in every save dialog, or enters the folder the name names. Queued: Qt's
// dialog handles the same key first and rewrites its choice from the text.
void FileDialogStandIn::onNameReturned()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_impl || !m_impl->property("visible").toBool() || typedText().isEmpty())
            return;
        const QString path = typedPath(typedText(), shownFolder());
        if (namesAFolder(path)) {
            enterFolder(path);
            return;
        }
        applyTypedName();
        QMetaObject::invokeMethod(m_impl, "accept");
    });
}

// A file picked from the list names itself in the field; any other change of Qt's choice
// (its own join of the text) gives way to the typed text.
void FileDialogStandIn::onImplSelectionChanged()
{
    if (m_applying || !m_nameField)
        return;
    const QUrl picked = m_impl->property("selectedFile").toUrl();
    if (picked.isLocalFile()) {
        const QFileInfo file(picked.toLocalFile());
        if (file.isFile() && QDir(file.absolutePath()) == QDir(shownFolder())) {
            writeName(file.fileName());
            return;
        }
    }
    applyTypedName();
}

// A typed relative name follows the folder the user moves to; when the folder entered is the
// one the name named (Save on a folder's name), the name is used up and the keyboard goes
// back to it. A folder dialog's choice is the folder shown again.
void FileDialogStandIn::onImplFolderChanged()
{
    if (m_applying)
        return;
    if (isFolderDialog()) {
        m_listPicked = false;
        QTimer::singleShot(0, this, [this] { keepShownFolder(); });
        return;
    }
    const QString typed = typedText();
    const QString named = typed.isEmpty() ? QString() : typedPath(typed, m_lastShownFolder);
    m_lastShownFolder = shownFolder();
    if (!named.isEmpty() && namesAFolder(named) && QDir(named) == QDir(m_lastShownFolder)) {
        writeName(QString());
        focusName();
    }
    applyTypedName();
}

// Qt's folder dialog preselects a listed sub-folder whenever it enters a folder; unless the
// user picked it, the choice is the folder shown (which also lets a folder without
// sub-folders be taken).
void FileDialogStandIn::onImplSelectedFolderChanged()
{
    if (m_applying || m_listPicked)
        return;
    QTimer::singleShot(0, this, [this] { keepShownFolder(); });
}

void FileDialogStandIn::keepShownFolder()
{
    if (!m_impl || !m_impl->property("visible").toBool() || m_listPicked)
        return;
    m_applying = true;
    if (m_folderList)
        m_folderList->setProperty("currentIndex", -1);
    m_impl->setProperty("selectedFolder", m_impl->property("currentFolder"));
    m_applying = false;
}

// Qt's path field stays open after Return into a folder that holds sub-folders, and keeps
// Open grey while it is open; leaving it for the list closes it, as Qt does itself for a
// folder without sub-folders.
void FileDialogStandIn::onPathReturned()
{
    QTimer::singleShot(0, this, [this] {
        // Not whether the field shows: Qt hides it on Return and may show it again after.
        if (!m_pathField || !m_folderList || !m_impl || !m_impl->property("visible").toBool())
            return;
        const QString typed = m_pathField->property("text").toString();
        if (QFileInfo(typed).isDir() && QDir(typed) == QDir(shownFolder()))
            m_folderList->forceActiveFocus(Qt::OtherFocusReason);
    });
}

bool FileDialogStandIn::touchesFolderList(QEvent *event) const
{
    if (!m_folderList || !m_folderList->isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        return m_folderList->contains(m_folderList->mapFromScene(press->scenePosition()));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *window = qobject_cast<QQuickWindow *>(m_watchedWindow.data());
        QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
        return focus && (focus == m_folderList || m_folderList->isAncestorOf(focus))
               && isListKey(static_cast<QKeyEvent *>(event));
    }
    return false;
}

// Sees every event of the window the dialog lies in, every frame's among them: only presses
// and key presses go on to the look-ups.
bool FileDialogStandIn::eventFilter(QObject *watched, QEvent *event)
{
    const bool pressOrKey = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
    if (pressOrKey && m_adopted && m_impl && m_impl->property("visible").toBool() && touchesFolderList(event))
        m_listPicked = true;
    return QObject::eventFilter(watched, event);
}

QUrl FileDialogStandIn::chosenFile() const
{
    if (!m_dialog || m_refused)
        return QUrl();
    if (m_adopted && isSaveDialog()) {
        // The name field must still hold what the user typed: a dialog that rewrites it
        // itself would have the studio save under a name nobody typed.
        if (typedText() != m_typed) {
            logMissingDialogPart(QStringLiteral("Qt's own dialog \"%1\" changed the typed name; the save is refused.")
                                     .arg(m_dialog->property("title").toString()));
            return QUrl();
        }
        return QUrl::fromLocalFile(typedPath(typedText(), shownFolder()));
    }
    return m_dialog->property("selectedFile").toUrl();
}

QUrl FileDialogStandIn::chosenFolder() const
{
    if (!m_dialog || m_refused)
        return QUrl();
    if (m_adopted && !m_listPicked)
        return m_impl ? m_impl->property("currentFolder").toUrl() : QUrl();
    return m_dialog->property("selectedFolder").toUrl();
}
