/*
 * Gives tests their own Xlib connection for listing the viewable children of the root, finding the
 * focused top-level, and sending keys and clicks through XTest. It also provides a native event
 * filter that counts button presses reaching one window, and in-process reads of GTK state through
 * functions looked up with dlsym in libraries the process has already loaded. X11Desktop keeps its
 * Display in a Connection that closes it on destruction, and its queries run inside ErrorsIgnored.
 * typeText and key both send keys through tap. The gtk_state functions share one function table,
 * filled once, and return their default result whenever that table is incomplete.
 */
#include "DesktopDialogProbe.h"

// Qt before X11's headers, whose macros (Status, Bool) Qt's own would meet.
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <dlfcn.h>

namespace window_test {

// Owns the Display; the unique_ptr in X11Desktop ties the connection's lifetime to that object.
struct X11Desktop::Connection
{
    Display *display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// Asks for at most 1024 32-bit units (4096 bytes), so longer text comes back cut short. The
// property is accepted only when it holds 8-bit data of exactly the requested type; otherwise the
// result is empty. XA_STRING is read as Latin-1 and any other type as UTF-8.
QString textProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data)
            == Success
        && data && format == 8 && actualType == type)
        text = type == XA_STRING ? QString::fromLatin1(reinterpret_cast<const char *>(data), int(count))
                                 : QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    // Freed even when the format or type check rejected the data.
    if (data)
        XFree(data);
    return text;
}

// A window can go between the query of the root's children and a look at it. Xlib's default
// handler ends the process on any error, and GDK keeps its own handler for its error traps, so
// ours holds only during our own calls (all on this thread, GTK's included).
int ignoreErrors(Display *, XErrorEvent *)
{
    // Returning 0 drops the error; the failing call then reports failure through its own return
    // value, as XGetWindowAttributes does in viewableTopLevels.
    return 0;
}

// Scope guard: the constructor installs ignoreErrors and the destructor puts back the handler that
// was there before.
class ErrorsIgnored
{
public:
    explicit ErrorsIgnored(Display *display)
        : m_display(display)
        , m_previous(XSetErrorHandler(ignoreErrors))
    {
    }
    ~ErrorsIgnored()
    {
        XSync(m_display, False); // errors of our requests arrive while ours still holds
        XSetErrorHandler(m_previous);
    }

private:
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *);
};

// The EWMH UTF-8 name wins; WM_NAME is read only when that name is missing or empty.
QString titleOf(Display *display, Window window)
{
    const QString wide = textProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                      XInternAtom(display, "UTF8_STRING", False));
    return wide.isEmpty() ? textProperty(display, window, XA_WM_NAME, XA_STRING) : wide;
}

} // namespace

// XOpenDisplay(nullptr) connects to $DISPLAY. The connection is dropped when the server lacks
// XTest, so isOpen() is false and tap and click send nothing.
X11Desktop::X11Desktop()
    : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_x->display && !XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
    }
}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::isOpen() const
{
    return m_x->display != nullptr;
}

QList<X11Desktop::TopLevel> X11Desktop::viewableTopLevels() const
{
    QList<TopLevel> found;
    Display *display = m_x->display;
    if (!display)
        return found;
    // Declared before XQueryTree so that it covers the whole loop, including the calls in titleOf.
    const ErrorsIgnored guard(display);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // A failed query returns an empty list.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A child that vanished makes XGetWindowAttributes fail and is skipped, just like one that
        // is not viewable.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        TopLevel top;
        top.id = children[i];
        top.title = titleOf(display, children[i]);
        // x and y are relative to the parent, which here is the root.
        top.geometry = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        Window transientFor = 0;
        // transientFor stays 0 when the hint is absent.
        if (XGetTransientForHint(display, children[i], &transientFor))
            top.transientFor = transientFor;
        found.append(top);
    }
    if (children)
        XFree(children);
    return found;
}

X11Desktop::WindowId X11Desktop::focusedTopLevel() const
{
    Display *display = m_x->display;
    if (!display)
        return 0;
    const ErrorsIgnored guard(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus can sit in a subwindow, so the loop climbs parents until it reaches a child of the
    // root. Example: focus on C inside top-level T; querying C gives parent T, so focus becomes T;
    // querying T gives the root as parent, so T is returned.
    const Window rootWindow = DefaultRootWindow(display);
    // PointerRoot (1) and None (0) name no window.
    while (focus > 1 && focus != rootWindow) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        // A window destroyed during the climb makes the query fail, and 0 is returned.
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == rootWindow)
            return focus;
        focus = parent;
    }
    // Reached when the focus is None, PointerRoot or the root itself.
    return 0;
}

