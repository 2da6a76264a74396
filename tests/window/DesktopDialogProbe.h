#pragma once

// Watches and drives a dialog the desktop shows for the studio (GTK's file chooser under the
// gtk3 platform theme), which is no Qt window: it is found on the X server among the root's
// top-levels by its title, typed into through the X server's test extension as a user's keys
// arrive, and read in-process through GTK itself (the theme plugin has loaded libgtk-3, which
// runs in the same glib loop as Qt), never through GTK's headers or a link against it.
//
// Xlib is used only in DesktopDialogProbe.cpp: its macros (None, Bool, Status, KeyPress) would
// clash with Qt's and GoogleTest's names.

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace window_test {

class X11Desktop
{
public:
    // An X window id (Xlib's Window).
    using WindowId = unsigned long;

    struct TopLevel
    {
        WindowId id = 0;
        QString title;       // _NET_WM_NAME, else WM_NAME
        QRect geometry;      // on the root, without a frame (there is no window manager)
        WindowId transientFor = 0; // WM_TRANSIENT_FOR, 0 when unset
    };

    // A connection of its own to the X server of $DISPLAY; isOpen() false when there is none.
    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop &) = delete;
    X11Desktop &operator=(const X11Desktop &) = delete;

    bool isOpen() const;
    // The viewable direct children of the root, bottom to top.
    QList<TopLevel> viewableTopLevels() const;
    // The top-level (a direct child of the root) that holds the keyboard; 0 when none.
    WindowId focusedTopLevel() const;

    // Keys through the XTest extension to whatever holds the X keyboard, each character one
    // key with Shift where the keyboard map needs it; printable ASCII only. Returns false
    // when a character has no key.
    bool typeText(const QString &text);
    // One key by its keysym name ("Return", "Escape").
    bool key(const char *keysymName);
    // A left click at a point of the root through the test extension, as a user's click
    // arrives: the pointer moves there first.
    bool click(QPoint at);
    // The major opcode of an extension of the server ("XInputExtension"); -1 when it has none.
    int extensionOpcode(const char *name) const;

private:
    bool tap(unsigned long keysym);
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

// Counts the mouse button presses the X server delivers to this process for one X window, as
// Qt reads them and before it decides what to do with them: a window blocked by a modal one
// takes no click, yet a press on it shows that the click has arrived.
class X11PressWatch : public QAbstractNativeEventFilter
{
public:
    X11PressWatch(const X11Desktop &x, X11Desktop::WindowId window);
    ~X11PressWatch() override;
    X11PressWatch(const X11PressWatch &) = delete;
    X11PressWatch &operator=(const X11PressWatch &) = delete;

    int presses() const { return m_presses; }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11Desktop::WindowId m_window;
    int m_xinput;
    int m_presses = 0;
};

// GTK's own state of its windows, read in-process.
namespace gtk_state {

// True when libgtk-3 is in the process: only the gtk3 platform theme brings it (the studio
// does not link GTK).
bool loaded();
// Titles of GTK's visible top-level windows.
QList<QString> visibleWindowTitles();
// The text of the name field of the visible GTK file chooser with this title; nothing when
// there is none (or it has no name field: an open or folder chooser).
std::optional<QString> chooserName(const QString &title);
// True when the accept key of the visible GTK file chooser with this title takes a click or
// Return: GTK enables it a moment after the name field changes, and Return before then does
// nothing.
bool acceptEnabled(const QString &title);
// How many frames GTK has drawn of the visible window with this title; -1 when none is shown.
long long framesDrawn(const QString &title);

} // namespace gtk_state

} // namespace window_test
