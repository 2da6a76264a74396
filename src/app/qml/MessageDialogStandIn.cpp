/*
 * Opens the QML message dialog, then right-aligns the keys of Qt's own dialog if one is shown; a
 * part not found is logged once.
 */
#include "MessageDialogStandIn.h"

#include "QtDialogParts.h"

#include <QVariant>

void MessageDialogStandIn::open()
{
    if (!m_dialog)
        return;
    // Opening comes first: shownQtDialog finds only a visible dialog.
    QMetaObject::invokeMethod(m_dialog, "open");
    const QtDialogPartNames &names = qtDialogPartNames();
    QObject *impl = shownQtDialog(m_dialog, names.messageDialog);
    QObject *keys = impl ? impl->findChild<QObject *>(names.messageKeys) : nullptr;
    // Right-aligned keys take their own width, as at the first opening.
    if (keys && keys->setProperty("alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight))))
        return;
    // A platform dialog logs nothing; the part named is whichever lookup failed.
    if (qtOwnDialogShown(m_dialog)) {
        const QString part = impl ? names.messageKeys : QString::fromLatin1(names.messageDialog);
        logMissingDialogPart(QStringLiteral("Qt's own dialog \"%1\": %2 not found; its keys may move between openings.")
                                 .arg(m_dialog->property("title").toString(), part));
    }
}
