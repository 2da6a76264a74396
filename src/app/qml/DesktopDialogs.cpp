#include "DesktopDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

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

// Answers the boxes of Qt's own open over a dialog ("File not found", "Directory not found",
// the Delete question) as Escape does. A message box closed takes its escape answer, No where
// it asks; rejected, it would answer nothing, which Qt's Delete action reads as "not No" and
// deletes the file. Each box runs an event loop of its own, which ends once control returns
// to it.
void answerOwnBoxes(QDialog *dialog)
{
    const QList<QDialog *> boxes = dialog->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    for (QDialog *box : boxes) {
        if (!box->isVisible())
            continue;
        if (qobject_cast<QMessageBox *>(box))
            box->close();
        else
            box->reject();
    }
}

// The user's home folder for "~", or another user's for "~name", as Qt's file dialog reads a
// typed name; empty when there is no such user.
QString homeFolderOf(const QString &user)
{
    if (user.isEmpty())
        return QDir::homePath();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? int(size) : 16384, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_dir);
}

// The path Qt's file dialog acts on in the typed text, as it reads it: a text holding '"' is a
// list of quoted names ("a" "b"), of which Qt acts on the first; anything else is one name.
// The name stands as it is where the folder shown holds an entry of that name, else with a
// leading "~" or "~user" expanded; relative to the folder shown.
QString typedPath(const QString &text, const QDir &shown)
{
    QString name = text;
    if (text.contains(QLatin1Char('"')))
        name = text.split(QLatin1Char('"')).at(1); // the token before it separates names
    if (name.startsWith(QLatin1Char('~')) && !QFileInfo::exists(shown.absolutePath() + QLatin1Char('/') + name)) {
        const qsizetype separator = name.indexOf(QLatin1Char('/'));
        const qsizetype end = separator < 0 ? name.size() : separator;
        const QString home = homeFolderOf(name.mid(1, end - 1));
        if (!home.isEmpty())
            name = home + name.mid(end);
    }
    return shown.absoluteFilePath(name);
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

// The studio's file and folder dialog.
//
// Qt decides while the QFileDialog base is being built whether the desktop's own dialog (GTK,
// KDE, a portal) stands in for it: when the platform theme offers one, unless the application
// asks for Qt's widget dialogs (Qt::AA_DontUseNativeDialogs) or the dialog does
// (QFileDialog::DontUseNativeDialog). The studio asks for neither; the GTK dialog test,
// started through the program's own start-up, fails when either is set.
class FileDialog : public Centred<QFileDialog>
{
public:
    using Centred<QFileDialog>::Centred;

    // Frees the dialog: at once when `now` (its owner goes), else once control is back in the
    // event loop (it is still emitting finished()). Qt's boxes over it are answered first.
    // While an event loop of Qt's own runs over it (a box shown from inside its accept() or
    // its Delete action), the dialog is hidden and freed only once every such loop has
    // returned: the code around each goes on with the dialog when it does.
    void release(bool now)
    {
        m_released = true;
        const QList<QDialog *> boxes = findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
        for (QDialog *box : boxes) {
            ++m_boxes;
            QObject::connect(box, &QObject::destroyed, this, [this] {
                --m_boxes;
                settle();
            });
        }
        answerOwnBoxes(this);
        if (busy()) {
            hide();
            return;
        }
        if (now)
            delete this;
        else
            deleteLater();
    }

protected:
    // Qt enters a folder named by the typed text, but leaves the text in the name field (with
    // its completion list open), so the next name typed would be joined to it: "~" then "a"
    // makes "~a", a folder's own path then "a" a file beside the folder. The desktop's dialogs
    // empty the field and give it the keyboard; so does this one. A folder picked in the list
    // and entered by the accept key keeps the name typed, as Qt's double click does, and the
    // field gets the keyboard (else it would stay on the key, grey once the folder is shown, or
    // go on to Cancel), so Return then saves that name there. A folder entered from the list
    // itself leaves the keyboard in the list (see eventFilter).
    //
    // Qt acts on the rows selected in the list before the typed text. While a path is typed it
    // selects each folder the text passes through and unselects it at the next key; such a
    // folder was seen selected again once the file-system model had inserted a row, before any
    // sort, with no signal that selects it. When typing was the user's last act here, the
    // list's selection is therefore let go first, so Qt reads the typed text; a row picked
    // after typing still wins.
    void accept() override
    {
        const QPointer<QLineEdit> field = nameField();
        const QString named = field && !field->text().isEmpty() ? typedPath(field->text(), directory()) : QString();
        const QString shown = directory().absolutePath();
        if (m_typedLast) {
            const QScopedValueRollback<bool> tidying(m_tidying, true);
            if (QItemSelectionModel *selection = folderSelection())
                selection->clearSelection();
        }
        ++m_accepting;
        Centred<QFileDialog>::accept();
        --m_accepting;
        if (m_released) {
            settle();
            return;
        }
        if (!field || !isVisible())
            return;
        if (!named.isEmpty() && entered(named))
            emptyNameField(field);
        else if (directory().absolutePath() != shown)
            field->setFocus(Qt::OtherFocusReason);
    }

    void showEvent(QShowEvent *event) override
    {
        Centred<QFileDialog>::showEvent(event);
        watchUserActs();
    }

    // Once a box of Qt's own that had the keyboard goes, the keyboard goes back to the dialog,
    // as a window manager gives it back to the window a box was over; with none, nothing would
    // have it and the name typed next would be lost.
    void childEvent(QChildEvent *event) override
    {
        Centred<QFileDialog>::childEvent(event);
        if (event->type() == QEvent::ChildPolished && qobject_cast<QDialog *>(event->child()))
            event->child()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QAbstractItemView *list = m_listParts.contains(watched) ? viewOf(watched) : nullptr;
        if (list && event->type() == QEvent::KeyPress && returnWithNoRowSelected(list, static_cast<QKeyEvent *>(event)))
            return true;
        // A press or a key in the folder list is a pick there, which then decides; also on a
        // row Qt had left selected, where the selection does not change. Keys that select
        // nothing of the user's pick nothing: Tab leaves the list, a modifier alone moves
        // nothing, the Back key shows a folder of the history, whose rows Qt selects again
        // itself, and keys the name editor of a new folder hands on belong to that editor.
        if (list
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
                || (event->type() == QEvent::KeyPress && picksInTheList(list, static_cast<QKeyEvent *>(event)))))
            m_typedLast = false;
        if (event->type() == QEvent::Hide && qobject_cast<QDialog *>(watched)) {
            const QWindow *box = static_cast<QDialog *>(watched)->windowHandle();
            if (box && QGuiApplication::focusWindow() == box) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (isVisible() && !m_released)
                            activateWindow();
                    },
                    Qt::QueuedConnection);
            }
        }
        return Centred<QFileDialog>::eventFilter(watched, event);
    }

