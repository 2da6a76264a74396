import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Each rack page as its table gives it: every channel and filter row in the list the page hands
// over and in the fader, knob and slider built from it, and the panels' titles and widths.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceEntries"

    function test_pageEntries_data() {
        return Object.keys(pageChannels).map((page) => ({ tag: page, page: page }))
    }

    // Every channel and filter row of each page as its table gives it, in the list the page
    // hands over and in the fader, knob and slider built from it.
    function test_pageEntries(data) {
        const rig = makeRig(pageSections[data.page])
        const faders = panel(rig.ws, data.page, "faderPanel")
        const channels = pageChannels[data.page]
        compare(faders.channels.length, channels.length, "channel count")
        for (let i = 0; i < channels.length; ++i) {
            const want = channels[i]
            const got = faders.channels[i]
            const tag = data.page + " " + want.label
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.badge || ""],
                    [want.label, want.value, want.from, want.to, want.step, want.unit, want.decimals, want.badge || ""],
                    tag)
            if (faders.compactCluster) {
                const knob = findChild(findChild(faders, "knobCell" + i), "knob")
                compare([knob.from, knob.to, knob.step, knob.defaultValue, knob.unit, knob.decimals],
                        [want.from, want.to, want.step, want.value, want.unit, want.decimals], tag + " knob")
            } else {
                const strip = findChild(findChild(faders, "mixerRow"), "channel" + i)
                const fader = findChild(strip, "rackFader")
                compare([fader.from, fader.to, fader.step, fader.defaultValue],
                        [want.from, want.to, want.step, want.value], tag + " fader")
                compare(strip.muteFloor, want.from, tag + " mute floor")
                compare(findChild(strip, "readoutValue").text, want.value.toFixed(want.decimals), tag + " readout")
                compare(findChild(strip, "readoutUnit").visible, want.unit !== "", tag + " unit shown")
                compare(findChild(strip, "readoutUnit").text, want.unit, tag + " unit")
            }
        }
        const filter = panel(rig.ws, data.page, "filterPanel")
        const fields = fieldsOf(data.page)
        compare(filter.fields.length, fields.length, "field count")
        for (let i = 0; i < fields.length; ++i) {
            const want = fields[i]
            const got = filter.fields[i]
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.editable !== false],
                    [want.label, edgeOr(rig, data.page, want), want.from, want.to, want.step, want.unit, want.decimals,
                     want.editable], data.page + " " + want.label)
        }
    }

    function test_panelTitlesAndWidths() {
        const rig = makeRig(4)
        const main = rackPage(rig.ws, "mainRack")
        compare(panel(rig.ws, "mainRack", "faderPanel").title, "Main Bus")
        compare(panel(rig.ws, "mainRack", "dynamicsPanel").title, "Output Compressor")
        compare(panel(rig.ws, "mainRack", "filterPanel").title, "Band Limits / Delay")
        compare(panel(rig.ws, "mainRack", "filterPanel").width, 216)
        compare(findChild(rig.ws, "masterStrip").width, 216)
        compare(findChild(rig.ws, "lowerRack").height, 304)
        compare(panel(rig.ws, "reverbRack", "filterPanel").title, "Tone")
        compare(panel(rig.ws, "micRack", "filterPanel").title, "Band Limits")
        compare(panel(rig.ws, "subRack", "faderPanel").title, "Subwoofer Bus")
    }
}
