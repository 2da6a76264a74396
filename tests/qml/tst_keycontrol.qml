import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "KeyControl"
    when: windowShown
    visible: true
    width: 400
    height: 200

    // An owner like the pitch-shifter panel: binds `key` to its model and writes the model
    // back in the handler unless told not to. Keys and wheel events that pass the control
    // end up counted here.
    Component {
        id: ownerComponent
        Item {
            id: owner
            property int model: 0
            property bool writeBack: true
            property var edits: []
            property int keysReachingParent: 0
            property int wheelsReachingParent: 0
            property alias control: control
            property alias probe: probe
            width: 320
            height: 62
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Control && event.key !== Qt.Key_Shift)
                    owner.keysReachingParent++
                event.accepted = true
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: (wheel) => { owner.wheelsReachingParent++ }
            }
            Item {
                id: probe
                width: 1
                height: 1
                activeFocusOnTab: true
            }
            KeyControl {
                id: control
                width: owner.width
                height: 62
                key: owner.model
                onKeyEdited: (newKey) => {
                    owner.edits.push(newKey)
                    if (owner.writeBack)
                        owner.model = newKey
                }
            }
        }
    }

    function makeOwner(model, width) {
        const owner = createTemporaryObject(ownerComponent, testCase, { model: model, width: width || 320 })
        verify(owner)
        // Park the pointer on the owner, away from the control, so no earlier position hovers it.
        TestEvents.move(owner, 1, owner.height - 1)
        Frames.waitForFrame(owner)
        return owner
    }

    function child(owner, name) {
        const item = findChild(owner.control, name)
        verify(item, name)
        return item
    }

    function markTexts(owner) {
        const texts = []
        for (let i = 0; i < 5; ++i)
            texts.push(child(owner, "mark" + i).text)
        return texts
    }

    function restingRowX(owner) {
        return Math.round((child(owner, "tapeWindow").width - 190) / 2)
    }

    function test_formatStep_data() {
        return [
            { tag: "zero", step: 0, text: "0" },
            { tag: "flat", step: -3, text: "\u266D3" },
            { tag: "sharp", step: 7, text: "\u266F7" },
            { tag: "flat seven", step: -7, text: "\u266D7" },
            { tag: "outside", step: 9, text: "\u266F9" },
        ]
    }

    function test_formatStep(data) {
        const owner = makeOwner(0)
        compare(owner.control.formatStep(data.step), data.text)
    }

    // Every text item under the item, depth first.
    function textItems(item, out) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i]
            if (c.hasOwnProperty("textFormat") && c.hasOwnProperty("font"))
                out.push(c)
            textItems(c, out)
        }
        return out
    }

    // ♭ and ♯ are not in the interface font: they are drawn as shapes in the digits' size and
    // weight, and no text item asks a fallback font for them.
    function test_signsAreShapes_data() {
        return [
            { tag: "flats", key: -3, readout: "flatSign", marks: ["flatSign", "flatSign", "flatSign", "flatSign", "flatSign"] },
            { tag: "sharps", key: 3, readout: "sharpSign", marks: ["sharpSign", "sharpSign", "sharpSign", "sharpSign", "sharpSign"] },
            { tag: "original", key: 0, readout: "", marks: ["flatSign", "flatSign", "", "sharpSign", "sharpSign"] },
            { tag: "bottom", key: -7, readout: "flatSign", marks: ["", "", "flatSign", "flatSign", "flatSign"] },
        ]
    }

    function test_signsAreShapes(data) {
        const owner = makeOwner(data.key)
        for (const text of textItems(owner.control, [])) {
            verify(!/[\u266D\u266F]/.test(text.text), "no text item shows a sign: " + text.text)
            compare(text.font.family, Theme.fontFamily)
        }
        const holders = [child(owner, "keyReadout")]
        const expected = [data.readout]
        for (let i = 0; i < 5; ++i) {
            holders.push(child(owner, "mark" + i))
            expected.push(data.marks[i])
        }
        for (let i = 0; i < holders.length; ++i) {
            const flat = findChild(holders[i], "flatSign")
            const sharp = findChild(holders[i], "sharpSign")
            verify(flat && sharp, "sign shapes in " + holders[i].objectName)
            compare(flat.visible, expected[i] === "flatSign", holders[i].objectName + " flat")
            compare(sharp.visible, expected[i] === "sharpSign", holders[i].objectName + " sharp")
            const shown = expected[i] === "flatSign" ? flat : expected[i] === "sharpSign" ? sharp : null
            if (!shown)
                continue
            const digits = findChild(holders[i], "digits")
            compare(digits.text, String(Math.abs(data.key + (i === 0 ? 0 : i - 3))))
            verify(shown.width > 2 && shown.x + shown.width <= digits.x, "the sign stands before the digits")
            // The sign reaches about the digits' height: it reads as part of the same text.
            verify(shown.c > digits.font.pixelSize * 0.6 && shown.c < digits.font.pixelSize * 0.9, "sign height " + shown.c)
        }
        // The centre mark's sign is heavier than a side mark's, as Bold is heavier than Medium.
        const centre = findChild(child(owner, "mark2"), data.key < 0 ? "flatSign" : "sharpSign")
        const side = findChild(child(owner, "mark1"), data.key <= 0 ? "flatSign" : "sharpSign")
        if (data.key !== 0 && side.visible)
            verify(centre.s / 13 > side.s / 9, "stroke " + centre.s + " at 13 px, " + side.s + " at 9 px")
    }

    function test_marksAndReadout_data() {
        return [
            { tag: "original", key: 0, marks: ["\u266D2", "\u266D1", "0", "\u266F1", "\u266F2"],
              readout: "ORIGINAL", readoutColor: Theme.accent, downEnabled: true, upEnabled: true },
            { tag: "bottom", key: -7, marks: ["\u00B7", "\u00B7", "\u266D7", "\u266D6", "\u266D5"],
              readout: "\u266D7", readoutColor: Theme.amber, downEnabled: false, upEnabled: true },
            { tag: "top", key: 7, marks: ["\u266F5", "\u266F6", "\u266F7", "\u00B7", "\u00B7"],
              readout: "\u266F7", readoutColor: Theme.amber, downEnabled: true, upEnabled: false },
            { tag: "outside range", key: 9, marks: ["\u266F7", "\u00B7", "\u00B7", "\u00B7", "\u00B7"],
              readout: "\u266F9", readoutColor: Theme.amber, downEnabled: true, upEnabled: false },
        ]
    }

    function test_marksAndReadout(data) {
        const owner = makeOwner(data.key)
        compare(markTexts(owner), data.marks)
        const readout = child(owner, "keyReadout")
        compare(readout.text, data.readout)
        compare(readout.color, data.readoutColor)
        compare(child(owner, "stepDown").enabled, data.downEnabled)
        compare(child(owner, "stepDown").opacity, data.downEnabled ? 1 : 0.38)
        compare(child(owner, "stepUp").enabled, data.upEnabled)
        compare(child(owner, "stepUp").opacity, data.upEnabled ? 1 : 0.38)
    }

    function test_keys_data() {
        return [
            { tag: "left", start: 0, key: Qt.Key_Left, edits: [-1] },
            { tag: "down", start: 0, key: Qt.Key_Down, edits: [-1] },
            { tag: "right", start: 0, key: Qt.Key_Right, edits: [1] },
            { tag: "up", start: 0, key: Qt.Key_Up, edits: [1] },
            { tag: "home", start: 4, key: Qt.Key_Home, edits: [0] },
            { tag: "home at zero", start: 0, key: Qt.Key_Home, edits: [] },
            { tag: "left at bottom", start: -7, key: Qt.Key_Left, edits: [] },
            { tag: "down at bottom", start: -7, key: Qt.Key_Down, edits: [] },
            { tag: "right at top", start: 7, key: Qt.Key_Right, edits: [] },
            { tag: "left outside range", start: 9, key: Qt.Key_Left, edits: [7] },
            { tag: "right outside range", start: -9, key: Qt.Key_Right, edits: [-7] },
            { tag: "ctrl right", start: 0, key: Qt.Key_Right, modifiers: Qt.ControlModifier, edits: [1] },
        ]
    }

    function test_keys(data) {
        const owner = makeOwner(data.start)
        owner.control.forceActiveFocus()
        keyClick(data.key, data.modifiers || Qt.NoModifier)
        compare(owner.edits, data.edits)
        compare(owner.model, data.edits.length ? data.edits[0] : data.start)
        // Handled keys are consumed even when nothing changes.
        compare(owner.keysReachingParent, 0)
    }

    function test_commit_data() {
        return [
            { tag: "half up", start: 0, request: 2.5, edits: [3] },
            { tag: "negative half toward positive", start: 0, request: -2.5, edits: [-2] },
            { tag: "clamped high", start: 0, request: 20, edits: [7] },
            { tag: "clamped low", start: 0, request: -20, edits: [-7] },
            { tag: "same key after rounding", start: 3, request: 3.4, edits: [] },
        ]
    }

    function test_commit(data) {
        const owner = makeOwner(data.start)
        owner.control.commit(data.request)
        compare(owner.edits, data.edits)
    }

    function test_otherKeysPassOn() {
        const owner = makeOwner(0)
        owner.control.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_PageUp)
        compare(owner.keysReachingParent, 3)
        compare(owner.edits, [])
    }

    function test_holdingRightStopsAtTop() {
        const owner = makeOwner(5)
        owner.control.forceActiveFocus()
        for (let i = 0; i < 5; ++i)
            keyPress(Qt.Key_Right)
        keyRelease(Qt.Key_Right)
        compare(owner.edits, [6, 7])
        compare(owner.keysReachingParent, 0)
    }

    function test_arrowsWhileStepKeyHasFocus() {
        const owner = makeOwner(0)
        const down = child(owner, "stepDown")
        mouseClick(down)
        verify(down.activeFocus)
        verify(!owner.control.activeFocus)
        compare(owner.edits, [-1])
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Home)
        compare(owner.edits, [-1, 0, 1, 0])
        // Space on the focused step key is its click.
        keyClick(Qt.Key_Space)
        compare(owner.edits, [-1, 0, 1, 0, -1])
        compare(owner.keysReachingParent, 0)
    }

    function test_stepKeys() {
        const owner = makeOwner(6)
        mouseClick(child(owner, "stepUp"))
        compare(owner.edits, [7])
        verify(!child(owner, "stepUp").enabled)
        // A disabled key takes no click.
        mouseClick(child(owner, "stepUp"))
        compare(owner.edits, [7])
        mouseClick(child(owner, "stepDown"))
        compare(owner.edits, [7, 6])
    }

    function test_markClicks_data() {
        return [
            { tag: "rightmost at 5", start: 5, mark: 4, edits: [7], offset: 13 },
            { tag: "leftmost at 0", start: 0, mark: 0, edits: [-2], offset: -13 },
            { tag: "second at 0", start: 0, mark: 3, edits: [1], offset: 13 },
            { tag: "dot at 6", start: 6, mark: 4, edits: [], offset: 0 },
            { tag: "centre", start: 3, mark: 2, edits: [], offset: 0 },
        ]
    }

    function test_markClicks(data) {
        const owner = makeOwner(data.start)
        const mark = child(owner, "mark" + data.mark)
        mouseClick(mark)
        compare(owner.edits, data.edits)
        compare(owner.control.slideOffset, data.offset)
        compare(owner.control.slideOpacity, data.edits.length ? 0.48 : 1)
        if (data.edits.length) {
            // The new key is bound in before the slide starts: the row starts 13 px off rest
            // and already shows the new marks.
            compare(child(owner, "marksRow").x, restingRowX(owner) + data.offset)
            compare(child(owner, "mark2").text, owner.control.formatStep(data.edits[0]))
            tryCompare(owner.control, "slideOffset", 0)
            tryCompare(owner.control, "slideOpacity", 1)
            compare(child(owner, "marksRow").x, restingRowX(owner))
        }
        // A click on a mark within range gives the control focus, even without a change.
        compare(owner.control.activeFocus, data.mark !== 4 || data.start !== 6)
    }

    function test_clickOutsideMarksTakesNoFocus() {
        const owner = makeOwner(0)
        const tape = child(owner, "tapeWindow")
        mouseClick(tape, 3, tape.height / 2)
        mouseClick(owner.control, owner.control.width / 2, owner.control.height - 4)
        verify(!owner.control.activeFocus)
        compare(owner.edits, [])
    }

    function test_wheel_data() {
        return [
            { tag: "up", start: 0, dy: 120, edits: [1] },
            { tag: "small up", start: 0, dy: 1, edits: [1] },
            { tag: "big up", start: 0, dy: 960, edits: [1] },
            { tag: "down", start: 0, dy: -120, edits: [-1] },
            { tag: "horizontal only steps down", start: 0, dx: 120, dy: 0, edits: [-1] },
            { tag: "up at top", start: 7, dy: 120, edits: [] },
            { tag: "down at bottom", start: -7, dy: -120, edits: [] },
        ]
    }

    function test_wheel(data) {
        const owner = makeOwner(data.start)
        const tape = child(owner, "tapeWindow")
        mouseWheel(tape, tape.width / 2, tape.height / 2, data.dx || 0, data.dy)
        compare(owner.edits, data.edits)
        verify(owner.control.activeFocus)
        compare(owner.wheelsReachingParent, 0)
    }

    function test_wheelOverStepKeyIsNotTaken() {
        const owner = makeOwner(0)
        mouseWheel(child(owner, "stepUp"), 5, 5, 0, 120)
        compare(owner.edits, [])
        compare(owner.wheelsReachingParent, 1)
    }

    function test_quickWheelsRestartSlide() {
        const owner = makeOwner(0)
        const tape = child(owner, "tapeWindow")
        mouseWheel(tape, tape.width / 2, tape.height / 2, 0, 120)
        // The slide's first frames may come late on a busy machine.
        tryVerify(() => owner.control.slideOffset < 13, 2000, "the slide is under way")
        mouseWheel(tape, tape.width / 2, tape.height / 2, 0, 120)
        compare(owner.control.slideOffset, 13)
        compare(owner.control.slideOpacity, 0.48)
        mouseWheel(tape, tape.width / 2, tape.height / 2, 0, -120)
        compare(owner.control.slideOffset, -13)
        compare(owner.edits, [1, 2, 1])
        tryCompare(owner.control, "slideOffset", 0)
    }

    function test_ownerWithoutWriteBackStillSlides() {
        const owner = makeOwner(2)
        owner.writeBack = false
        owner.control.forceActiveFocus()
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(owner.edits, [3, 3])
        compare(owner.control.key, 2)
        compare(child(owner, "mark2").text, "\u266F2")
        compare(child(owner, "keyReadout").text, "\u266F2")
        compare(owner.control.slideOffset, 13)
        compare(owner.control.slideOpacity, 0.48)
    }

    function test_ownerChangeDoesNotSlide() {
        const owner = makeOwner(0)
        owner.model = -4
        compare(owner.control.key, -4)
        compare(child(owner, "mark2").text, "\u266D4")
        compare(owner.control.slideOffset, 0)
        compare(owner.control.slideOpacity, 1)
        compare(owner.edits, [])
    }

    function test_geometry_data() {
        return [
            { tag: "wide", width: 320 },
            { tag: "narrow", width: 230 },
        ]
    }

    function test_geometry(data) {
        const owner = makeOwner(0, data.width)
        const tape = child(owner, "tapeWindow")
        compare(tape.width, data.width - 84)
        compare(tape.height, 40)
        const row = child(owner, "marksRow")
        compare(row.width, 190)
        compare(row.height, 28)
        compare(row.x, restingRowX(owner))
        compare(row.y, (tape.height - 28) / 2)
        // The readout stands midway between the two captions.
        const readout = child(owner, "keyReadout")
        const captions = readout.parent
        const leftEnd = captions.children[0].x + captions.children[0].width
        const rightStart = captions.children[4].x
        fuzzyCompare(readout.x - leftEnd, rightStart - (readout.x + readout.width), 1)
        // Rows packed from the top, 3 px apart.
        compare(tape.parent.y, 0)
        compare(captions.y, 43)
        compare(captions.height, 16)
        // The caption row spans the tape window exactly.
        const tapeLeft = tape.mapToItem(owner, 0, 0).x
        compare(captions.mapToItem(owner, 0, 0).x, tapeLeft)
        compare(captions.width, tape.width)
    }

    // At its implicit width, the narrowest an owner should give it, the five marks stay
    // inside the tape window between the step keys and the three captions stay apart.
    function test_narrowestWidthHoldsItsMarks() {
        const owner = makeOwner(0)
        compare(owner.control.implicitWidth, 2 * (34 + 8) + 5 * 38)
        owner.width = owner.control.implicitWidth
        const tape = child(owner, "tapeWindow")
        tryCompare(tape, "width", 190)
        const row = child(owner, "marksRow")
        tryCompare(row, "x", 0)
        for (let i = 0; i < 5; ++i) {
            const drawn = child(owner, "mark" + i).children[0]
            const left = drawn.mapToItem(tape, 0, 0).x
            verify(left >= 0 && left + drawn.width <= tape.width, "mark " + i + " inside the window")
        }
        const readout = child(owner, "keyReadout")
        const captions = readout.parent
        tryVerify(() => !isPolishScheduled(captions))
        const down = captions.children[0]
        const up = captions.children[4]
        verify(readout.x - (down.x + down.contentWidth) >= 6, "KEY DOWN and the readout apart")
        verify(up.x - (readout.x + readout.width) >= 6, "the readout and KEY UP apart")
        verify(up.x + up.contentWidth <= captions.width, "KEY UP inside the row")
    }

    function test_shrunkByOwner() {
        // The tone panel gives 56 px, less than the 59 px both rows ask for.
        const owner = makeOwner(0)
        owner.control.height = 56
        const tape = child(owner, "tapeWindow")
        const captions = child(owner, "keyReadout").parent
        tryVerify(() => tape.height < 40)
        verify(captions.height < 16)
        compare(captions.y, tape.parent.y + tape.parent.height + 3)
        verify(captions.y + captions.height <= 56)
        const down = child(owner, "stepDown")
        fuzzyCompare(down.y + down.height / 2, tape.y + tape.height / 2, 0.5)
    }

    function test_focusLook() {
        const owner = makeOwner(0)
        const frame = child(owner, "windowFrame")
        compare(frame.border.color, "#4a3b13")
        owner.control.forceActiveFocus()
        compare(frame.border.color, Theme.focus)
        // A focused step key leaves the tape in its unfocused look.
        child(owner, "stepDown").forceActiveFocus()
        compare(frame.border.color, "#4a3b13")
    }

    function test_tabOrder() {
        const owner = makeOwner(0)
        owner.probe.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(owner.control.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(child(owner, "stepDown").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(child(owner, "stepUp").activeFocus)
    }

    function test_tabSkipsDisabledStepKey() {
        const owner = makeOwner(-7)
        owner.control.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(child(owner, "stepUp").activeFocus)
    }
}
