import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "SectionEqMath.js" as EqMath
import "SectionEqAudition.js" as Audition

// The parametric-EQ card of one section: a plot of the section's response with draggable
// band nodes and crossover guides over the native curve item. It edits its band model
// only through the model's invokables, so every change leaves as an ordinary state edit.
StudioPanel {
    id: root

    required property var bandModel
    // The hosts set it; the card reads nothing from it.
    property var engine: null
    property string sectionLabel: "Mic A"
    property bool showMicSelector: false
    property int micChannel: 0
    property bool eqLinked: false
    property int selectedIndex: 0
    property string selectedTarget: "band"
    property real selectedFreq: 80
    property real selectedGain: 0
    property real selectedQ: 1
    readonly property var bands: bandModel
    property var compareA: null
    property var compareB: null
    property string compareSide: "A"
    property var bypassSnapshot: null
    property bool eqBypassActive: false
    property bool compareApplying: false
    property int modelDataSerial: 0
    property int lastUserBandSerial: 0
    property bool startupCrossoverPrimed: false

    signal micChannelRequested(int channel)
    signal eqLinkRequested(bool linked)
    signal crossoverTypeRequested(string which, string value)

    readonly property bool hpfBypassed: EqMath.isBypassLabel(bands ? bands.hpType : undefined)
    readonly property bool lpfBypassed: EqMath.isBypassLabel(bands ? bands.lpType : undefined)
    readonly property real virtualScaleX: graph.width > 0 ? graph.width / EqMath.referenceWidth : 1
    readonly property real virtualScaleY: graph.height > 0 ? graph.height / EqMath.referenceHeight : 1
    readonly property real nodeScale: Math.min(virtualScaleX, virtualScaleY)
    readonly property real leftPad: 56 * virtualScaleX
    readonly property real rightPad: 22 * virtualScaleX
    readonly property real topPad: 24 * virtualScaleY
    readonly property real bottomPad: 38 * virtualScaleY
    readonly property real plotBottom: Math.max(topPad + 120 * virtualScaleY, graph.height - bottomPad)
    readonly property var colors: EqMath.bandColors
    readonly property color curveAccent: showMicSelector ? (micChannel === 0 ? "#55E58A" : "#FF626E") : Theme.accent
    readonly property real inspectorFrequency: selectedTarget === "hpf" ? Number(bands ? bands.hpfHz : NaN)
                                             : selectedTarget === "lpf" ? Number(bands ? bands.lpfHz : NaN)
                                             : selectedFreq

    implicitHeight: 500
    accentTop: false

    QtObject {
        id: d

        readonly property real plotWidth: Math.max(1, graph.width - root.leftPad - root.rightPad)
        readonly property real plotHeight: Math.max(1, root.plotBottom - root.topPad)
        readonly property int count: root.bands ? root.bands.count : 0
        readonly property int plotMargin: 12
        // The curve item takes its model through a typed object property: the compiled
        // binding of this Qt cannot hand a var on to the item's model type.
        readonly property QtObject curveModel: root.bands
        // The model given at creation is no replacement.
        property bool completed: false
    }

    // Mapping and texts.
    function clamp(v, a, b) { return EqMath.clamp(v, a, b) }
    function safeQ(q) { return EqMath.safeQ(q) }
    function normF(f) { return EqMath.normF(f) }
    function freq(n) { return EqMath.freq(n) }
    function xFor(f) { return EqMath.xFor(f, leftPad, d.plotWidth) }
    function freqForX(x) { return EqMath.freqForX(x, leftPad, d.plotWidth) }
    function yFor(g) { return EqMath.yFor(g, topPad, d.plotHeight) }
    function rawGainForY(y) { return EqMath.rawGainForY(y, topPad, d.plotHeight) }
    function gainForY(y) { return EqMath.gainForY(y, topPad, d.plotHeight) }
    function colorFor(i) { return colors[((i % colors.length) + colors.length) % colors.length] }
    function dbLin(db) { return EqMath.dbLin(db) }
    function fmtF(f) { return EqMath.fmtF(f) }
    function typeShort(t) { return EqMath.typeShort(t) }

    // Response at 48 kHz: decides only where the inspector card stands.
    function peak(f, q, g) { return EqMath.peak(f, q, g) }
    function shelf(f, q, g, hi) { return EqMath.shelf(f, q, g, hi) }
    function mag(c, f) { return EqMath.mag(c, f) }
    function bandDb(b, f) { return EqMath.bandDb(b, f) }
    function bessel(order, r) { return EqMath.bessel(order, r) }
    function crossOne(kind, label, cut, f) { return EqMath.crossOne(kind, label, cut, f) }
    function crossDb(f) {
        if (!bands)
            return 0
        return EqMath.crossDb({ hpfHz: bands.hpfHz, lpfHz: bands.lpfHz, hpType: bands.hpType, lpType: bands.lpType }, f)
    }
    function totalDb(f) {
        const rows = []
        for (let i = 0; i < d.count; ++i)
            rows.push(bands.get(i))
        return EqMath.clamp(crossDb(f) + rows.reduce((sum, b) => sum + EqMath.bandDb(b, f), 0), -48, 48)
    }
    function inspectorShouldTop(f) { return totalDb(f) < -1.5 }

    // Selection and single edits.
    function repaint() { curve.requestPaint() }

    // A press on the plot, a node, a guide, a pill or a switch makes the card the keyboard's
    // target, so a key clicked earlier (EQ RESET) no longer acts on a later Space or Return.
    function takeKeyboard() { forceActiveFocus(Qt.MouseFocusReason) }

    function selectBand(i) {
        if (!bands || d.count <= 0)
            return
        selectedTarget = "band"
        selectedIndex = clamp(i, 0, d.count - 1)
        const b = bands.get(selectedIndex)
        selectedFreq = Number(b.freq)
        selectedGain = Number(b.gain)
        selectedQ = Number(b.q)
        repaint()
    }

    function selectCrossover(which) {
        selectedTarget = which === "lpf" ? "lpf" : "hpf"
        repaint()
    }

    function updateSelected() {
        if (!bands)
            return
        if (EqMath.isFiniteNumber(selectedFreq) && EqMath.isFiniteNumber(selectedGain) && EqMath.isFiniteNumber(selectedQ))
            bands.setBand(selectedIndex, selectedFreq, selectedGain, selectedQ)
        repaint()
    }

    function setSelectedFrequency(v) {
        if (!EqMath.isFiniteNumber(v))
            return
        selectedFreq = clamp(v, 20, 20000)
        updateSelected()
    }

    function setSelectedGain(v) {
        if (!EqMath.isFiniteNumber(v))
            return
        selectedGain = clamp(v, -24, 24)
        updateSelected()
    }

    function setSelectedQValue(v) {
        if (!EqMath.isFiniteNumber(v))
            return
        selectedQ = clamp(v, 0.1, 30)
        updateSelected()
    }

    function resetSelected() {
        if (!bands)
            return
        bands.resetBand(selectedIndex)
        selectBand(selectedIndex)
    }

    // Crossover edges.
    function crossoverDisplayType(which) {
        if (!bands)
            return ""
        return EqMath.text(which === "hpf" ? bands.hpType : bands.lpType).trim()
    }

    function setCrossoverType(which, value) {
        const label = EqMath.text(value).trim()
        const high = which === "hpf"
        const setter = bands ? (high ? bands.setHpType : bands.setLpType) : undefined
        if (typeof setter === "function") {
            if (high)
                bands.setHpType(label)
            else
                bands.setLpType(label)
        } else {
            crossoverTypeRequested(high ? "hpf" : "lpf", label)
        }
        repaint()
    }

    function resetCrossover(which) {
        if (bands) {
            if (which === "hpf")
                bands.setHpfHz(20)
            else
                bands.setLpfHz(20000)
        }
        repaint()
    }

    // Once per card: both edges start bypassed; the host sets the configured types a turn later.
    function ensureStartupCrossoverDefaults() {
        if (startupCrossoverPrimed || !bands)
            return
        startupCrossoverPrimed = true
        // A model without the setters has no types to prime.
        if (!hpfBypassed && typeof bands.setHpType === "function")
            bands.setHpType("Bypass")
        if (!lpfBypassed && typeof bands.setLpType === "function")
            bands.setLpType("Bypass")
    }

    // Every band change of the model, a readback's and a reset's included, reloads the copies.
    function refreshSelection() {
        if (selectedTarget === "band")
            selectBand(Math.min(selectedIndex, d.count - 1))
        else
            repaint()
    }

    // A/B compare, EQ bypass and EQ reset.
    function captureEqState() { return Audition.captureEqState(root) }
    function cloneState(state) { return Audition.cloneState(state) }
    function primeCompareFromCurrent() { Audition.primeCompareFromCurrent(root) }
    function updateActiveCompareSnapshot() { Audition.updateActiveCompareSnapshot(root) }
    function applyEqState(state) { Audition.applyEqState(root, state) }
    function initializeCompareIfNeeded() { Audition.initializeCompareIfNeeded(root) }
    function saveCompareSide() { Audition.saveCompareSide(root) }
    function setEqBypass(enabled) { Audition.setEqBypass(root, enabled) }
    function selectCompareSide(side) { Audition.selectCompareSide(root, side) }
    function resetAllVerified() { Audition.resetAllVerified(root) }

    // A row change without a user edit in the same turn is a readback: one turn later both
    // memories take the device's bands and the switch returns to A. Each change schedules
    // its own step, so a later one cannot replace an earlier one.
    function noteSilentBandUpdate() {
        if (compareApplying || eqBypassActive)
            return
        const serial = ++modelDataSerial
        // A card destroyed before the next turn has nothing left to prime.
        Qt.callLater(() => {
            if (!root || root.compareApplying || root.eqBypassActive)
                return
            if (root.lastUserBandSerial < serial)
                root.primeCompareFromCurrent()
        })
    }

    function noteUserBandEdit() {
        if (compareApplying || eqBypassActive)
            return
        lastUserBandSerial = modelDataSerial
        updateActiveCompareSnapshot()
    }

    Component.onCompleted: {
        ensureStartupCrossoverDefaults()
        selectBand(0)
        Qt.callLater(() => {
            if (root)
                root.primeCompareFromCurrent()
        })
        d.completed = true
    }

    onBandModelChanged: {
        if (d.completed)
            Qt.callLater(() => {
                if (root)
                    Audition.restartCompare(root)
            })
    }

    Connections {
        target: root.bands
        ignoreUnknownSignals: true

        function onDataChanged() {
            root.refreshSelection()
            root.noteSilentBandUpdate()
        }
        // A model reset counts as a readback.
        function onModelReset() {
            root.refreshSelection()
            root.noteSilentBandUpdate()
        }
        function onBandChanged() {
            root.noteUserBandEdit()
            root.refreshSelection()
        }
        function onCrossoverChanged() { root.repaint() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SectionEqHeaderBar {
            objectName: "headerBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            eq: root
        }

        Rectangle {
            objectName: "separator"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.borderSoft
            opacity: 0.72
        }

        Item {
            objectName: "plotContainer"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: graph
                objectName: "graph"
                anchors.fill: parent
                anchors.margins: d.plotMargin
                radius: 10
                color: "#040507"
                border.width: 1
                border.color: "#010203"
                clip: true

                // Beneath everything: a press on the bare plot only takes the keyboard.
                MouseArea {
                    objectName: "plotMouse"
                    anchors.fill: parent
                    onPressed: root.takeKeyboard()
                }

                WheelHandler {
                    id: peqWheelHandler
                    objectName: "peqWheelHandler"
                    target: null
                    // A handler that has taken a wheel event cannot hand it on in this Qt, so
                    // it stands aside while an edge is selected and the event goes on unaccepted.
                    enabled: root.selectedTarget === "band"
                    onWheel: (event) => {
                        if (root.selectedTarget !== "band") {
                            event.accepted = false
                            return
                        }
                        const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y
                        if (delta === 0) {
                            event.accepted = false
                            return
                        }
                        const fine = (event.modifiers & Qt.ShiftModifier) !== 0
                        root.setSelectedQValue(EqMath.wheelQ(root.selectedQ, delta > 0 ? 1 : -1, fine))
                        event.accepted = true
                    }
                }

                SectionEqGrid {
                    objectName: "grid"
                    anchors.fill: parent
                    eq: root
                }

                EqCurveItem {
                    id: curve
                    objectName: "curve"
                    anchors.fill: parent
                    bandModel: d.curveModel
                    selectedIndex: root.selectedIndex
                    selectedTarget: root.selectedTarget
                    leftPad: root.leftPad
                    rightPad: root.rightPad
                    topPad: root.topPad
                    plotBottom: root.plotBottom
                    accentColor: root.curveAccent
                    amberColor: Theme.amber
                }

                SectionEqCrossoverGuide {
                    objectName: "hpfGuide"
                    eq: root
                    frame: graph
                    kind: "hpf"
                }

                SectionEqCrossoverGuide {
                    objectName: "lpfGuide"
                    eq: root
                    frame: graph
                    kind: "lpf"
                }

                Repeater {
                    objectName: "bandNodes"
                    model: root.bands
                    delegate: SectionEqBandNode {
                        eq: root
                        frame: graph
                    }
                }

                SectionEqInspectors {
                    objectName: "inspectors"
                    anchors.fill: parent
                    eq: root
                }

                SectionEqBypassOverlay {
                    objectName: "bypassOverlay"
                    anchors.fill: parent
                    z: 90
                    eq: root
                }
            }
        }

        SectionEqBandStrip {
            objectName: "bandStrip"
            eq: root
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredHeight: 55
            Layout.leftMargin: d.plotMargin
            Layout.rightMargin: d.plotMargin
            Layout.bottomMargin: d.plotMargin
        }
    }
}
