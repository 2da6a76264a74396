import QtQuick
import VelquartStudio

// The two inspector cards of a section EQ card, laid over its plot frame: the band card
// while a band is selected, the crossover card while an edge is. The visible card stands
// over its frequency, 15 px clear of the frame's sides, at the top of the plot where the
// response dips below -1.5 dB and at the bottom otherwise, and glides when its place
// changes. The layer itself takes no input, so presses between the controls reach the
// nodes and guides beneath.
Item {
    id: layer

    required property var eq

    QtObject {
        id: d

        readonly property real cardWidth: Math.max(0, Math.min(320, layer.width - 30))
        readonly property int cardHeight: 86
        readonly property int sideMargin: 15
        readonly property real edgeGap: 12 * layer.eq.nodeScale
        readonly property real xVelocity: 1800
        readonly property real yVelocity: 1400
        // Bumped on every row change: a band edit at the card's frequency moves the
        // response there, so the card's side is decided again.
        property int revision: 0

        function cardX(f) {
            return layer.eq.clamp(layer.eq.xFor(f) - cardWidth / 2, sideMargin, layer.width - cardWidth - sideMargin)
        }

        function cardY(top) {
            return top ? layer.eq.topPad + edgeGap : layer.eq.plotBottom - cardHeight - edgeGap
        }

        // The bindings pass the row revision in, so they run again on every row change.
        function shouldTop(f, revision) {
            return revision >= 0 && layer.eq.inspectorShouldTop(f)
        }
    }

    Connections {
        target: layer.eq.bands
        ignoreUnknownSignals: true

        function onDataChanged() { ++d.revision }
        function onModelReset() { ++d.revision }
    }

    BandInspector {
        id: bandCard

        readonly property bool stickyTop: d.shouldTop(layer.eq.selectedFreq, d.revision)
        readonly property real edgeGap: d.edgeGap

        objectName: "bandInspector"
        visible: layer.eq.selectedTarget === "band"
        bandModel: layer.eq.bands
        bandIndex: layer.eq.selectedIndex
        frequency: layer.eq.selectedFreq
        gain: layer.eq.selectedGain
        q: layer.eq.selectedQ
        accentColor: layer.eq.colorFor(layer.eq.selectedIndex)
        width: d.cardWidth
        height: d.cardHeight
        x: d.cardX(layer.eq.selectedFreq)
        y: d.cardY(stickyTop)
        Behavior on x { SmoothedAnimation { velocity: d.xVelocity } }
        Behavior on y { SmoothedAnimation { velocity: d.yVelocity } }

        onFrequencyEdited: (value) => layer.eq.setSelectedFrequency(value)
        onGainEdited: (value) => layer.eq.setSelectedGain(value)
        onQEdited: (value) => layer.eq.setSelectedQValue(value)
        onResetRequested: layer.eq.resetSelected()
    }

    CrossoverInspector {
        id: crossoverCard

        readonly property bool stickyTop: d.shouldTop(layer.eq.inspectorFrequency, d.revision)
        readonly property real edgeGap: d.edgeGap

        objectName: "crossoverInspector"
        visible: layer.eq.selectedTarget !== "band"
        mode: layer.eq.selectedTarget
        frequency: layer.eq.inspectorFrequency
        filterType: layer.eq.crossoverDisplayType(layer.eq.selectedTarget)
        accentColor: Theme.amber
        width: d.cardWidth
        height: d.cardHeight
        x: d.cardX(layer.eq.inspectorFrequency)
        y: d.cardY(stickyTop)
        Behavior on x { SmoothedAnimation { velocity: d.xVelocity } }
        Behavior on y { SmoothedAnimation { velocity: d.yVelocity } }

        onFrequencyEdited: (value) => {
            const model = layer.eq.bands
            if (!model)
                return
            if (layer.eq.selectedTarget === "hpf")
                model.setHpfHz(value)
            else
                model.setLpfHz(value)
        }
        onTypeEdited: (value) => layer.eq.setCrossoverType(layer.eq.selectedTarget, value)
        onResetRequested: layer.eq.resetCrossover(layer.eq.selectedTarget)
    }
}
