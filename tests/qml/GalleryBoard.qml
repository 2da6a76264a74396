import QtQuick
import VelquartStudio

// A review sheet for the gallery: a title, column captions and one row of grabbed
// images per case. rows: [{ label: "...", images: [url, ...] }].
Rectangle {
    id: board

    property string title
    property var columns: []
    property var rows: []
    property int cellWidth: 140
    property int cellHeight: 56
    property int labelWidth: 220

    // True once every image of every row has loaded (poll it with tryVerify).
    function allLoaded() {
        if (images.count !== rows.length)
            return false;
        for (let i = 0; i < images.count; ++i) {
            const row = images.itemAt(i);
            if (!row || !row.loaded())
                return false;
        }
        return true;
    }

    width: labelWidth + columns.length * cellWidth + 24
    height: 60 + rows.length * (cellHeight + 4) + 12
    color: Theme.bg

    Text {
        x: 12
        y: 10
        text: board.title
        color: Theme.text
        font.family: Theme.displayFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    Repeater {
        model: board.columns
        Text {
            x: 12 + board.labelWidth + index * board.cellWidth
            y: 38
            width: board.cellWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            color: Theme.textDim
            font.family: Theme.monoFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }

    Repeater {
        id: images
        model: board.rows
        Item {
            function loaded() {
                if (cells.count !== modelData.images.length)
                    return false;
                for (let i = 0; i < cells.count; ++i) {
                    const cell = cells.itemAt(i);
                    if (!cell || cell.status !== Image.Ready)
                        return false;
                }
                return true;
            }
            x: 12
            y: 60 + index * (board.cellHeight + 4)
            width: board.width - 24
            height: board.cellHeight

            Text {
                width: board.labelWidth - 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.label
                wrapMode: Text.Wrap
                color: Theme.textSoft
                font.family: Theme.fontFamily
                font.pixelSize: 10
            }

            Repeater {
                id: cells
                model: modelData.images
                Image {
                    x: board.labelWidth + index * board.cellWidth
                    width: board.cellWidth
                    height: board.cellHeight
                    fillMode: Image.Pad
                    source: modelData
                    smooth: false
                    cache: false
                }
            }
        }
    }
}
