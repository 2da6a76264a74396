import QtQuick
import VelquartStudio

// Where a list longer than its frame stands: a 1 px mark in the gutter right of the rows,
// as long as the shown part and as far down as it is scrolled. Placed in the list's frame;
// hidden while every row fits, so a list that shows no mark has nothing more.
Rectangle {
    id: root

    required property Flickable view
    // Space kept free above and below the mark's track.
    property real inset: 6

    readonly property real track: parent ? parent.height - 2 * inset : 0

    // Rows of fractional height may add up to a hair more than the view: not a row more.
    visible: view.contentHeight - view.height > 0.5
    x: parent ? parent.width - 3 : 0
    y: inset + Math.min(track - height, Math.round(track * Math.max(0, view.visibleArea.yPosition)))
    width: 1
    height: Math.round(track * Math.min(1, view.visibleArea.heightRatio))
    color: Theme.highlight
}
