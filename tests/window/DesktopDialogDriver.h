#pragma once

// Drives the dialog the studio has open as a user does. The window harness asks for Qt's
// widget dialogs (unless a test asks for the desktop's), so the studio's file dialogs and
// questions are separate windows modal to the studio's, whatever the desktop's theme: keys go to the window that has the keyboard, as typed keys do, and clicks to
// the rows of the folder shown and to the dialog's keys.

#include "WindowHarness.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCollator>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace window_test {

class DesktopDialogDriver
{
public:
    // The modal dialog of this kind the studio shows, once it is on the screen and has the
    // keyboard; null (and a failure) when none comes.
    template <class Dialog>
    Dialog *waitFor() const
    {
        Dialog *shown = nullptr;
        const bool came = WindowHarness::waitUntil([&] {
            shown = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            return shown && shown->isVisible() && shown->windowHandle() && shown->windowHandle()->isExposed()
                   && QGuiApplication::focusWindow() == shown->windowHandle();
        });
        if (!came) {
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " with the keyboard; shown: "
                          << describe(QApplication::activeModalWidget());
            return nullptr;
        }
        return shown;
    }
    QFileDialog *fileDialog() const { return waitFor<QFileDialog>(); }
    QMessageBox *question() const { return waitFor<QMessageBox>(); }

    // True once no dialog is open.
    static bool noneShown()
    {
        return WindowHarness::waitUntil([] { return QApplication::activeModalWidget() == nullptr; });
    }

