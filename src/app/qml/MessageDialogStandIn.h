#pragma once
// Keeps the keys of Qt's own message dialog, where it stands in for a platform one, in one
// place and size at every opening: Qt 6.4's button box lays them out narrow at the right
// the first time and stretched across from the second on, so a click aimed at one key
// lands on the other. With a platform dialog it only opens the dialog.
#include "QtDialogParts.h"

class MessageDialogStandIn : public QtDialogStandIn
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QtDialogStandIn::QtDialogStandIn;

    Q_INVOKABLE void open();
};
