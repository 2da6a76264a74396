import QtQuick
import QtTest
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 400
    height: 700

    Component {
        id: drawerComponent
        SectionDrawer {
            x: 10
            y: 10
            width: 170
            height: 620
        }
    }

    TestCase {
        id: testCase
        name: "SectionDrawer"
        when: windowShown

        property var drawer: null
        property var spy: null

        function init() {
            drawer = createTemporaryObject(drawerComponent, scene)
            spy = createTemporaryObject(spyComponent, scene, { target: drawer })
            // The column places the entries at the first polish.
            Frames.waitForFrame(drawer)
            mouseMove(scene, 390, 690)
        }

        function entry(i) { return findChild(drawer, "drawerEntry" + i) }
        function part(i, name) { return findChild(entry(i), name) }

        // Equal to 8-bit precision (animated colours end on a 16-bit value).
        function colorIs(actual, expected) {
            const a = Qt.color(actual), e = Qt.color(expected)
            const near = (x, y) => Math.abs(x - y) <= 0.6 / 255
            return near(a.r, e.r) && near(a.g, e.g) && near(a.b, e.b) && near(a.a, e.a)
        }

        function verifyColor(actual, expected, what) {
            verify(colorIs(actual, expected), what + ": " + actual + " is not " + expected)
        }

        function test_entries_data() {
            return [
                { tag: "Music", index: 0, name: "Music", sub: "Source & tone", icon: "music-2" },
                { tag: "Mic", index: 1, name: "Mic", sub: "Dual vocal input", icon: "mic-2" },
                { tag: "Reverb", index: 2, name: "Reverb", sub: "Room tail", icon: "sparkles" },
                { tag: "Echo", index: 3, name: "Echo", sub: "Delay engine", icon: "repeat" },
                { tag: "Main", index: 4, name: "Main", sub: "Front output", icon: "speaker" },
                { tag: "Surround", index: 5, name: "Surround", sub: "Rear field", icon: "waves" },
                { tag: "Center", index: 6, name: "Center", sub: "Vocal focus", icon: "radio-tower" },
                { tag: "Sub", index: 7, name: "Sub", sub: "Bass management", icon: "activity" },
                { tag: "System", index: 8, name: "System", sub: "Global setup", icon: "settings-2" },
            ]
        }

        function test_entries(data) {
            const e = entry(data.index)
            verify(e)
            compare(part(data.index, "entryName").text, data.name)
            compare(part(data.index, "entryDescription").text, data.sub)
            compare(part(data.index, "entryIcon").name, data.icon)
            compare(part(data.index, "entryIcon").strokeWidth, 1.85)
            compare(e.height, 48)
            compare(e.width, 170 - 16)
            // Caption 28 high, then the entries 4 apart, from the 8 px margin.
            compare(e.mapToItem(drawer, 0, 0).y, 8 + 28 + 4 + data.index * (48 + 4))
            compare(e.mapToItem(drawer, 0, 0).x, 8)
            verify(!findChild(drawer, "drawerEntry9"))
        }

        function test_caption() {
            const caption = findChild(drawer, "drawerCaption")
            compare(caption.text, "SECTIONS")
            verifyColor(caption.color, Theme.textDim, "caption")
            compare(caption.font.pixelSize, 10)
            compare(caption.font.weight, Font.Medium)
            compare(caption.font.letterSpacing, 1.25)
            compare(caption.renderType, Text.NativeRendering)
            compare(caption.mapToItem(drawer, 0, 0).x, 8 + 7)
            compare(drawer.accentTop, false)
        }

        // The three looks: active (selected), hovered (pointer over another entry), idle.
        function test_looks_data() {
            return [
                { tag: "active", state: "active", border: "#4724E9F2", stop0: "#1724E9F2", stop58: "#0924E9F2",
                  marker: true, inner: "#1024E9F2", gleam: Theme.accent, gleamOpacity: 0.11,
                  shellFill: "#0C242B2F", shellBorder: "#6824E9F2", shellGleam: Theme.accent, shellGleamOpacity: 0.15,
                  icon: Theme.accent, name: Theme.accent },
                { tag: "hovered", state: "hovered", border: "#27343D", stop0: "#09FFFFFF", stop58: "#04FFFFFF",
                  marker: false, inner: "#0AFFFFFF", gleam: "#FFFFFF", gleamOpacity: 0.05,
                  shellFill: "#07101518", shellBorder: "#35434C", shellGleam: "#FFFFFF", shellGleamOpacity: 0.04,
                  icon: Theme.textSoft, name: Theme.text },
                { tag: "idle", state: "idle", border: "transparent", stop0: "#00101418", stop58: "#00101418",
                  marker: false, inner: "transparent", gleam: "#FFFFFF", gleamOpacity: 0,
                  shellFill: "#07101518", shellBorder: Theme.borderSoft, shellGleam: "#FFFFFF", shellGleamOpacity: 0.04,
                  icon: Theme.textDim, name: Theme.text },
                { tag: "active and hovered", state: "activeHovered", border: "#4724E9F2", stop0: "#1724E9F2",
                  stop58: "#0924E9F2", marker: true, inner: "#1024E9F2", gleam: Theme.accent, gleamOpacity: 0.11,
                  shellFill: "#0C242B2F", shellBorder: "#6824E9F2", shellGleam: Theme.accent, shellGleamOpacity: 0.15,
                  icon: Theme.accent, name: Theme.accent },
            ]
        }

        function test_looks(data) {
            const i = 4
            drawer.selectedSection = (data.state === "active" || data.state === "activeHovered") ? i : 0
            if (data.state === "hovered" || data.state === "activeHovered")
                mouseMove(entry(i), 60, 20)
            const e = entry(i)
            tryVerify(() => colorIs(e.border.color, data.border), 1000, "body border " + e.border.color)
            verifyColor(e.gradient.stops[0].color, data.stop0, "stop 0")
            compare(e.gradient.stops[1].position, 0.58)
            verifyColor(e.gradient.stops[1].color, data.stop58, "stop 0.58")
            verifyColor(e.gradient.stops[2].color, "#00101418", "stop 1")
            compare(e.gradient.orientation, Gradient.Horizontal)
            compare(part(i, "activeMarker").visible, data.marker)
            verifyColor(part(i, "innerEdge").border.color, data.inner, "inner edge")
            verifyColor(part(i, "topGleam").color, data.gleam, "top gleam")
            compare(part(i, "topGleam").opacity, data.gleamOpacity)
            verifyColor(part(i, "iconShell").color, data.shellFill, "shell fill")
            verifyColor(part(i, "iconShell").border.color, data.shellBorder, "shell border")
            verifyColor(part(i, "shellGleam").color, data.shellGleam, "shell gleam")
            compare(part(i, "shellGleam").opacity, data.shellGleamOpacity)
            verifyColor(part(i, "entryIcon").color, data.icon, "icon")
            verifyColor(part(i, "entryName").color, data.name, "name")
            verifyColor(part(i, "entryDescription").color, Theme.textDim, "description")
            compare(spy.count, 0)
        }

        function test_clickEmitsTheIndexWithoutSelecting_data() {
            return [
                { tag: "idle entry", selected: 0, click: 5 },
                { tag: "active entry", selected: 3, click: 3 },
                { tag: "first", selected: 8, click: 0 },
                { tag: "last", selected: 0, click: 8 },
            ]
        }

        function test_clickEmitsTheIndexWithoutSelecting(data) {
            drawer.selectedSection = data.selected
            mouseClick(entry(data.click), 40, 24)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.click)
            // The owner decides: the highlight stays where it was.
            compare(drawer.selectedSection, data.selected)
            verify(entry(data.selected).active)
            compare(entry(data.click).active, data.click === data.selected)
        }

        function test_rightButtonEmitsNothing() {
            mouseClick(entry(2), 40, 24, Qt.RightButton)
            compare(spy.count, 0)
        }

        function test_pressReleasedOutsideEmitsNothing() {
            const e = entry(6)
            const shift = e.transform[0]
            mousePress(e, 40, 24)
            tryCompare(shift, "y", 1)
            mouseMove(scene, 390, 690, -1, Qt.LeftButton)
            mouseRelease(scene, 390, 690)
            compare(spy.count, 0)
            tryCompare(shift, "y", 0)
        }

        function test_selectionFromOutsideMovesTheHighlightSilently() {
            for (let s = 0; s <= 8; ++s) {
                drawer.selectedSection = s
                for (let i = 0; i <= 8; ++i) {
                    compare(entry(i).active, i === s, "section " + s + " entry " + i)
                    compare(part(i, "activeMarker").visible, i === s)
                }
            }
            compare(spy.count, 0)
        }

        function test_outOfRangeLeavesNoEntryActive_data() {
            return [ { tag: "-1", value: -1 }, { tag: "9", value: 9 }, { tag: "100", value: 100 } ]
        }

        function test_outOfRangeLeavesNoEntryActive(data) {
            drawer.selectedSection = data.value
            for (let i = 0; i <= 8; ++i) {
                verify(!entry(i).active, "entry " + i)
                verify(!part(i, "activeMarker").visible, "marker " + i)
            }
        }

        function test_longDescriptionIsElidedAndNameIsNot() {
            drawer.width = 110
            const description = part(7, "entryDescription")
            const name = part(7, "entryName")
            compare(description.elide, Text.ElideRight)
            verify(description.truncated, "the description fits in " + description.width)
            compare(name.elide, Text.ElideNone)
            verify(!name.truncated)
        }

        function test_takesNoFocus() {
            mouseClick(entry(1), 40, 24)
            verify(!drawer.activeFocus)
            for (let i = 0; i <= 8; ++i)
                verify(!entry(i).activeFocus && !entry(i).activeFocusOnTab)
        }
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "sectionSelected" }
    }
}
