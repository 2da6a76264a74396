#include "QtDialogParts.h"

#include <QDebug>
#include <QSet>
#include <QVariant>
#include <QWindow>

namespace {

const QtDialogPartNames kQt64Names;
const QtDialogPartNames *g_override = nullptr;
// What the log has said, once each; another set of names starts it anew.
QSet<QString> g_said;

// The base of every Qt Quick dialog, Qt's own file, folder and message dialogs among them.
const char *const kQuickDialog = "QQuickDialog";

} // namespace

const QtDialogPartNames &qtDialogPartNames()
{
    return g_override ? *g_override : kQt64Names;
}

void setQtDialogPartNamesOverride(const QtDialogPartNames *names)
{
    g_override = names;
    g_said.clear();
}

QObject *shownQtDialog(QObject *dialog, const char *implClass)
{
    if (!dialog)
        return nullptr;
    auto *window = dialog->property("parentWindow").value<QWindow *>();
    if (!window)
        return nullptr;
    const QString title = dialog->property("title").toString();
    const QList<QObject *> candidates = window->findChildren<QObject *>();
    for (QObject *candidate : candidates) {
        if (candidate->inherits(implClass) && candidate->property("title").toString() == title
            && candidate->property("visible").toBool())
            return candidate;
    }
    return nullptr;
}

bool qtOwnDialogShown(QObject *dialog)
{
    return shownQtDialog(dialog, kQuickDialog) != nullptr;
}

void logMissingDialogPart(const QString &what)
{
    if (g_said.contains(what))
        return;
    g_said.insert(what);
    qWarning().noquote() << what;
}

void QtDialogStandIn::setDialog(QObject *dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit dialogChanged();
}
