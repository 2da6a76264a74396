// The FREQ field of both inspector cards: 20 to 20000 Hz in steps of 5 Hz, a tenth of that
// with Shift. Rows for a test that sets the card's frequency to `f`, focuses the field and
// clicks `key`; `sent` is the number the card reports.
.pragma library

function stepRows() {
    return [
        { tag: "up", f: 440, key: Qt.Key_Up, sent: 445 },
        { tag: "down", f: 440, key: Qt.Key_Down, sent: 435 },
        { tag: "shift up", f: 440, key: Qt.Key_Up, shift: true, sent: 440.5 },
        { tag: "off the grid lands on it", f: 442, key: Qt.Key_Up, sent: 445 },
        { tag: "held at 20 Hz", f: 20, key: Qt.Key_Down, sent: 20 },
        { tag: "held at 20 kHz", f: 20000, key: Qt.Key_Up, sent: 20000 },
        { tag: "the top reached from off the grid", f: 19998, key: Qt.Key_Up, sent: 20000 },
    ]
}
