// What each opening of the studio's file, folder and question dialogs hands the dialog it
// shows (read back through the dialog's own public API): a fresh dialog every time, in the
// start folder, with a selected file only where a name is proposed, modal to and centred
// over the window it belongs to; and what an accepted, cancelled or answered dialog reports.

#include "app/qml/DesktopDialogs.h"

#include "../support/QtPrinters.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class DesktopDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What is handed to Qt's widget dialogs is read back from them, whatever dialog the
        // desktop's platform theme would offer.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(folder.isValid() && other.isValid());
        // Inside the screen (the offscreen platform's is 800 x 600): a dialog stays on it.
        host.setGeometry(40, 30, 720, 540);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    template <class Dialog>
    Dialog *shown(const DesktopDialog &owner)
    {
        auto *dialog = qobject_cast<Dialog *>(owner.shownDialog());
        if (dialog && !QTest::qWaitForWindowExposed(dialog))
            ADD_FAILURE() << "the dialog is not shown";
        return dialog;
    }
    // The dialog is gone once its owner has had its result.
    static bool gone(const QPointer<QDialog> &dialog)
    {
        return QTest::qWaitFor([&] { return dialog.isNull(); });
    }
    void expectModalOverTheHost(QDialog *dialog)
    {
        ASSERT_TRUE(dialog->windowHandle());
        EXPECT_EQ(dialog->windowHandle()->transientParent(), &host);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        const QPoint offset = dialog->frameGeometry().center() - host.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 1) << "centred over the window";
    }

    QTemporaryDir folder;
    QTemporaryDir other;
    QWindow host;
};

// Every opening is a new dialog in the start folder; a save dialog holds the proposed name
// and nothing else holds a file.
TEST_F(DesktopDialogTest, EachOpeningHandsItsDialogTheStartFolderAndOnlyAProposedName)
{
    const QUrl start = QUrl::fromLocalFile(folder.path());
    const struct
    {
        const char *name;
        DesktopFileDialog::FileMode mode;
        QString proposed;
        QStringList selected; // what the dialog holds before the user acts
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::FileMode fileMode;
        QString acceptLabel;
    } cases[] = {
        {"open", DesktopFileDialog::OpenFile, QString(), {}, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, ""},
        {"save without a name", DesktopFileDialog::SaveFile, QString(), {folder.path()}, QFileDialog::AcceptSave,
         QFileDialog::AnyFile, "Save"},
        {"save with a name", DesktopFileDialog::SaveFile, "report #1 %zz.json", {folder.filePath("report #1 %zz.json")},
         QFileDialog::AcceptSave, QFileDialog::AnyFile, "Save"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFileDialog owner(&host);
        owner.setTitle(QStringLiteral("A title"));
        owner.setFileMode(c.mode);
        owner.setNameFilters({QStringLiteral("T388 preset (*.t388)")});
        owner.setAcceptLabel(c.acceptLabel);
        owner.open(start, c.proposed);
        EXPECT_TRUE(owner.isVisible());
        auto *dialog = shown<QFileDialog>(owner);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("A title"));
        EXPECT_EQ(dialog->directory().path(), folder.path());
        EXPECT_EQ(dialog->selectedFiles(), c.selected);
        EXPECT_EQ(dialog->acceptMode(), c.acceptMode);
        EXPECT_EQ(dialog->fileMode(), c.fileMode);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"T388 preset (*.t388)"});
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite)) << "the studio asks itself";
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty()) << "a typed folder's name enters the folder";
        if (!c.acceptLabel.isEmpty()) {
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), c.acceptLabel);
        }
        expectModalOverTheHost(dialog);
        owner.reject();
    }
}

TEST_F(DesktopDialogTest, AFolderDialogStartsInItsFolderAndOffersFoldersOnly)
{
    DesktopFolderDialog owner(&host);
    owner.setTitle(QStringLiteral("Select folder containing T388 presets"));
    owner.open(QUrl::fromLocalFile(folder.path()));
    auto *dialog = shown<QFileDialog>(owner);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().path(), folder.path());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->selectedFiles(), QStringList{folder.path()}) << "the folder shown, nothing picked";
    expectModalOverTheHost(dialog);

    // Accepted at once: the folder shown.
    QSignalSpy accepted(&owner, &DesktopDialog::accepted);
    QPointer<QDialog> first = dialog;
    static_cast<QDialog *>(dialog)->accept(); // as the accept key does
    ASSERT_TRUE(gone(first));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(owner.selectedFolder(), QUrl::fromLocalFile(folder.path()));

    // The next opening starts where it is told, with nothing picked, and clears the last choice.
    owner.open(QUrl::fromLocalFile(other.path()));
    EXPECT_EQ(owner.selectedFolder(), QUrl());
    dialog = shown<QFileDialog>(owner);
    ASSERT_TRUE(dialog);
    EXPECT_NE(dialog, first.data());
    EXPECT_EQ(dialog->directory().path(), other.path());
    EXPECT_EQ(dialog->selectedFiles(), QStringList{other.path()});
    owner.reject();
}

