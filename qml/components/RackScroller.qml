import QtQuick
import QtQuick.Controls

// The scrolling part of a lower rack: the panels it holds are never squeezed below their
// minimum widths; on a page narrower than that they scroll sideways, and the scroll bar
// then stands below the panels, where it covers none of them.
Flickable {
    id: root

    // The held panels' minimum widths with the gaps between them.
    property real minimumContentWidth: 0
    // The height of the panels (the rack's).
    property real panelHeight: 304
    readonly property bool scrolling: contentWidth > width

    QtObject {
        id: d
        readonly property int barGap: 2
    }

    implicitHeight: panelHeight + (scrolling ? d.barGap + bar.implicitHeight : 0)
    contentWidth: Math.max(width, minimumContentWidth)
    contentHeight: panelHeight
    interactive: false
    clip: scrolling

    ScrollBar.horizontal: ScrollBar {
        id: bar
        objectName: "rackScrollBar"
        policy: root.scrolling ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