    // Keys to the window that has the keyboard, as typed: each character one key. A user
    // types into a window they see: a window handing the keyboard back from a list it
    // closed gets it first.
    static void type(const QString &text)
    {
        if (!keyboardSettled())
            return;
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(static_cast<QWindow *>(nullptr), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, static_cast<QWindow *>(nullptr), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    // The whole text in one key event, as a paste or an input method delivers it.
    static void paste(const QString &text)
    {
        if (keyboardSettled())
            QTest::sendKeyEvent(QTest::Click, static_cast<QWindow *>(nullptr), Qt::Key_unknown, text, Qt::NoModifier);
    }
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (keyboardSettled())
            QTest::keyClick(static_cast<QWindow *>(nullptr), key, modifiers);
    }

    // The name field of a file dialog: the line edit that has the keyboard, or null.
    static QLineEdit *nameField(QDialog *dialog)
    {
        return dialog ? qobject_cast<QLineEdit *>(dialog->focusWidget()) : nullptr;
    }

    // The dialog's accept key ("Save", "Open", "Choose") and its cancel key.
    static QAbstractButton *acceptKey(QDialog *dialog) { return keyOf(dialog, QDialogButtonBox::AcceptRole); }
    static QAbstractButton *cancelKey(QDialog *dialog) { return keyOf(dialog, QDialogButtonBox::RejectRole); }
    static QString keyText(const QAbstractButton *key) { return key ? QString(key->text()).remove('&') : QString(); }

    // A click where a user clicks: the middle of a widget, or a point of it.
    static void click(QWidget *target, QPoint at = QPoint(-1, -1))
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? target->rect().center() : at);
    }

    // The list of the folder a file dialog shows (whichever view it shows it in).
    static QAbstractItemView *folderView(QFileDialog *dialog)
    {
        if (!dialog)
            return nullptr;
        const QList<QAbstractItemView *> views = dialog->findChildren<QAbstractItemView *>();
        for (QAbstractItemView *view : views) {
            if (view->isVisible() && !qobject_cast<QHeaderView *>(view)
                && qobject_cast<QFileSystemModel *>(view->model()))
                return view;
        }
        return nullptr;
    }
    // True once the folder list shows every entry of the folder shown, in its order
    // (folders first, each by name as the list sorts them): the list fills in the
    // background, and its rows move as they arrive and once more when it sorts them.
    static bool listed(QFileDialog *dialog)
    {
        QCollator byName;
        byName.setNumericMode(true);
        byName.setCaseSensitivity(Qt::CaseInsensitive);
        return WindowHarness::waitUntil([&] {
            QAbstractItemView *view = folderView(dialog);
            auto *model = view ? qobject_cast<QFileSystemModel *>(view->model()) : nullptr;
            if (!model || QDir(model->filePath(view->rootIndex())) != QDir(dialog->directory()))
                return false;
            const QDir shown(dialog->directory());
            const QStringList nameFilters = model->nameFilterDisables() ? QStringList() : model->nameFilters();
            const QDir::Filters filters = model->filter() | QDir::NoDotAndDotDot;
            QStringList folders = shown.entryList(nameFilters, (filters & ~QDir::Files) | QDir::AllDirs);
            QStringList files = shown.entryList(nameFilters, filters & ~(QDir::Dirs | QDir::AllDirs));
            std::sort(folders.begin(), folders.end(), byName);
            std::sort(files.begin(), files.end(), byName);
            QStringList rows;
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                rows << model->index(row, 0, view->rootIndex()).data().toString();
            return rows == folders + files;
        });
    }
    // Where the row of this name lies in the folder list's viewport once the list is
    // complete; an empty rectangle (and a failure) when it is not listed.
    static QRect row(QFileDialog *dialog, const QString &name)
    {
        QRect found;
        if (listed(dialog)) {
            QAbstractItemView *view = folderView(dialog);
            auto *model = qobject_cast<QFileSystemModel *>(view->model());
            const QModelIndex index = model->index(QDir(dialog->directory()).filePath(name));
            found = index.isValid() ? view->visualRect(index) : QRect();
            if (!view->viewport()->rect().contains(found.center()))
                found = QRect();
        }
        if (found.isEmpty())
            ADD_FAILURE() << "\"" << name.toStdString() << "\" is not listed in " << dialog->directory().path().toStdString();
        return found;
    }
    static void clickRow(QFileDialog *dialog, const QString &name)
    {
        const QRect at = row(dialog, name);
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(folderView(dialog)->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    }
    static void doubleClickRow(QFileDialog *dialog, const QString &name)
    {
        const QRect at = row(dialog, name);
        ASSERT_FALSE(at.isEmpty());
        QWidget *viewport = folderView(dialog)->viewport();
        // A double click is a click and then a second press within the double-click time.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at.center());
    }
    // True when a row of the folder shown is selected (Qt may keep rows of other folders
    // selected, out of view: a folder dialog's own folder, as it empties the name field).
    static bool rowSelected(QFileDialog *dialog)
    {
        QAbstractItemView *view = folderView(dialog);
        const QModelIndexList rows = view ? view->selectionModel()->selectedRows() : QModelIndexList();
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const QModelIndex &row) { return row.parent() == view->rootIndex(); });
    }

    // True once the dialog shows this folder; false when it closes first.
    static bool shows(QFileDialog *dialog, const QString &folder)
    {
        const QPointer<QFileDialog> open = dialog;
        return WindowHarness::waitUntil([&] { return !open || QDir(open->directory()) == QDir(folder); }) && open;
    }

    // How a user answers a question: a click on one of its keys, or a key pressed at it.
    enum class Answer { ClickYes, ClickNo, Space, Return, TabThenSpace };
    static void answer(QMessageBox *box, Answer how)
    {
        ASSERT_TRUE(box);
        switch (how) {
        case Answer::ClickYes:
            click(box->button(QMessageBox::Yes));
            break;
        case Answer::ClickNo:
            click(box->button(QMessageBox::No));
            break;
        case Answer::Space:
            key(Qt::Key_Space);
            break;
        case Answer::Return:
            key(Qt::Key_Return);
            break;
        case Answer::TabThenSpace:
            key(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), box->button(QMessageBox::Yes)) << "Tab moves to Yes";
            key(Qt::Key_Space);
            break;
        }
    }
    static bool replaces(Answer how) { return how == Answer::ClickYes || how == Answer::TabThenSpace; }
    // Where a question's key lies, measured from the question's right edge: its width
    // follows the name in its text.
    static QRect keyPlace(QMessageBox *box, QMessageBox::StandardButton which)
    {
        QAbstractButton *key = box ? box->button(which) : nullptr;
        return key ? QRect(key->mapTo(box, QPoint()) - QPoint(box->width(), 0), key->size()) : QRect();
    }

    // The screen around a window (the studio's, with the dialog over it) into "<name>.png" in
    // the screenshot folder (see saveScreenshot).
    static QString screenshot(const QString &name, const QWindow *around)
    {
        QTest::qWait(50); // the dialog's own paint
        const QRect area = around->frameGeometry();
        return saveScreenshot(around->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                              name);
    }

    static std::string describe(const QWidget *widget)
    {
        if (!widget)
            return "nothing";
        return std::string(widget->metaObject()->className()) + " \"" + widget->windowTitle().toStdString() + "\"";
    }

private:
    // False, and a failure, when no shown window has the keyboard: the keys would go nowhere.
    static bool keyboardSettled()
    {
        if (WindowHarness::waitUntil([] { return QGuiApplication::focusWindow() && QGuiApplication::focusWindow()->isVisible(); }))
            return true;
        ADD_FAILURE() << "no shown window has the keyboard";
        return false;
    }
    static QAbstractButton *keyOf(QDialog *dialog, QDialogButtonBox::ButtonRole role)
    {
        const auto *box = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
        if (!box)
            return nullptr;
        const QList<QAbstractButton *> keys = box->buttons();
        for (QAbstractButton *key : keys) {
            if (box->buttonRole(key) == role)
                return key;
        }
        return nullptr;
    }
};

} // namespace window_test
