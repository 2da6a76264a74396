#include "FileDialogStandIn.h"

#include "link/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>
#include <QWindow>

namespace {

// Qt's own dialogs by their class names: they are not public types.
const char *const kFileDialogImpl = "QQuickFileDialogImpl";
const char *const kFolderDialogImpl = "QQuickFolderDialogImpl";
constexpr int kSaveFileMode = 2; // FileDialog.SaveFile

// Stands for a typed name that is no file: Qt's dialog would enter a folder instead of
// accepting it, and an empty choice keeps its accept key disabled. The save refuses it.
QUrl noFileChoice()
{
    return QUrl(QStringLiteral("about:blank"));
}

} // namespace

void FileDialogStandIn::setDialog(QObject *dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit dialogChanged();
}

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
    return folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
}

bool FileDialogStandIn::isFolderDialog() const
{
    return m_dialog && m_dialog->metaObject()->indexOfProperty("selectedFolder") >= 0;
}

void FileDialogStandIn::open(const QUrl &folder, const QString &fileName)
{
    if (!m_dialog)
        return;
    // Both are set at every opening: Qt's dialog otherwise starts from its previous choice,
    // and a platform dialog takes them as its start.
    m_dialog->setProperty("currentFolder", folder);
    if (isFolderDialog())
        m_dialog->setProperty("selectedFolder", folder);
    else
        m_dialog->setProperty("selectedFile", QUrl::fromLocalFile(folder.toLocalFile() + QLatin1Char('/') + fileName));
    QMetaObject::invokeMethod(m_dialog, "open");
    if (QObject *impl = findStandIn()) {
        adopt(impl);
        startIn(folder, fileName);
    }
}

QObject *FileDialogStandIn::findStandIn() const
{
    auto *window = m_dialog->property("parentWindow").value<QWindow *>();
    if (!window)
        return nullptr;
    const char *type = isFolderDialog() ? kFolderDialogImpl : kFileDialogImpl;
    const QString title = m_dialog->property("title").toString();
    if (m_impl && m_impl->property("visible").toBool())
        return m_impl;
    const QList<QObject *> candidates = window->findChildren<QObject *>();
    for (QObject *candidate : candidates) {
        if (candidate->inherits(type) && candidate->property("title").toString() == title
            && candidate->property("visible").toBool())
            return candidate;
    }
    return nullptr;
}

void FileDialogStandIn::adopt(QObject *impl)
{
    if (m_impl == impl)
        return;
    m_impl = impl;
    if (isFolderDialog()) {
        connect(impl, SIGNAL(selectedFolderChanged(QUrl)), this, SLOT(onImplSelectedFolderChanged()));
        return;
    }
    if (m_dialog->property("fileMode").toInt() != kSaveFileMode)
        return;
    m_nameField = impl->findChild<QQuickItem *>(QStringLiteral("fileNameTextField"));
    if (!m_nameField)
        return;
    connect(impl, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(onImplSelectionChanged()));
    connect(impl, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(onImplFolderChanged()));
    connect(m_nameField, SIGNAL(textEdited()), this, SLOT(onNameEdited()));
    connect(m_nameField, SIGNAL(accepted()), this, SLOT(onNameReturned()));
}

void FileDialogStandIn::startIn(const QUrl &folder, const QString &fileName)
{
    setImplProperty("currentFolder", folder);
    if (m_nameField) {
        // Written through QML, which ends the field's binding to Qt's mangled file name:
        // from here on the field holds what the user typed.
        QQmlProperty(m_nameField, QStringLiteral("text")).write(fileName);
        applyTypedName();
    }
    if (isFolderDialog())
        onImplSelectedFolderChanged();
}

QString FileDialogStandIn::shownFolder() const
{
    return m_impl ? m_impl->property("currentFolder").toUrl().toLocalFile() : QString();
}

QString FileDialogStandIn::typedText() const
{
    return m_nameField ? m_nameField->property("text").toString() : QString();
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
// text as it is typed.
void FileDialogStandIn::applyTypedName()
{
    const QString typed = typedText();
    QUrl choice;
    if (!typed.isEmpty()) {
        const QString path = typedPath(typed, shownFolder());
        choice = namesAFile(path) && !QFileInfo(path).isDir() ? QUrl::fromLocalFile(path) : noFileChoice();
    }
    setImplProperty("selectedFile", choice);
}

void FileDialogStandIn::onNameEdited()
{
    applyTypedName();
}

// Return saves, as in every save dialog. Queued: Qt's dialog handles the same key first
// and rewrites its choice from the text.
void FileDialogStandIn::onNameReturned()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_impl || !m_impl->property("visible").toBool() || typedText().isEmpty())
            return;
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
            QQmlProperty(m_nameField, QStringLiteral("text")).write(file.fileName());
            return;
        }
    }
    applyTypedName();
}

// A typed relative name follows the folder the user moves to.
void FileDialogStandIn::onImplFolderChanged()
{
    if (!m_applying)
        applyTypedName();
}

// Qt's folder dialog offers only a listed sub-folder; the folder it shows is a choice too,
// so a folder without sub-folders can be taken.
void FileDialogStandIn::onImplSelectedFolderChanged()
{
    if (m_applying)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_impl || !m_impl->property("selectedFolder").toUrl().isEmpty())
            return;
        setImplProperty("selectedFolder", m_impl->property("currentFolder"));
    });
}

QUrl FileDialogStandIn::chosenFile() const
{
    if (!m_dialog)
        return QUrl();
    if (m_nameField)
        return QUrl::fromLocalFile(typedPath(typedText(), shownFolder()));
    return m_dialog->property("selectedFile").toUrl();
}

QUrl FileDialogStandIn::chosenFolder() const
{
    return m_dialog ? m_dialog->property("selectedFolder").toUrl() : QUrl();
}
