#pragma once

// Drives an open file or folder dialog where Qt's own dialog stands in for a platform one,
// as a user does: the name field, the list of the folder shown, the breadcrumb bar's path
// field and the footer's keys, all found in the window's scene.

#include "WindowHarness.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace window_test {

class FileDialogDriver
{
public:
    explicit FileDialogDriver(WindowHarness &harness)
        : m_harness(harness)
    {
    }

    QQuickItem *nameField() const { return m_harness.itemInScene(QStringLiteral("fileNameTextField")); }
    QString typedName() const
    {
        QQuickItem *field = nameField();
        return field ? field->property("text").toString() : QStringLiteral("<no name field>");
    }

    // Replaces the text of the name field with name, typed key by key.
    void typeName(const QString &name)
    {
        QQuickItem *field = nameField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(m_harness.waitUntil([&] { return field->isVisible(); }));
        m_harness.click(field);
        m_harness.key(Qt::Key_A, Qt::ControlModifier);
        m_harness.key(Qt::Key_Backspace);
        m_harness.typeText(name);
        ASSERT_EQ(field->property("text").toString(), name);
    }

    // A visible key of the dialog open over the window (the root when null) by its text
    // ("Save", "Open", "Cancel"), or null.
    QQuickItem *key(const QString &text, QQuickWindow *window = nullptr) const
    {
        QQuickItem *popups = overlay(window);
        return popups ? findVisible(popups,
                                    [&](QQuickItem *item) {
                                        return item->inherits("QQuickAbstractButton")
                                               && item->property("text").toString() == text;
                                    })
                      : nullptr;
    }

    // The row of the folder shown that lists this file or folder name, once the list has it,
    // in the dialog over the window (the root when null).
    QQuickItem *listEntry(const QString &name, QQuickWindow *window = nullptr) const
    {
        QQuickItem *found = nullptr;
        m_harness.waitUntil([&] {
            QQuickItem *popups = overlay(window);
            found = !popups ? nullptr : findVisible(popups, [&](QQuickItem *item) {
                const QString objectName = item->objectName();
                return (objectName.startsWith(QLatin1String("fileDialogDelegate"))
                        || objectName.startsWith(QLatin1String("folderDialogDelegate")))
                       && item->property("fileName").toString() == name;
            });
            return found != nullptr;
        });
        return found;
    }

    // Types a path into the breadcrumb bar's path field (Ctrl+L) and goes there.
    void goTo(const QString &path)
    {
        m_harness.key(Qt::Key_L, Qt::ControlModifier);
        m_harness.key(Qt::Key_A, Qt::ControlModifier);
        m_harness.typeText(path);
        m_harness.key(Qt::Key_Return);
    }

    static QString shownFolder(QObject *dialog) { return dialog->property("currentFolder").toUrl().toLocalFile(); }

    // Where an item is in its window's scene.
    static QRectF sceneRect(const QQuickItem *item)
    {
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    // The folder Qt's own folder or file dialog shows over the window (the root when null):
    // the popup's, which a test cannot set through the QML dialog once it is open.
    QString shownByQt(const char *implClass, QQuickWindow *window = nullptr) const
    {
        const QList<QObject *> all = (window ? window : m_harness.window())->findChildren<QObject *>();
        for (QObject *candidate : all) {
            if (candidate->inherits(implClass) && candidate->property("visible").toBool())
                return candidate->property("currentFolder").toUrl().toLocalFile();
        }
        return QStringLiteral("<no %1 shown>").arg(QLatin1String(implClass));
    }

private:
    // Where the window's popups, Qt's dialogs among them, are shown.
    QQuickItem *overlay(QQuickWindow *window) const
    {
        QQuickItem *root = (window ? window : m_harness.window())->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findVisible(root, [](QQuickItem *item) { return item->inherits("QQuickOverlay"); });
    }

    template <typename Accept>
    static QQuickItem *findVisible(QQuickItem *item, const Accept &accept)
    {
        if (!item->isVisible())
            return nullptr;
        if (accept(item))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findVisible(child, accept))
                return found;
        }
        return nullptr;
    }

    WindowHarness &m_harness;
};

} // namespace window_test