// Presses and releases the key for one keysym. Returns false with no connection or when no key
// produces the keysym. Example: on a US map '!' is level 1 of the '1' key, whose level 0 is '1',
// so shifted is true.
bool X11Desktop::tap(unsigned long keysym)
{
    Display *display = m_x->display;
    const KeyCode code = display ? XKeysymToKeycode(display, keysym) : 0;
    if (!code)
        return false;
    // A keysym on the key's second level needs Shift, as a user's hand gives it.
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym
                         && XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
    // Shift goes down before the key and comes up after it.
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    // Waits until the server has processed the fake events before returning.
    XSync(display, False);
    return true;
}

bool X11Desktop::click(QPoint at)
{
    Display *display = m_x->display;
    if (!display)
        return false;
    // Screen -1 means the screen the pointer is on. The pointer moves first, then button 1 is
    // pressed and released there.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

// An opcode of -1 (no XInput on the server) disables the generic-event branch.
X11PressWatch::X11PressWatch(const X11Desktop &x, X11Desktop::WindowId window)
    : m_window(window)
    , m_xinput(x.extensionOpcode("XInputExtension"))
{
    // Counting lasts only while the watch exists; a QCoreApplication must exist when it is built
    // and when it is destroyed.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11PressWatch::~X11PressWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11PressWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Only xcb events are examined, and the filter never consumes an event.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto *bytes = static_cast<const unsigned char *>(message);
    // memcpy reads four bytes in native order without assuming alignment.
    const auto word = [bytes](int offset) {
        quint32 value = 0;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    // Masking clears the sent-event bit, so sent events are counted like real ones.
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
        // Core presses are matched on their event window.
        if (static_cast<const xcb_button_press_event_t *>(message)->event == m_window)
            ++m_presses;
        break;
    case XCB_GE_GENERIC: {
        // Qt takes the pointer through the input extension: its device events carry the
        // event type at byte 8 and the window at byte 24.
        quint16 type = 0;
        std::memcpy(&type, bytes + 8, sizeof type);
        // Byte 1 of a generic event is the extension's opcode, so generic events of other
        // extensions are ignored.
        if (m_xinput >= 0 && bytes[1] == m_xinput && type == XI_ButtonPress && word(24) == m_window)
            ++m_presses;
        break;
    }
    default:
        break;
    }
    return false;
}

// Returns -1 both when there is no connection and when the server lacks the extension.
int X11Desktop::extensionOpcode(const char *name) const
{
    int opcode = -1;
    int firstEvent = 0;
    int firstError = 0;
    if (!m_x->display || !XQueryExtension(m_x->display, name, &opcode, &firstEvent, &firstError))
        return -1;
    return opcode;
}

// Stops at the first character outside 0x20–0x7e or without a key; keys already sent stay sent.
// Example: "a\n" taps 'a', then returns false at '\n'. Empty text returns true.
bool X11Desktop::typeText(const QString &text)
{
    for (const QChar c : text) {
        // Printable ASCII characters are their own keysyms.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || !tap(c.unicode()))
            return false;
    }
    return true;
}

bool X11Desktop::key(const char *keysymName)
{
    // An unknown name gives NoSymbol, and no key is sent.
    const KeySym keysym = XStringToKeysym(keysymName);
    return keysym != NoSymbol && tap(keysym);
}

// ---- GTK, in-process

namespace gtk_state {

namespace {

// The few GTK and GLib calls needed, taken from the libraries already loaded.
struct GList
{
    // Mirrors GLib's list node (data, next, prev) so the list can be walked without GLib's
    // headers.
    void *data;
    GList *next;
    GList *prev;
};

// Function pointers, each null until found.
struct Gtk
{
    GList *(*listToplevels)() = nullptr;
    const char *(*windowTitle)(void *) = nullptr;
    int (*widgetVisible)(void *) = nullptr;
    unsigned long (*chooserType)() = nullptr;
    int (*chooserAction)(void *) = nullptr;
    char *(*chooserCurrentName)(void *) = nullptr;
    void *(*widgetForResponse)(void *, int) = nullptr;
    void *(*frameClock)(void *) = nullptr;
    long long (*frameCounter)(void *) = nullptr;
    int (*widgetSensitive)(void *) = nullptr;
    int (*instanceIsA)(void *, unsigned long) = nullptr;
    void (*listFree)(GList *) = nullptr;
    void (*free)(void *) = nullptr;

    // All thirteen pointers must be found; otherwise gtk() returns null.
    bool complete() const
    {
        return listToplevels && windowTitle && widgetVisible && chooserType && chooserAction && chooserCurrentName
               && widgetForResponse && widgetSensitive && frameClock && frameCounter && instanceIsA && listFree
               && free;
    }
};

// A missing library leaves the pointer null instead of calling dlsym on a null handle.
template <class Function>
void take(void *library, const char *name, Function &into)
{
    into = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

const Gtk *gtk()
{
    // Built once, on the first call. If GTK was not loaded by then, the table stays incomplete and
    // gtk() returns null for the rest of the process.
    static const Gtk calls = [] {
        Gtk g;
        // RTLD_NOLOAD: only what is there already; these handles are kept for the process.
        void *gtkLibrary = dlopen("libgtk-3.so.0", RTLD_NOLOAD | RTLD_LAZY);
        void *gdk = dlopen("libgdk-3.so.0", RTLD_NOLOAD | RTLD_LAZY);
        void *gobject = dlopen("libgobject-2.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
        void *glib = dlopen("libglib-2.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
        take(gtkLibrary, "gtk_window_list_toplevels", g.listToplevels);
        take(gtkLibrary, "gtk_window_get_title", g.windowTitle);
        take(gtkLibrary, "gtk_widget_get_visible", g.widgetVisible);
        take(gtkLibrary, "gtk_file_chooser_get_type", g.chooserType);
        take(gtkLibrary, "gtk_file_chooser_get_action", g.chooserAction);
        take(gtkLibrary, "gtk_file_chooser_get_current_name", g.chooserCurrentName);
        take(gtkLibrary, "gtk_dialog_get_widget_for_response", g.widgetForResponse);
        take(gtkLibrary, "gtk_widget_is_sensitive", g.widgetSensitive);
        take(gtkLibrary, "gtk_widget_get_frame_clock", g.frameClock);
        take(gdk, "gdk_frame_clock_get_frame_counter", g.frameCounter);
        take(gobject, "g_type_check_instance_is_a", g.instanceIsA);
        take(glib, "g_list_free", g.listFree);
        take(glib, "g_free", g.free);
        return g;
    }();
    return calls.complete() ? &calls : nullptr;
}

constexpr int kActionSave = 1;    // GTK_FILE_CHOOSER_ACTION_SAVE
constexpr int kResponseOk = -5;   // GTK_RESPONSE_OK: Qt's accept key

// Calls visit(window, title) for each visible GTK top-level until it returns true.
template <class Visit>
void eachVisibleWindow(const Gtk &g, Visit visit)
{
    // The list is freed after the walk, including when visit ends it early.
    GList *windows = g.listToplevels();
    for (GList *at = windows; at; at = at->next) {
        // Hidden windows never reach visit. A null title is passed on as an empty string.
        if (!g.widgetVisible(at->data))
            continue;
        const char *title = g.windowTitle(at->data);
        if (visit(at->data, QString::fromUtf8(title ? title : "")))
            break;
    }
    g.listFree(windows);
}

} // namespace

// Needs libgtk-3 already loaded and a complete function table.
bool loaded()
{
    void *library = dlopen("libgtk-3.so.0", RTLD_NOLOAD | RTLD_LAZY);
    if (!library)
        return false;
    dlclose(library); // drops only the reference just taken
    return gtk() != nullptr;
}

QList<QString> visibleWindowTitles()
{
    QList<QString> titles;
    if (const Gtk *g = gtk())
        eachVisibleWindow(*g, [&](void *, const QString &title) {
            titles.append(title);
            return false;
        });
    return titles;
}

std::optional<QString> chooserName(const QString &title)
{
    std::optional<QString> name;
    const Gtk *g = gtk();
    if (!g)
        return name;
    // Takes the first visible window with this exact title that is a save-mode file chooser; a
    // same-titled window of any other kind is passed over. The name is copied into a QString
    // before g_free releases it.
    eachVisibleWindow(*g, [&](void *window, const QString &shown) {
        // The type check comes first, so the chooser calls only ever get a chooser.
        if (shown != title || !g->instanceIsA(window, g->chooserType()) || g->chooserAction(window) != kActionSave)
            return false;
        char *text = g->chooserCurrentName(window);
        name = QString::fromUtf8(text ? text : "");
        g->free(text);
        return true;
    });
    return name;
}

bool acceptEnabled(const QString &title)
{
    bool enabled = false;
    const Gtk *g = gtk();
    if (!g)
        return enabled;
    eachVisibleWindow(*g, [&](void *window, const QString &shown) {
        if (shown != title || !g->instanceIsA(window, g->chooserType()))
            return false;
        // A dialog with no button for the OK response yields false.
        void *accept = g->widgetForResponse(window, kResponseOk);
        enabled = accept && g->widgetSensitive(accept);
        return true;
    });
    return enabled;
}

long long framesDrawn(const QString &title)
{
    long long frames = -1;
    const Gtk *g = gtk();
    if (!g)
        return frames;
    // The first visible window with this title decides the result; a window without a frame clock
    // gives -1, as does no match.
    eachVisibleWindow(*g, [&](void *window, const QString &shown) {
        if (shown != title)
            return false;
        void *clock = g->frameClock(window);
        frames = clock ? g->frameCounter(clock) : -1;
        return true;
    });
    return frames;
}

} // namespace gtk_state

} // namespace window_test
