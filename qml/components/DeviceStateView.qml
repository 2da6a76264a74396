import QtQuick

// The engine's device state map as a page reads it. The engine hands QML a new copy of the
// whole map at every read, so a page's lookups read this one copy instead, taken when the
// map is rebuilt (a readback, or the hydration of an offline preview) and announced by
// readback(). Between two rebuilds the preview patches each section's crossover keys, each
// patch with its own deviceStateChanged; the pages take the crossovers from the band
// models, so a patch is not announced and a preview builds each list once, not once per
// section: the copy is only marked, and taken again at its next read. An engine without a
// rebuild count (a test's stand-in) has every change taken as a rebuild.
Item {
    id: root

    property var engine: null
    // The number of the last rebuild as this view counts them, with the map in the same
    // value: a list built from map() and this number is built once per readback, and
    // differs from the last one even when no value changed.
    readonly property var current: d.current

    signal readback()

    QtObject {
        id: d
        // stale: the engine's map has been patched since it was taken.
        property var current: ({ number: 0, map: undefined, stale: false })
        // The engine's rebuild count when its map was last taken; undefined: none yet.
        property var rebuilds: undefined
        property bool taken: false
    }

    function mapOf(source) {
        return source && source.deviceState ? source.deviceState : undefined
    }

    // The map as the engine now holds it (undefined while it has none). Read in a binding,
    // it makes the binding follow the readbacks. Before the view has taken a map (while the
    // page is built) it reads the engine's own.
    function map() {
        const taken = current
        if (!d.taken)
            return mapOf(engine)
        if (taken.stale) {
            taken.map = mapOf(engine)
            taken.stale = false
        }
        return taken.map
    }

    // Takes the engine's map after a change: a rebuild as a new value and a readback; a
    // patch only marks the value the pages hold.
    function take() {
        const rebuilds = engine ? engine.deviceStateRebuilds : undefined
        if (rebuilds !== undefined && rebuilds === d.rebuilds) {
            d.current.stale = true
            return
        }
        d.rebuilds = rebuilds
        d.taken = true
        d.current = { number: d.current.number + 1, map: mapOf(engine), stale: false }
        readback()
    }

    Component.onCompleted: take()
    onEngineChanged: {
        d.rebuilds = undefined
        if (d.taken)
            take()
    }

    Connections {
        target: root.engine
        ignoreUnknownSignals: true
        function onDeviceStateChanged() { root.take() }
    }
}