private:
    bool busy() const
    {
        return m_accepting > 0 || m_boxes > 0;
    }
    // Frees a released dialog once nothing of Qt's runs over it any more.
    void settle()
    {
        if (m_released && !busy())
            deleteLater();
    }

    // True when the path names the folder shown: the typed text entered it.
    bool entered(const QString &path) const
    {
        const QFileInfo named(path);
        return named.isDir() && named.canonicalFilePath() == QFileInfo(directory().absolutePath()).canonicalFilePath();
    }

    // The name field: the line edit that completes names from the file system, where the
    // dialog shows one (Qt's own dialog does; the desktop's stands in without widgets).
    QLineEdit *nameField() const
    {
        const QList<QLineEdit *> fields = findChildren<QLineEdit *>();
        for (QLineEdit *field : fields) {
            if (field->isVisible() && !field->isReadOnly() && field->completer())
                return field;
        }
        return nullptr;
    }

    // The views listing the folder shown (a list and a detail view, which share a selection).
    // The detail view's header is an item view over the same model too, but a click there
    // sorts and picks nothing.
    QList<QAbstractItemView *> folderViews() const
    {
        QList<QAbstractItemView *> views;
        const QList<QAbstractItemView *> all = findChildren<QAbstractItemView *>();
        for (QAbstractItemView *view : all) {
            if (!qobject_cast<QHeaderView *>(view) && qobject_cast<QFileSystemModel *>(view->model())
                && view->selectionModel())
                views << view;
        }
        return views;
    }
    QItemSelectionModel *folderSelection() const
    {
        const QList<QAbstractItemView *> views = folderViews();
        return views.isEmpty() ? nullptr : views.first()->selectionModel();
    }

    // A folder view, or the viewport of one.
    static QAbstractItemView *viewOf(QObject *part)
    {
        if (auto *view = qobject_cast<QAbstractItemView *>(part))
            return view;
        return qobject_cast<QAbstractItemView *>(part->parent());
    }

    // Keys reach a view that has not the keyboard only when a child hands them on: the
    // editor of a new folder's name.
    static bool handedOn(const QAbstractItemView *view) { return !view->hasFocus(); }

    static bool picksInTheList(const QAbstractItemView *view, const QKeyEvent *key)
    {
        if (handedOn(view))
            return false;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Back:
            return false;
        default:
            return true;
        }
    }

    // Return or Enter in the list acts on the row selected; with none, Qt's list would act on
    // its current row, which a click in its empty area or on a header leaves in place
    // unselected, or on nothing at all once a folder was entered. Here it does what the accept
    // key does instead: the typed name is saved (opened, or the folder shown taken) in the
    // folder shown. So it does while typing was the last act, when the only row left selected
    // is the one the typed text names: a folder so named is entered as by the key, its name
    // emptied from the field. Rows selected outside the folder shown are out of view and count
    // as none (Qt selects a folder dialog's own folder as it empties the field there, which
    // the accept key then takes). True when the key was taken so.
    bool returnWithNoRowSelected(QAbstractItemView *view, const QKeyEvent *key)
    {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || handedOn(view) || !m_selection)
            return false;
        if (m_typedLast) {
            letGoOfUnnamedRows();
            takeAsTheAcceptKey();
            return true;
        }
        // The row picked is the current one: Qt's list then acts on it.
        const QModelIndexList rows = m_selection->selectedRows();
        if (std::any_of(rows.cbegin(), rows.cend(),
                        [&](const QModelIndex &row) { return row.parent() == view->rootIndex(); }))
            return false;
        takeAsTheAcceptKey();
        return true;
    }
    void takeAsTheAcceptKey()
    {
        const QPushButton *acceptKey = this->acceptKey();
        if (!acceptKey || acceptKey->isEnabled())
            accept();
    }

    QPushButton *acceptKey() const
    {
        const auto *keys = findChild<QDialogButtonBox *>();
        if (!keys)
            return nullptr;
        for (QAbstractButton *key : keys->buttons()) {
            if (keys->buttonRole(key) == QDialogButtonBox::AcceptRole)
                return qobject_cast<QPushButton *>(key);
        }
        return nullptr;
    }

    // True while Qt completes the typed text: its own slots run first on a change of the text,
    // and ours, which records the text, last.
    bool completing() const
    {
        return m_field && m_field->text() != m_seenText;
    }

    // Follows what the user did last: typed or pasted in the name field, or picked in the list.
    // A pick is whatever selects a row after the typing: a press, double click or key in the
    // list, Qt's "Create New Folder", any selection Qt signals other than its completion of
    // the typed text and the rows it selects again as it shows a folder of its history (Back,
    // Forward), which the user did not pick there. Rows that change no selection (a header
    // click, a sort, a row Qt brings back unsignalled) pick nothing.
    void watchUserActs()
    {
        if (m_watching)
            return;
        m_watching = true;
        QLineEdit *field = nameField();
        QItemSelectionModel *selection = folderSelection();
        if (!field || !selection)
            return;
        m_field = field;
        m_selection = selection;
        m_seenText = field->text();
        connect(field, &QLineEdit::textEdited, this, [this] { m_typedLast = true; });
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_seenText = text;
            letGoOfUnnamedRows();
        });
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
            if (m_tidying || completing())
                return;
            if (!selected.isEmpty() && !m_showingFolder)
                m_typedLast = false;
            else
                letGoOfUnnamedRows();
        });
        const auto *model = static_cast<const QFileSystemModel *>(folderViews().first()->model());
        // Qt selects the rows of a folder's history in the same step as it shows that folder;
        // the next turn of the event loop is the user's again. Qt works the accept key out
        // again only when the selection or the text changes, so where no row was selected in
        // the folder left (Backspace, Back) the key would still say what the typed name meant
        // there, grey where it now names a file here: it hears of a change that selects nothing.
        // Only with nothing selected, where Qt then writes no selected name into the field.
        connect(model, &QFileSystemModel::rootPathChanged, this, [this] {
            m_showingFolder = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_showingFolder = false;
                    if (m_selection && !m_selection->hasSelection())
                        emit m_selection->selectionChanged(QItemSelection(), QItemSelection());
                },
                Qt::QueuedConnection);
        });
        for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, changed, this, [this] { letGoOfUnnamedRows(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { letGoOfUnnamedRows(); });
        for (QAbstractItemView *view : folderViews()) {
            m_listParts << view << view->viewport();
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
        }
    }

    // While typing is the user's last act, rows other than the one the typed text names are
    // let go as soon as the dialog sees them, so the accept key's label, which Qt works out
    // from the rows selected, says what Return does with the typed text. Of several quoted
    // names only the first is acted on, so only its row stays selected, where Qt selected it.
    // Runs at every batch of rows a listing brings: with nothing selected it does nothing more.
    void letGoOfUnnamedRows()
    {
        if (!m_typedLast || m_tidying || !m_field || !m_selection || !m_selection->hasSelection() || completing())
            return;
        const QString named = QDir::cleanPath(typedPath(m_field->text(), directory()));
        const QScopedValueRollback<bool> tidying(m_tidying, true);
        const QModelIndexList rows = m_selection->selectedRows();
        for (const QModelIndex &row : rows) {
            if (QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString()) != named)
                m_selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }

    void emptyNameField(QLineEdit *field)
    {
        field->clear();
        QCompleter *completer = field->completer();
        if (completer) {
            // The list would open again with the name gone once a folder listing it waited
            // for arrives; without a prefix there is nothing to complete.
            completer->setCompletionPrefix(QString());
            // The list may hold the keyboard; closed here, the keyboard goes back to the dialog.
            if (completer->popup()->isVisible()) {
                completer->popup()->hide();
                activateWindow();
            }
        }
        field->setFocus(Qt::OtherFocusReason);
    }

    int m_accepting = 0;
    bool m_watching = false;
    bool m_typedLast = false;
    bool m_tidying = false;  // the dialog changes the selection itself: no pick
    bool m_showingFolder = false; // Qt shows another folder: rows it selects now are no pick
    QString m_seenText;      // the name field's text once Qt has completed it
    QPointer<QLineEdit> m_field;               // the name field, once shown
    QPointer<QItemSelectionModel> m_selection; // the folder views' shared selection
    QList<QObject *> m_listParts; // the folder views and their viewports
    bool m_released = false;
    int m_boxes = 0; // Qt's boxes over the dialog when it was released, until each is gone
};

