import QtQuick
import QtQuick.Controls
import QtTest
import VelquartStudio
import StudioTest
import "motion.js" as Motion

// The update prompt over a mock updater (and over none): what it shows in every state,
// which keys work, when it may close, the transaction lock from the preset manager, and
// that network texts stay plain text.
Item {
    id: scene
    width: 1000
    height: 700

    property int pressesBelow: 0

    MouseArea {
        anchors.fill: parent
        onPressed: scene.pressesBelow += 1
    }

    // Records the calls the prompt may make; the state is whatever the test sets.
    Component {
        id: updaterComponent
        QtObject {
            property string currentVersion: "1.0.2"
            property string latestVersion: "1.0.3"
            property string releaseNotes: "Catatan rilis"
            property string state: "available"
            property string statusText: "Velquart T388 1.0.3 is ready"
            property string errorText: ""
            property real progress: 0
            property bool updateAvailable: true
            property bool busy: false
            property var calls: []
            function downloadAndInstall() { calls = calls.concat(["downloadAndInstall"]) }
            function remindLater() { calls = calls.concat(["remindLater"]) }
            function skipThisVersion() { calls = calls.concat(["skipThisVersion"]) }
            function checkForUpdates(userInitiated) { calls = calls.concat(["checkForUpdates"]) }
        }
    }
    Component {
        id: presetManagerComponent
        QtObject { property bool busy: false }
    }
    Component {
        id: deviceManagerComponent
        QtObject { property var presetManager: null }
    }
    Component {
        id: dialogComponent
        UpdateDialog {}
    }

    TestCase {
        id: testCase
        name: "UpdateDialog"
        when: windowShown

        property var updater: null
        property var presets: null

        function init() {
            scene.pressesBelow = 0
            scene.forceActiveFocus()
        }

        // A prompt over a fresh mock updater (or none) and a device manager whose preset
        // manager may run an operation.
        function makeDialog(withManager, withDevice) {
            updater = withManager === false ? null : createTemporaryObject(updaterComponent, testCase)
            presets = createTemporaryObject(presetManagerComponent, testCase)
            const device = withDevice === false ? null
                                                : createTemporaryObject(deviceManagerComponent, testCase,
                                                                        { presetManager: presets })
            const dialog = createTemporaryObject(dialogComponent, scene,
                                                 { updateManager: updater, deviceManager: device })
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function part(dialog, name) {
            const item = findChild(dialog.contentItem, name)
            verify(item, name)
            return item
        }

        function set(object, values) {
            for (const key in values)
                object[key] = values[key]
        }

        function colorIs(actual, expected) {
            return Qt.colorEqual(actual, expected)
        }

        function test_states_data() {
            const ready = { state: "available", busy: false, statusText: "Velquart T388 1.0.3 is ready", errorText: "" }
            const warning = "Tunggu Save / Upload / Mass Upload selesai sebelum memperbarui aplikasi. T388 tidak akan diputus di tengah transaksi permanen."
            return [
                { tag: "available", manager: ready, txn: false, block: false, bar: false, line: "",
                  amber: false, key: "Update sekarang", keyOn: true, sideOn: true },
                { tag: "idle", manager: { state: "idle", busy: false, statusText: "", errorText: "" }, txn: false,
                  block: false, bar: false, line: "", amber: false, key: "Update sekarang", keyOn: true, sideOn: true },
                { tag: "checking", manager: { state: "checking", busy: true, statusText: "Checking for updates…", errorText: "" },
                  txn: false, block: true, bar: true, line: "Checking for updates…", amber: false,
                  key: "Memproses…", keyOn: false, sideOn: false },
                { tag: "downloading", manager: { state: "downloading", busy: true, progress: 0.5,
                                                 statusText: "Downloading Velquart T388 1.0.3…", errorText: "" },
                  txn: false, block: true, bar: true, line: "Downloading Velquart T388 1.0.3…", amber: false,
                  key: "Memproses…", keyOn: false, sideOn: false },
                { tag: "error with detail", manager: { state: "error", busy: false, statusText: "Download failed",
                                                       errorText: "Connection refused" },
                  txn: false, block: true, bar: false, line: "Connection refused", amber: true,
                  key: "Coba lagi", keyOn: true, sideOn: true },
                { tag: "error without detail", manager: { state: "error", busy: false,
                                                          statusText: "Could not start the updater", errorText: "" },
                  txn: false, block: true, bar: false, line: "Could not start the updater", amber: true,
                  key: "Coba lagi", keyOn: true, sideOn: true },
                { tag: "available during preset operation", manager: ready, txn: true, block: true, bar: false,
                  line: warning, amber: true, key: "Tunggu transaksi", keyOn: false, sideOn: true },
                { tag: "error during preset operation", manager: { state: "error", busy: false,
                                                                   statusText: "Download failed", errorText: "x" },
                  txn: true, block: true, bar: false, line: warning, amber: true, key: "Tunggu transaksi",
                  keyOn: false, sideOn: true },
                { tag: "busy during preset operation", manager: { state: "verifying", busy: true, progress: 1,
                                                                  statusText: "Verifying downloaded installer…",
                                                                  errorText: "" },
                  txn: true, block: true, bar: true, line: warning, amber: true, key: "Memproses…", keyOn: false,
                  sideOn: false },
                { tag: "no manager", manager: null, txn: false, block: false, bar: false, line: "", amber: false,
                  key: "Update sekarang", keyOn: false, sideOn: false },
                { tag: "no manager, preset operation", manager: null, txn: true, block: true, bar: false,
                  line: warning, amber: true, key: "Tunggu transaksi", keyOn: false, sideOn: false },
            ]
        }

        function test_states(data) {
            const dialog = makeDialog(data.manager !== null)
            if (data.manager)
                set(updater, data.manager)
            presets.busy = data.txn
            compare(dialog.deviceTransactionBusy, data.txn)

            const block = part(dialog, "statusBlock")
            const line = part(dialog, "statusLine")
            compare(block.visible, data.block)
            compare(part(dialog, "progress").visible, data.bar)
            if (data.bar)
                compare(part(dialog, "progress").value, data.manager.progress || 0)
            if (data.block) {
                compare(line.text, data.line)
                verify(colorIs(line.color, data.amber ? Theme.amber : Theme.textDim), String(line.color))
            }
            compare(part(dialog, "installButton").text, data.key)
            compare(part(dialog, "installButton").enabled, data.keyOn)
            compare(part(dialog, "laterButton").enabled, data.sideOn)
            compare(part(dialog, "skipButton").enabled, data.sideOn)
            const busy = data.manager !== null && data.manager.busy
            compare(part(dialog, "closeButton").enabled, !busy)
            compare(dialog.closePolicy, busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside))
            // Every key stays shown.
            for (const name of ["installButton", "laterButton", "skipButton", "closeButton"])
                verify(part(dialog, name).visible, name)
        }

        function test_headlineChipsAndNotes_data() {
            return [
                { tag: "offer", manager: true, values: {}, title: "Velquart T388 1.0.3 tersedia",
                  current: "CURRENT  1.0.2", latest: "LATEST  1.0.3", notes: "Catatan rilis" },
                { tag: "no offer", manager: true, values: { updateAvailable: false, latestVersion: "" },
                  title: "Software Update", current: "CURRENT  1.0.2", latest: "LATEST  ",
                  notes: "Catatan rilis" },
                { tag: "empty notes", manager: true, values: { releaseNotes: "" }, title: "Velquart T388 1.0.3 tersedia",
                  current: "CURRENT  1.0.2", latest: "LATEST  1.0.3",
                  notes: "Pembaruan stabil Velquart T388 siap dipasang." },
                { tag: "no manager", manager: false, values: {}, title: "Software Update", current: "CURRENT  -",
                  latest: "LATEST  -", notes: "Pembaruan stabil Velquart T388 siap dipasang." },
            ]
        }

        function test_headlineChipsAndNotes(data) {
            const dialog = makeDialog(data.manager)
            if (data.manager)
                set(updater, data.values)
            compare(part(dialog, "title").text, data.title)
            compare(findChild(part(dialog, "currentChip"), "chipText").text, data.current)
            compare(findChild(part(dialog, "latestChip"), "chipText").text, data.latest)
            compare(part(dialog, "notes").text, data.notes)
        }

        function test_markupShowsLiterally() {
            const dialog = makeDialog()
            const markup = "<b>1.0.3</b>"
            set(updater, { latestVersion: markup, releaseNotes: "<h1>Big</h1> <a href='x'>link</a>",
                           state: "error", errorText: "<i>detail</i>" })
            const title = part(dialog, "title")
            compare(title.text, "Velquart T388 <b>1.0.3</b> tersedia")
            compare(title.textFormat, Text.PlainText)
            compare(findChild(part(dialog, "latestChip"), "chipText").textFormat, Text.PlainText)
            compare(part(dialog, "statusLine").textFormat, Text.PlainText)
            compare(part(dialog, "statusLine").text, "<i>detail</i>")
            const notes = part(dialog, "notes")
            // A rich-text document would count only the visible characters.
            compare(notes.length, "<h1>Big</h1> <a href='x'>link</a>".length)
            compare(notes.getText(0, notes.length), "<h1>Big</h1> <a href='x'>link</a>")
        }

        function test_longNotesScrollAndSelect() {
            const dialog = makeDialog()
            const lines = []
            for (let i = 0; i < 80; ++i)
                lines.push("Baris catatan nomor " + i)
            updater.releaseNotes = lines.join("\n")
            const notes = part(dialog, "notes")
            const scroll = part(dialog, "notesScroll")
            const box = part(dialog, "notesBox")
            verify(notes.contentHeight > box.height)
            verify(notes.width <= box.width - 24 + 0.5, "notes wrap inside the box")
            const flick = scroll.contentItem
            compare(flick.contentY, 0)
            mouseWheel(box, 100, 60, 0, -240)
            tryVerify(() => flick.contentY > 0)
            // The drag starts on the line at the top of the view where the scroll came to rest.
            Motion.waitForStill(testCase, flick)
            verify(flick.contentY > 0, "the wheel scrolled the notes")
            mouseDrag(notes, 2, flick.contentY + 8, 120, 0)
            verify(notes.selectedText.length > 0)
            compare(notes.readOnly, true)
        }

        function test_installKeepsOpen() {
            const dialog = makeDialog()
            mouseClick(part(dialog, "installButton"))
            compare(updater.calls, ["downloadAndInstall"])
            wait(150)
            verify(dialog.opened)
        }

        function test_secondaryKeysCallThenClose_data() {
            return [
                { tag: "later", key: "laterButton", call: "remindLater", state: "available" },
                { tag: "later after error", key: "laterButton", call: "remindLater", state: "error" },
                { tag: "skip", key: "skipButton", call: "skipThisVersion", state: "available" },
            ]
        }

        function test_secondaryKeysCallThenClose(data) {
            const dialog = makeDialog()
            updater.state = data.state
            mouseClick(part(dialog, data.key))
            compare(updater.calls, [data.call])
            tryCompare(dialog, "visible", false)
        }

        function test_closeKeyCallsNothing() {
            const dialog = makeDialog()
            mouseClick(part(dialog, "closeButton"))
            tryCompare(dialog, "visible", false)
            compare(updater.calls, [])
        }

        function test_escapeAndPressOutside_data() {
            return [
                { tag: "escape while downloading", busy: true, state: "downloading", press: false, closes: false },
                { tag: "press outside while checking", busy: true, state: "checking", press: true, closes: false },
                { tag: "escape after failure", busy: false, state: "error", press: false, closes: true },
                { tag: "press outside when offered", busy: false, state: "available", press: true, closes: true },
            ]
        }

        function test_escapeAndPressOutside(data) {
            const dialog = makeDialog()
            set(updater, { busy: data.busy, state: data.state })
            if (data.press) {
                mousePress(scene, 8, 8)
                mouseRelease(scene, 8, 8)
            } else {
                keyClick(Qt.Key_Escape)
            }
            if (data.closes) {
                tryCompare(dialog, "visible", false)
            } else {
                wait(150)
                verify(dialog.opened)
            }
            compare(scene.pressesBelow, 0)
            compare(updater.calls, [])
        }

        function test_disabledKeysCallNothingWhileBusy() {
            const dialog = makeDialog()
            set(updater, { busy: true, state: "downloading" })
            for (const name of ["installButton", "laterButton", "skipButton", "closeButton"])
                mouseClick(part(dialog, name))
            compare(updater.calls, [])
            verify(dialog.opened)
        }

        function test_transactionLockFollowsThePresetManager() {
            const dialog = makeDialog()
            const key = part(dialog, "installButton")
            compare(key.text, "Update sekarang")
            presets.busy = true
            compare(key.text, "Tunggu transaksi")
            compare(key.enabled, false)
            verify(part(dialog, "statusBlock").visible)
            mouseClick(key)
            compare(updater.calls, [])
            presets.busy = false
            compare(key.text, "Update sekarang")
            compare(key.enabled, true)
            compare(part(dialog, "statusBlock").visible, false)
        }

        function test_lockNeverEngagesWithoutPresetManager_data() {
            return [
                { tag: "no device manager", device: false },
                { tag: "device manager without preset manager", device: true },
            ]
        }

        function test_lockNeverEngagesWithoutPresetManager(data) {
            const dialog = makeDialog(true, data.device)
            if (data.device)
                dialog.deviceManager.presetManager = null
            compare(dialog.presetManager, null)
            compare(dialog.deviceTransactionBusy, false)
            compare(part(dialog, "installButton").enabled, true)
        }

        function test_lookAndPlacement() {
            const dialog = makeDialog()
            compare(dialog.width, 584)
            compare(dialog.height, 444)
            compare(dialog.x, Math.round((dialog.parent.width - 584) / 2))
            compare(dialog.y, Math.round((dialog.parent.height - 444) / 2))
            // The status block takes its room from the notes box only.
            const notesHeight = part(dialog, "notesBox").height
            updater.state = "error"
            updater.errorText = "Connection refused"
            tryVerify(() => part(dialog, "notesBox").height < notesHeight)
            const keyRowBottom = part(dialog, "installButton").mapToItem(dialog.contentItem, 0, 34).y
            verify(keyRowBottom < dialog.height - 24, "keys stay inside the card")
        }
    }
}
