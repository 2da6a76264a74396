#include "DesktopDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

namespace {

// Centred over the window the dialog is transient for, and kept on that window's screen.
void centreOverHost(QWidget *dialog)
{
    const QWindow *handle = dialog->windowHandle();
    const QWindow *host = handle ? handle->transientParent() : nullptr;
    if (!host)
        return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(host->frameGeometry().center());
    if (const QScreen *screen = host->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveLeft(qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height())));
    }
    dialog->move(frame.topLeft());
}

// A dialog placed once it knows its size (a message box sizes itself as it is shown) and
// before it reaches the screen.
template <class Dialog>
class Centred : public Dialog
{
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        Dialog::showEvent(event);
        centreOverHost(this);
    }
};

// A save dialog that enters a folder whose name was typed (Return or the accept key) as Qt's
// widget dialog does, but then empties the name field and gives it the keyboard, as the
// desktop's dialogs do: Qt's leaves the name there with its completion list open, so the
// next name typed would be joined to it.
class FileDialog : public Centred<QFileDialog>
{
public:
    using Centred<QFileDialog>::Centred;

protected:
    void accept() override
    {
        QLineEdit *field = nameOfEnteredFolder();
        Centred<QFileDialog>::accept();
        if (!field || !isVisible())
            return;
        field->clear();
        // The list may hold the keyboard; closed here, the keyboard goes back to the dialog.
        QCompleter *completer = field->completer();
        if (completer && completer->popup()->isVisible()) {
            completer->popup()->hide();
            activateWindow();
        }
        field->setFocus(Qt::OtherFocusReason);
    }

private:
    // The field holding the typed name when it names an existing folder to enter.
    QLineEdit *nameOfEnteredFolder() const
    {
        const QStringList chosen = selectedFiles();
        if (acceptMode() != AcceptSave || chosen.size() != 1 || !QFileInfo(chosen.first()).isDir())
            return nullptr;
        const QFileInfo folder(chosen.first());
        const QList<QLineEdit *> fields = findChildren<QLineEdit *>();
        for (QLineEdit *field : fields) {
            const QString typed = field->text();
            if (field->isVisible() && !typed.isEmpty() && QFileInfo(QDir(directory()).filePath(typed)) == folder)
                return field;
        }
        return nullptr;
    }
};

// The first choice of a file dialog: its local file with the suffix applied where one is
// given, or a URL the desktop's dialog chose that is no local file, left for the caller to
// refuse.
QUrl firstChoice(const QFileDialog *dialog, const QString &suffix = QString())
{
    const QUrl url = dialog->selectedUrls().value(0);
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(DesktopFileDialog::withDefaultSuffix(url.toLocalFile(), suffix));
}

} // namespace

DesktopDialog::~DesktopDialog()
{
    if (m_shown) {
        disconnect(m_shown, nullptr, this, nullptr);
        delete m_shown.data();
    }
}

void DesktopDialog::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void DesktopDialog::reject()
{
    if (m_shown)
        m_shown->reject();
}

QWindow *DesktopDialog::hostWindow() const
{
    for (QObject *owner = parent(); owner; owner = owner->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(owner))
            return item->window();
        if (auto *window = qobject_cast<QWindow *>(owner))
            return window;
    }
    return nullptr;
}

void DesktopDialog::show(QDialog *dialog)
{
    dialog->setWindowTitle(m_title);
    // Transient for the studio's window: open() then blocks that window (window modal), the
    // desktop's dialog is given it as its parent, and the dialog is placed over it.
    if (QWindow *host = hostWindow()) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(host);
    }
    m_shown = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) { finish(dialog, result); });
    dialog->open();
    emit visibleChanged();
}

void DesktopDialog::finish(QDialog *dialog, int result)
{
    if (dialog != m_shown)
        return;
    const bool accepting = ended(dialog, result);
    m_shown = nullptr;
    dialog->deleteLater();
    emit visibleChanged();
    if (accepting)
        emit accepted();
    else
        emit rejected();
}

// ---- file dialog

void DesktopFileDialog::setFileMode(FileMode mode)
{
    if (m_fileMode == mode)
        return;
    m_fileMode = mode;
    emit fileModeChanged();
}

void DesktopFileDialog::setNameFilters(const QStringList &filters)
{
    if (m_nameFilters == filters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
}

void DesktopFileDialog::setDefaultSuffix(const QString &suffix)
{
    if (m_defaultSuffix == suffix)
        return;
    m_defaultSuffix = suffix;
    emit defaultSuffixChanged();
}

void DesktopFileDialog::setAcceptLabel(const QString &label)
{
    if (m_acceptLabel == label)
        return;
    m_acceptLabel = label;
    emit acceptLabelChanged();
}

void DesktopFileDialog::setSelectedFile(const QUrl &file)
{
    if (m_selectedFile == file)
        return;
    m_selectedFile = file;
    emit selectedFileChanged();
}

QString DesktopFileDialog::withDefaultSuffix(const QString &path, const QString &suffix)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (suffix.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('.')) || QFileInfo(path).isDir())
        return path;
    return path + QLatin1Char('.') + suffix;
}

void DesktopFileDialog::open(const QUrl &folder, const QString &proposedName)
{
    if (isVisible())
        return;
    setSelectedFile(QUrl());
    const bool save = m_fileMode == SaveFile;
    auto *dialog = new FileDialog();
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The studio asks itself, once, about the file a save really writes.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_nameFilters.isEmpty())
        dialog->setNameFilters(m_nameFilters);
    if (!m_acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, m_acceptLabel);
    dialog->setDirectoryUrl(folder);
    if (save && !proposedName.isEmpty())
        dialog->selectFile(proposedName);
    show(dialog);
}

bool DesktopFileDialog::ended(QDialog *dialog, int result)
{
    const auto *files = static_cast<QFileDialog *>(dialog);
    if (result != QDialog::Accepted || files->selectedUrls().isEmpty())
        return false;
    setSelectedFile(firstChoice(files, m_fileMode == SaveFile ? m_defaultSuffix : QString()));
    return true;
}

// ---- folder dialog

void DesktopFolderDialog::setSelectedFolder(const QUrl &folder)
{
    if (m_selectedFolder == folder)
        return;
    m_selectedFolder = folder;
    emit selectedFolderChanged();
}

void DesktopFolderDialog::open(const QUrl &folder)
{
    if (isVisible())
        return;
    setSelectedFolder(QUrl());
    auto *dialog = new Centred<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setDirectoryUrl(folder);
    show(dialog);
}

bool DesktopFolderDialog::ended(QDialog *dialog, int result)
{
    const auto *folders = static_cast<QFileDialog *>(dialog);
    if (result != QDialog::Accepted || folders->selectedUrls().isEmpty())
        return false;
    setSelectedFolder(firstChoice(folders));
    return true;
}

// ---- question

void DesktopQuestion::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void DesktopQuestion::open()
{
    if (isVisible())
        return;
    auto *box = new Centred<QMessageBox>(QMessageBox::Question, title(), m_text, QMessageBox::Yes | QMessageBox::No);
    // The text names a path the user typed.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    // The style then draws the keyboard's place from the first frame on, not only after Tab.
    box->setAttribute(Qt::WA_KeyboardFocusChange);
    show(box);
}

bool DesktopQuestion::ended(QDialog *dialog, int)
{
    const auto *box = static_cast<QMessageBox *>(dialog);
    return box->clickedButton() && box->clickedButton() == box->button(QMessageBox::Yes);
}