// Frees a dialog the studio showed, as FileDialog::release() says.
void release(QDialog *dialog, bool now)
{
    if (auto *files = dynamic_cast<FileDialog *>(dialog)) {
        files->release(now);
        return;
    }
    answerOwnBoxes(dialog);
    if (now)
        delete dialog;
    else
        dialog->deleteLater();
}

} // namespace

DesktopDialog::~DesktopDialog()
{
    if (m_shown) {
        disconnect(m_shown, nullptr, this, nullptr);
        release(m_shown, true);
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
    if (!m_shown)
        return;
    answerOwnBoxes(m_shown);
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

// A click on the blocked window, or the window manager activating it, gives that window the
// keyboard although it takes no key while the dialog is open: the name typed next would be
// lost. The keyboard goes back to the dialog; with a box of Qt's own up over the dialog, Qt
// hands it on to the box. The desktop's own dialog is a window of another toolkit, which
// keeps its keyboard itself.
void DesktopDialog::keepTheKeyboard(QDialog *dialog, QWindow *host)
{
    if (!host)
        return;
    const QPointer<QWindow> blocked = host;
    connect(qApp, &QGuiApplication::focusWindowChanged, dialog, [dialog, blocked](QWindow *focused) {
        if (!focused || focused != blocked || !dialog->windowHandle() || !dialog->windowHandle()->isVisible())
            return;
        // After the activation under way has ended, or it would take the keyboard again.
        QMetaObject::invokeMethod(dialog, [dialog] {
            if (dialog->isVisible())
                dialog->activateWindow();
        }, Qt::QueuedConnection);
    });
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
    keepTheKeyboard(dialog, hostWindow());
    dialog->open();
    emit visibleChanged();
}

void DesktopDialog::finish(QDialog *dialog, int result)
{
    if (dialog != m_shown)
        return;
    const bool accepting = ended(dialog, result);
    m_shown = nullptr;
    release(dialog, false);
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
    setSelectedFile(files->selectedUrls().first());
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
    auto *dialog = new FileDialog();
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
    setSelectedFolder(folders->selectedUrls().first());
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