// Nothing of an accepted opening is left at the next: not the file chosen, not its folder.
TEST_F(DesktopDialogTest, AnOpeningAfterAnAcceptedOneStartsAfresh)
{
    for (const auto mode : {DesktopFileDialog::SaveFile, DesktopFileDialog::OpenFile}) {
        SCOPED_TRACE(mode);
        const QString chosen = folder.filePath(mode == DesktopFileDialog::SaveFile ? "first #1" : "first #1.t388");
        if (mode == DesktopFileDialog::OpenFile) {
            QFile file(chosen);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        DesktopFileDialog owner(&host);
        owner.setFileMode(mode);
        owner.setDefaultSuffix(QStringLiteral("t388"));
        QSignalSpy accepted(&owner, &DesktopDialog::accepted);
        owner.open(QUrl::fromLocalFile(folder.path()));
        auto *dialog = shown<QFileDialog>(owner);
        ASSERT_TRUE(dialog);
        // Typed into the name field, which has the keyboard, and Return.
        QPointer<QDialog> first = dialog;
        ASSERT_TRUE(dialog->focusWidget());
        QTest::keyClicks(dialog->focusWidget(), QFileInfo(chosen).fileName());
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(gone(first));
        ASSERT_EQ(accepted.count(), 1);
        EXPECT_EQ(owner.selectedFile(), QUrl::fromLocalFile(chosen)) << "the name as typed: the save adds the suffix";
        EXPECT_FALSE(owner.isVisible());

        owner.open(QUrl::fromLocalFile(other.path()));
        EXPECT_EQ(owner.selectedFile(), QUrl()) << "no choice until this opening is accepted";
        dialog = shown<QFileDialog>(owner);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->directory().path(), other.path());
        const QStringList fresh = mode == DesktopFileDialog::SaveFile ? QStringList{other.path()} : QStringList{};
        EXPECT_EQ(dialog->selectedFiles(), fresh) << "nothing selected, nothing named";
        QSignalSpy rejected(&owner, &DesktopDialog::rejected);
        dialog->reject();
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_EQ(owner.selectedFile(), QUrl()) << "a cancel chooses nothing";
        EXPECT_EQ(accepted.count(), 1);
    }
}

// The question's default and escape key is No, and No has the keyboard at every opening,
// also after Yes answered the one before; only Yes accepts.
TEST_F(DesktopDialogTest, TheQuestionStartsOnNoAtEveryOpening)
{
    DesktopQuestion owner(&host);
    owner.setTitle(QStringLiteral("Save T388 preset copy"));
    owner.setText(QStringLiteral("Replace /tmp/<b>x</b>.t388?"));
    QSignalSpy accepted(&owner, &DesktopDialog::accepted);
    QSignalSpy rejected(&owner, &DesktopDialog::rejected);
    const struct
    {
        const char *name;
        QMessageBox::StandardButton answer; // NoButton: closed with Escape
        bool accepts;
    } answers[] = {
        {"yes", QMessageBox::Yes, true},
        {"no", QMessageBox::No, false},
        {"escape", QMessageBox::NoButton, false},
        {"yes again", QMessageBox::Yes, true},
    };
    int accepts = 0;
    int rejects = 0;
    QRect firstYes;
    for (const auto &a : answers) {
        SCOPED_TRACE(a.name);
        owner.open();
        auto *box = shown<QMessageBox>(owner);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Save T388 preset copy"));
        EXPECT_EQ(box->text(), QStringLiteral("Replace /tmp/<b>x</b>.t388?"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->focusWidget(), box->button(QMessageBox::No));
        const QRect yes(box->button(QMessageBox::Yes)->mapTo(box, QPoint()), box->button(QMessageBox::Yes)->size());
        if (firstYes.isNull())
            firstYes = yes;
        EXPECT_EQ(yes, firstYes) << "the keys keep their place";
        expectModalOverTheHost(box);
        QPointer<QDialog> shownBox = box;
        if (a.answer == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(a.answer)->click();
        ASSERT_TRUE(gone(shownBox));
        (a.accepts ? accepts : rejects) += 1;
        EXPECT_EQ(accepted.count(), accepts);
        EXPECT_EQ(rejected.count(), rejects);
    }
}

// One dialog at a time per owner; an owner that goes takes its open dialog with it.
TEST_F(DesktopDialogTest, OneDialogAtATimeAndNoneOutlivesItsOwner)
{
    auto owner = std::make_unique<DesktopFileDialog>(&host);
    QSignalSpy visible(owner.get(), &DesktopDialog::visibleChanged);
    owner->open(QUrl::fromLocalFile(folder.path()));
    QPointer<QDialog> first = owner->shownDialog();
    ASSERT_TRUE(first);
    owner->open(QUrl::fromLocalFile(other.path()));
    EXPECT_EQ(owner->shownDialog(), first.data()) << "a second open() while shown opens nothing";
    EXPECT_EQ(visible.count(), 1);
    owner.reset();
    EXPECT_TRUE(first.isNull());
}

} // namespace
