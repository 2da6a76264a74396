import QtQuick
import QtTest
import StudioTest
import VelquartStudio
import "motion.js" as Motion

// The mass-upload window against a fake bridge and a fake preset manager that record
// every call: opening, the reveal, composing the list, the keys, the texts and the upload.
Item {
    id: scene
    width: 300
    height: 200

    Component {
        id: bridgeComponent

        QtObject {
            property var combinedPresets: []
            property string lastError: ""
            property string presetFolder: ""
            property bool officialSyncBusy: false
            property string officialSyncStatus: ""
            property string officialSyncError: ""
            property var calls: []
            property var pathsGiven: null
            // What buildTransferUploadEntries answers: null builds one entry per path.
            property string refuseWith: ""

            function record(call) { calls = calls.concat([call]) }
            function refreshPresetFolder() { record("refresh") }
            function syncOfficialPresets() { record("sync") }
            property bool folderAccepted: false
            function setPresetFolder(url) { record("folder " + url); return folderAccepted }
            function buildTransferUploadEntries(paths) {
                record("build")
                pathsGiven = paths
                lastError = refuseWith
                if (refuseWith.length > 0)
                    return []
                return paths.map((p, i) => ({ slot: i + 1, image: "image of " + p, name: "", path: p }))
            }
        }
    }

    Component {
        id: managerComponent

        QtObject {
            property bool usbStoreAvailable: true
            property bool busy: false
            property bool storeBusy: false
            property var uploads: []
            property string refuseWith: ""
            signal operationFailed(string kind, string message)

            function massUploadSlotImages(entries) {
                uploads = uploads.concat([entries])
                if (refuseWith.length > 0) {
                    operationFailed("Mass Upload", refuseWith)
                    return
                }
                busy = true
                storeBusy = true
            }
        }
    }

    Component {
        id: windowComponent
        MassUploadTransferWindow {}
    }

    TestCase {
        id: testCase
        name: "MassUploadTransferWindow"
        when: windowShown

        property var bridge: null
        property var manager: null
        property var win: null

        function entry(i, fields) {
            const e = { valid: true, path: "/presets/p" + i + ".t388", fileName: "p" + i + ".t388",
                        displayName: "PRESET " + i, presetName: "NAME " + i, description: "Official Velquart preset",
                        originLabel: "VELQUART", source: "official-bundled" }
            for (const k in fields)
                e[k] = fields[k]
            return e
        }

        function library(count, invalidRows) {
            const out = []
            for (let i = 0; i < count; ++i)
                out.push(entry(i, { valid: !(invalidRows || []).includes(i) }))
            return out
        }

        function make(withBridge, withManager) {
            bridge = withBridge === false ? null : createTemporaryObject(bridgeComponent, testCase)
            manager = withManager === false ? null : createTemporaryObject(managerComponent, testCase)
            win = createTemporaryObject(windowComponent, scene, { fileBridge: bridge, presetManager: manager })
            verify(win)
            return win
        }

        function openShown(presets) {
            if (presets !== undefined)
                bridge.combinedPresets = presets
            win.openTransfer()
            tryCompare(win, "opacity", 1)
        }

        function child(name) {
            const found = findChild(win.contentItem, name)
            verify(found, "no item " + name)
            return found
        }
        // The lists lay their rows out at the next polish; tests look at them at once.
        function rowOf(listName, i) {
            const list = child(listName)
            list.forceLayout()
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            verify(row, listName + " row " + i)
            return row
        }
        function sourceRow(i) { return rowOf("sourceList", i) }
        function targetRow(i) { return rowOf("targetList", i) }
        function rowText(row, name) { return findChild(row, name).text }
        function targetNames() {
            const out = []
            for (let i = 0; i < win.targetModel.count; ++i)
                out.push(win.targetModel.get(i).displayName)
            return out
        }
        function targetPaths() {
            const out = []
            for (let i = 0; i < win.targetModel.count; ++i)
                out.push(win.targetModel.get(i).path)
            return out
        }
        function colorIs(actual, expected) { return Qt.colorEqual(actual, expected) }

        function cleanup() {
            if (win)
                win.visible = false
            win = null
        }

        // ---- opening and the reveal -----------------------------------------------------

        function test_opening_twice_resets_the_lists_and_rescans() {
            make()
            compare(win.visible, false)
            compare(win.opacity, 0)
            compare(win.title, "Mass Upload Presets")
            compare(win.modality, Qt.ApplicationModal)
            compare(win.maxSlots, 10)
            openShown(library(4))
            compare(bridge.calls, ["refresh", "sync"])
            mouseClick(sourceRow(1))
            win.addAll()
            compare(win.sourceIndex, 1)
            compare(win.targetIndex, 3)

            win.openTransfer()
            compare(win.sourceIndex, -1)
            compare(win.targetIndex, -1)
            compare(win.targetModel.count, 0)
            compare(bridge.calls, ["refresh", "sync", "refresh", "sync"])
            tryCompare(win, "opacity", 1)
        }

        function test_reveal_after_the_first_frame() {
            make()
            win.openTransfer()
            compare(win.visible, true)
            compare(win.opacity, 0)
            tryCompare(win, "opacity", 1)
            tryCompare(win, "active", true)
            // Hidden by any means: transparent again for the next opening.
            win.close()
            compare(win.visible, false)
            tryCompare(win, "opacity", 0)
            win.openTransfer()
            compare(win.opacity, 0)
            tryCompare(win, "opacity", 1)
            mouseClick(child("cancelKey"))
            compare(win.visible, false)
            compare(win.opacity, 0)
        }

        function test_hidden_within_the_reveal_stays_hidden_data() {
            return [
                { tag: "cancel key", hide: () => mouseClick(child("cancelKey")) },
                { tag: "closed", hide: () => win.close() },
            ]
        }

        function test_hidden_within_the_reveal_stays_hidden(data) {
            make()
            win.openTransfer()
            const timer = findChild(win, "firstFrameRevealTimer")
            verify(timer)
            verify(timer.running)
            data.hide()
            tryCompare(timer, "running", false)
            // Longer than the reveal: nothing may come back.
            wait(150)
            compare(win.opacity, 0)
            compare(win.visible, false)
            win.openTransfer()
            tryCompare(win, "opacity", 1)
        }

        function test_without_bridge_only_resets_and_shows() {
            make(false)
            win.openTransfer()
            tryCompare(win, "opacity", 1)
            compare(win.sourcePresets.length, 0)
            verify(child("sourceEmptyHint").visible)
            compare(child("sourceCount").text, "0 PRESETS")
            compare(child("catalogueLine").text, "Velquart presets ready")
            compare(child("folderLine").text, "LOCAL · choose a folder for your own presets")
            compare(child("folderKey").enabled, false)
            compare(child("syncKey").enabled, false)
            compare(child("addAllKey").enabled, false)
            win.targetModel.append({ fileName: "a", displayName: "a", presetName: "", originLabel: "LOCAL", path: "/a" })
            win.uploadTransfer()
            compare(manager.uploads.length, 0)
            compare(win.visible, true)
        }

        // ---- composing the list ---------------------------------------------------------

        function test_add_all_data() {
            return [
                { tag: "twelve with three invalid", count: 12, invalid: [1, 5, 10], expected: [0, 2, 3, 4, 6, 7, 8, 9, 11] },
                { tag: "fourteen valid", count: 14, invalid: [], expected: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9] },
                { tag: "all invalid", count: 3, invalid: [0, 1, 2], expected: [] },
            ]
        }

        function test_add_all(data) {
            make()
            openShown(library(data.count, data.invalid))
            mouseClick(child("addAllKey"))
            compare(targetNames(), data.expected.map((i) => "PRESET " + i))
            compare(win.targetIndex, data.expected.length - 1)
            const full = data.expected.length === 10
            compare(child("addAllKey").enabled, !full)
            if (data.expected.length > 0) {
                mouseClick(sourceRow(data.expected[0]))
                compare(child("addKey").enabled, !full)
            }
            // A second use only tops the list up.
            mouseClick(child("addAllKey"))
            compare(targetNames(), data.expected.map((i) => "PRESET " + i))
        }

        function test_add_all_tops_up_after_removals() {
            make()
            openShown(library(14))
            win.addAll()
            win.targetIndex = 0
            win.removeSelected()
            win.targetIndex = 4
            win.removeSelected()
            compare(win.targetModel.count, 8)
            verify(child("addAllKey").enabled)
            mouseClick(child("addAllKey"))
            compare(targetNames(), ["PRESET 1", "PRESET 2", "PRESET 3", "PRESET 4", "PRESET 6", "PRESET 7",
                                    "PRESET 8", "PRESET 9", "PRESET 0", "PRESET 5"])
        }

        function test_double_click_adds_once_and_selects() {
            make()
            openShown(library(3))
            mouseDoubleClickSequence(sourceRow(2))
            compare(win.sourceIndex, 2)
            compare(targetNames(), ["PRESET 2"])
            compare(win.targetIndex, 0)
            mouseDoubleClickSequence(sourceRow(0))
            mouseDoubleClickSequence(sourceRow(2))
            compare(targetNames(), ["PRESET 2", "PRESET 0"])
            compare(win.sourceIndex, 2)
            compare(win.targetIndex, 1)
        }

        function test_invalid_rows_take_no_input() {
            make()
            openShown(library(3, [1]))
            const row = sourceRow(1)
            mouseMove(row, 20, 10)
            verify(colorIs(row.color, "#0D1115"), "no hover on an invalid row: " + row.color)
            mouseClick(row)
            compare(win.sourceIndex, -1)
            compare(child("addKey").enabled, false)
            mouseDoubleClickSequence(row)
            compare(win.targetModel.count, 0)
            compare(findChild(row, "sourceMouse").cursorShape, Qt.ArrowCursor)
            compare(findChild(sourceRow(0), "sourceMouse").cursorShape, Qt.PointingHandCursor)
            // A valid row shows the hover fill.
            mouseMove(sourceRow(0), 20, 10)
            verify(colorIs(sourceRow(0).color, "#12181D"))
        }

        function test_uniqueness_by_path() {
            make()
            const official = entry(1, { path: ":/presets/01_ALL_GENRE.t388" })
            const local = entry(1, { path: "/home/u/Presets/01_ALL_GENRE.t388", source: "folder", originLabel: "LOCAL" })
            openShown([official, local, entry(2, { path: ":/presets/01_ALL_GENRE.t388" })])
            win.addAll()
            compare(targetPaths(), [":/presets/01_ALL_GENRE.t388", "/home/u/Presets/01_ALL_GENRE.t388"])
            compare(rowText(targetRow(0), "numberText"), "01")
            compare(rowText(targetRow(1), "numberText"), "02")
            verify(win.targetContains(":/presets/01_ALL_GENRE.t388"))
            verify(!win.targetContains(":/presets/01_all_genre.t388"))
            win.addEntry(official)
            compare(win.targetModel.count, 2)
        }

        function test_entry_without_path_never_added_data() {
            return [
                { tag: "missing", fields: { path: undefined } },
                { tag: "empty", fields: { path: "" } },
                { tag: "null", fields: { path: null } },
            ]
        }

        function test_entry_without_path_never_added(data) {
            make()
            const bad = entry(0, data.fields)
            if (data.fields.path === undefined)
                delete bad.path
            openShown([bad, entry(1)])
            mouseDoubleClickSequence(sourceRow(0))
            compare(win.sourceIndex, 0)
            compare(win.targetModel.count, 0)
            compare(win.targetIndex, -1)
            win.addAll()
            compare(targetNames(), ["PRESET 1"])
        }

        function test_row_roles_and_fallbacks_data() {
            return [
                { tag: "all fields", fields: {}, role: { fileName: "p0.t388", displayName: "PRESET 0", presetName: "NAME 0",
                                                         originLabel: "VELQUART" } },
                { tag: "no display name", fields: { displayName: "" },
                  role: { fileName: "p0.t388", displayName: "NAME 0", presetName: "NAME 0", originLabel: "VELQUART" } },
                { tag: "only a file name", fields: { displayName: undefined, presetName: "", originLabel: "", source: "folder" },
                  role: { fileName: "p0.t388", displayName: "p0.t388", presetName: "", originLabel: "LOCAL" } },
                { tag: "nothing but a path", fields: { displayName: "", presetName: undefined, fileName: "", originLabel: undefined,
                                                       source: undefined },
                  role: { fileName: "preset.t388", displayName: "T388 PRESET", presetName: "", originLabel: "VELQUART" } },
            ]
        }

        function test_row_roles_and_fallbacks(data) {
            make()
            openShown([])
            win.addEntry(entry(0, data.fields))
            compare(win.targetModel.count, 1)
            const row = win.targetModel.get(0)
            for (const k in data.role)
                compare(row[k], data.role[k], k)
            compare(row.path, "/presets/p0.t388")
            compare(rowText(targetRow(0), "nameText"), data.role.displayName)
            compare(rowText(targetRow(0), "originText"), data.role.originLabel + " · " + data.role.fileName)
        }

        function test_source_row_texts_data() {
            return [
                { tag: "official", fields: {}, origin: "VELQUART", name: "PRESET 0", detail: "Official Velquart preset",
                  mark: "READY", badgeWidth: 62 },
                { tag: "folder without labels", fields: { originLabel: "", source: "folder", displayName: "", description: "" },
                  origin: "LOCAL", name: "NAME 0", detail: "p0.t388", mark: "READY", badgeWidth: 42 },
                { tag: "invalid", fields: { valid: false, presetName: "", displayName: "", description: undefined,
                                            originLabel: "LOCAL" },
                  origin: "LOCAL", name: "p0.t388", detail: "p0.t388", mark: "INVALID", badgeWidth: 42 },
                { tag: "nameless", fields: { displayName: "", presetName: "", fileName: "", description: "" },
                  origin: "VELQUART", name: "T388 PRESET", detail: "", mark: "READY", badgeWidth: 62 },
            ]
        }

        function test_source_row_texts(data) {
            make()
            openShown([entry(0, data.fields)])
            const row = sourceRow(0)
            compare(rowText(row, "originText"), data.origin)
            compare(rowText(row, "nameText"), data.name)
            compare(rowText(row, "detailText"), data.detail)
            compare(rowText(row, "stateMark"), data.mark)
            compare(findChild(row, "originBadge").width, data.badgeWidth)
            verify(colorIs(findChild(row, "stateMark").color, data.mark === "READY" ? Theme.accent : Theme.amber))
            verify(colorIs(row.border.color, data.mark === "READY" ? "#252D34" : "#553A32"))
            verify(colorIs(findChild(row, "nameText").color, data.mark === "READY" ? Theme.text : Theme.textDim))
            compare(child("sourceCount").text, "1 PRESETS")
            compare(child("sourceEmptyHint").visible, false)
        }

        function test_remove_keeps_a_sensible_selection_data() {
            return [
                { tag: "middle of five", rows: 5, select: 2, names: ["PRESET 0", "PRESET 1", "PRESET 3", "PRESET 4"], index: 2 },
                { tag: "last of five", rows: 5, select: 4, names: ["PRESET 0", "PRESET 1", "PRESET 2", "PRESET 3"], index: 3 },
                { tag: "first of two", rows: 2, select: 0, names: ["PRESET 1"], index: 0 },
                { tag: "the only row", rows: 1, select: 0, names: [], index: -1 },
            ]
        }

        function test_remove_keeps_a_sensible_selection(data) {
            make()
            openShown(library(data.rows))
            win.addAll()
            mouseClick(targetRow(data.select))
            compare(win.targetIndex, data.select)
            mouseClick(child("removeKey"))
            compare(targetNames(), data.names)
            compare(win.targetIndex, data.index)
            compare(child("removeKey").enabled, data.index >= 0)
        }

        function test_double_click_on_a_target_row_removes_and_renumbers() {
            make()
            openShown(library(5))
            win.addAll()
            mouseDoubleClickSequence(targetRow(2))
            compare(targetNames(), ["PRESET 0", "PRESET 1", "PRESET 3", "PRESET 4"])
            compare(win.targetIndex, 2)
            compare(rowText(targetRow(2), "numberText"), "03")
            compare(rowText(targetRow(2), "slotLabel"), "SLOT 03")
            compare(rowText(targetRow(3), "numberText"), "04")
            compare(targetRow(2).selected, true)
        }

        function test_remove_out_of_range_does_nothing() {
            make()
            openShown(library(2))
            win.addAll()
            win.targetIndex = 5
            win.removeSelected()
            win.targetIndex = -1
            win.removeSelected()
            compare(win.targetModel.count, 2)
            mouseClick(child("removeAllKey"))
            compare(win.targetModel.count, 0)
            compare(win.targetIndex, -1)
            compare(child("removeAllKey").enabled, false)
        }

        function test_add_selected_tests_the_range_after_a_rebuild() {
            make()
            openShown(library(3))
            mouseClick(sourceRow(2))
            bridge.combinedPresets = library(2)
            compare(win.sourceIndex, 2)
            mouseClick(child("addKey"))
            compare(win.targetModel.count, 0)
        }

        // ---- target list look -----------------------------------------------------------

        function test_counter_texts_and_colours_data() {
            return [
                { tag: "empty", rows: 0, text: "0 / 10", color: Theme.accent },
                { tag: "nine", rows: 9, text: "9 / 10", color: Theme.accent },
                { tag: "ten", rows: 10, text: "10 / 10", color: Theme.amber },
            ]
        }

        function test_counter_texts_and_colours(data) {
            make()
            openShown(library(12))
            for (let i = 0; i < data.rows; ++i)
                win.addEntry(win.sourcePresets[i])
            const counter = child("targetCounter")
            compare(counter.text, data.text)
            verify(colorIs(counter.color, data.color), "counter " + counter.color)
            compare(child("targetPlaceholder").visible, data.rows === 0)
            if (data.rows === 10) {
                const list = child("targetList")
                list.positionViewAtEnd()
                compare(rowText(targetRow(9), "numberText"), "10")
                compare(rowText(targetRow(9), "slotLabel"), "SLOT 10")
                win.addEntry(win.sourcePresets[11])
                compare(win.targetModel.count, 10)
                // Removing any row turns the counter back.
                win.targetIndex = 0
                win.removeSelected()
                verify(colorIs(counter.color, Theme.accent))
                compare(counter.text, "9 / 10")
            }
        }

        function test_target_row_fill_data() {
            return [
                { tag: "idle", select: false, hover: false, fill: "#0D1115", border: "#252D34" },
                { tag: "hovered", select: false, hover: true, fill: "#12181D", border: "#252D34" },
                { tag: "selected", select: true, hover: false, fill: "#15252A", border: Theme.accentSoft },
                { tag: "selected and hovered", select: true, hover: true, fill: "#15252A", border: Theme.accentSoft },
            ]
        }

        function test_target_row_fill(data) {
            make()
            openShown(library(2))
            win.addAll()
            win.targetIndex = data.select ? 0 : 1
            mouseMove(data.hover ? targetRow(0) : child("footerText"), 10, 5)
            const row = targetRow(0)
            verify(colorIs(row.color, data.fill), "fill " + row.color)
            verify(colorIs(row.border.color, data.border), "border " + row.border.color)
        }

        function test_ten_rows_scroll_in_a_short_window() {
            make()
            win.height = win.minimumHeight
            openShown(library(12))
            win.addAll()
            const list = child("targetList")
            list.forceLayout()
            compare(list.contentHeight, 407)
            verify(list.height < 407, "list height " + list.height)
            verify(list.clip)
            // The tenth row, just added and selected, is in view; selecting the first brings
            // the list back to its top.
            compare(list.contentY, list.contentHeight - list.height)
            win.targetIndex = 0
            compare(list.contentY, 0)
            mouseWheel(list, 40, 40, 0, -120)
            tryVerify(() => list.contentY > 0)
            Motion.waitForStill(testCase, list)
            const before = list.contentY
            mouseDrag(list, 40, list.height - 20, 0, 80)
            tryVerify(() => list.contentY < before)
        }

        function test_long_names_are_elided() {
            make()
            const longName = "A VERY LONG PRESET NAME THAT DOES NOT FIT INTO THE ROW AT ALL ".repeat(3)
            openShown([entry(0, { displayName: longName, fileName: longName + ".t388" })])
            win.addAll()
            const row = targetRow(0)
            const name = findChild(row, "nameText")
            tryVerify(() => name.truncated)
            const badge = findChild(row, "numberBadge")
            const label = findChild(row, "slotLabel")
            compare(badge.width, 30)
            compare(badge.height, 21)
            verify(label.mapToItem(row, label.width, 0).x <= row.width - 8 + 0.5)
            tryVerify(() => findChild(sourceRow(0), "nameText").truncated)
        }

        // ---- status texts and keys ------------------------------------------------------

        function test_catalogue_and_folder_lines_data() {
            return [
                { tag: "ready", set: {}, line: "Velquart presets ready", amber: false,
                  folder: "LOCAL · choose a folder for your own presets" },
                { tag: "syncing", set: { officialSyncStatus: "Checking Velquart preset updates…", officialSyncBusy: true },
                  line: "Checking Velquart preset updates…", amber: false, folder: "LOCAL · choose a folder for your own presets" },
                { tag: "failed", set: { officialSyncStatus: "Bundled Velquart presets ready", officialSyncError: "offline",
                                         presetFolder: "/home/u/Presets" },
                  line: "Bundled Velquart presets ready", amber: true, folder: "LOCAL · /home/u/Presets" },
            ]
        }

        function test_catalogue_and_folder_lines(data) {
            make()
            for (const k in data.set)
                bridge[k] = data.set[k]
            openShown([])
            compare(child("catalogueLine").text, data.line)
            verify(colorIs(child("catalogueLine").color, data.amber ? Theme.amber : Theme.textSoft))
            compare(child("folderLine").text, data.folder)
            verify(colorIs(child("folderLine").color, Theme.textDim))
            const sync = child("syncKey")
            compare(sync.text, bridge.officialSyncBusy ? "Sync…" : "Sync")
            compare(sync.enabled, !bridge.officialSyncBusy)
            verify(child("sourceEmptyHint").visible)
            compare(child("sourceEmptyHint").text,
                    "Velquart presets are available automatically.\nChoose a Local Folder to add your own presets.")
        }

        function test_sync_key_starts_a_sync() {
            make()
            openShown([])
            bridge.calls = []
            mouseClick(child("syncKey"))
            compare(bridge.calls, ["sync"])
            bridge.officialSyncBusy = true
            mouseClick(child("syncKey"))
            compare(bridge.calls, ["sync"])
        }

        function test_footer_data() {
            return [
                { tag: "no manager", manager: false, text: "Prepare the list offline; connect T388 via USB to enable final Mass Upload.",
                  amber: false },
                { tag: "no usb", manager: true, usb: false,
                  text: "Prepare the list offline; connect T388 via USB to enable final Mass Upload.", amber: false },
                { tag: "usb", manager: true, usb: true,
                  text: "Ready · upload validates every preset before any hardware write.", amber: false },
                { tag: "bridge error wins", manager: true, usb: true, error: "Folder preset tidak ditemukan: /x",
                  text: "Folder preset tidak ditemukan: /x", amber: true },
                { tag: "bridge error without manager", manager: false, error: "Folder preset tidak valid.",
                  text: "Folder preset tidak valid.", amber: true },
            ]
        }

        function test_footer(data) {
            make(true, data.manager)
            if (manager)
                manager.usbStoreAvailable = data.usb
            bridge.lastError = data.error || ""
            openShown(library(2))
            const footer = child("footerText")
            compare(footer.text, data.text)
            verify(colorIs(footer.color, data.amber ? Theme.amber : Theme.textDim))
            compare(footer.textFormat, Text.PlainText)
        }

        function test_upload_key_data() {
            return [
                { tag: "ready", rows: 2, usb: true, busy: false, store: false, text: "Upload to T388", enabled: true },
                { tag: "empty list", rows: 0, usb: true, busy: false, store: false, text: "Upload to T388", enabled: false },
                { tag: "no usb", rows: 2, usb: false, busy: false, store: false, text: "Upload to T388", enabled: false },
                { tag: "recall running", rows: 2, usb: true, busy: true, store: false, text: "Upload to T388", enabled: false },
                { tag: "store running", rows: 2, usb: true, busy: true, store: true, text: "Uploading…", enabled: false },
            ]
        }

        function test_upload_key(data) {
            make()
            openShown(library(2))
            for (let i = 0; i < data.rows; ++i)
                win.addEntry(win.sourcePresets[i])
            manager.usbStoreAvailable = data.usb
            manager.busy = data.busy
            manager.storeBusy = data.store
            const key = child("uploadKey")
            compare(key.text, data.text)
            compare(key.enabled, data.enabled)
            mouseClick(key)
            compare(manager.uploads.length, data.enabled ? 1 : 0)
            compare(win.visible, !data.enabled)
        }

        function test_no_manager_disables_upload() {
            make(true, false)
            openShown(library(2))
            win.addAll()
            compare(child("uploadKey").enabled, false)
            compare(child("uploadKey").text, "Upload to T388")
            win.uploadTransfer()
            compare(bridge.calls.indexOf("build"), -1)
        }

        // ---- the upload -----------------------------------------------------------------

        function test_upload_hands_the_rows_over_in_order_and_hides() {
            make()
            openShown([entry(0), entry(1), entry(2, { path: ":/presets/03_DANGDUT_SUPREME.t388" })])
            mouseDoubleClickSequence(sourceRow(2))
            mouseDoubleClickSequence(sourceRow(0))
            mouseClick(child("uploadKey"))
            compare(bridge.pathsGiven, [":/presets/03_DANGDUT_SUPREME.t388", "/presets/p0.t388"])
            compare(manager.uploads.length, 1)
            compare(manager.uploads[0].map((e) => e.slot), [1, 2])
            compare(manager.uploads[0].map((e) => e.path), bridge.pathsGiven)
            compare(win.visible, false)
            compare(win.opacity, 0)
            // Closing keeps the rows until the next opening.
            compare(win.targetModel.count, 2)
        }

        function test_validation_failure_keeps_the_window_open() {
            make()
            openShown(library(3))
            win.addAll()
            bridge.refuseWith = "Checksum tidak valid pada p1.t388; seluruh batch dibatalkan."
            mouseClick(child("uploadKey"))
            compare(manager.uploads.length, 0)
            compare(win.visible, true)
            compare(win.targetModel.count, 3)
            const footer = child("footerText")
            compare(footer.text, "Checksum tidak valid pada p1.t388; seluruh batch dibatalkan.")
            verify(colorIs(footer.color, Theme.amber))
            // Correcting the cause and pressing again uploads the list.
            bridge.refuseWith = ""
            mouseClick(child("uploadKey"))
            compare(manager.uploads.length, 1)
            compare(win.visible, false)
        }

        function test_refused_upload_keeps_the_window_open_with_the_message() {
            make()
            openShown(library(2))
            win.addAll()
            manager.refuseWith = "T388 belum berada pada state Ready/LIVE."
            mouseClick(child("uploadKey"))
            compare(manager.uploads.length, 1)
            compare(win.visible, true)
            const footer = child("footerText")
            compare(footer.text, "T388 belum berada pada state Ready/LIVE.")
            verify(colorIs(footer.color, Theme.amber))
            // A failure of some other operation later is not the window's to show.
            manager.refuseWith = ""
            mouseClick(child("uploadKey"))
            compare(win.visible, false)
            win.openTransfer()
            manager.operationFailed("Recall", "Timeout menunggu RSP 0xC0 setelah Recall.")
            compare(child("footerText").text, "Ready · upload validates every preset before any hardware write.")
        }

        // ---- folder dialog --------------------------------------------------------------

        function test_folder_dialog() {
            make()
            openShown(library(3))
            mouseClick(sourceRow(1))
            const dialog = findChild(win, "folderDialog")
            verify(dialog)
            compare(dialog.title, "Select folder containing your T388 presets")
            const presets = ShownDialog.scratchFolder("presets")
            bridge.presetFolder = presets.toString().replace("file://", "")
            const chosen = []
            win.presetFolderChosen.connect((folder) => chosen.push(String(folder)))

            // Cancelled: nothing called, the selection kept.
            mouseClick(child("folderKey"))
            tryCompare(dialog, "visible", true)
            tryVerify(() => ShownDialog.isOpen())
            compare(String(ShownDialog.folder()), String(presets), "starts in the preset folder")
            dialog.reject()
            tryCompare(dialog, "visible", false)
            compare(bridge.calls, ["refresh", "sync"])
            compare(win.sourceIndex, 1)

            // Accepted at once: the folder shown; a folder the bridge refuses is not handed on.
            mouseClick(child("folderKey"))
            tryVerify(() => ShownDialog.isOpen())
            ShownDialog.accept()
            tryCompare(dialog, "visible", false)
            compare(bridge.calls, ["refresh", "sync", "folder " + presets])
            compare(win.sourceIndex, -1)
            compare(chosen, [])

            // One the bridge takes is handed on for the page's dialogs.
            bridge.folderAccepted = true
            mouseClick(child("folderKey"))
            tryVerify(() => ShownDialog.isOpen())
            ShownDialog.accept()
            tryCompare(dialog, "visible", false)
            compare(chosen, [String(presets)])

            // The folder the page's dialogs used last comes first.
            const used = ShownDialog.scratchFolder("used last")
            win.presetDialogFolder = used
            mouseClick(child("folderKey"))
            tryVerify(() => ShownDialog.isOpen())
            compare(String(ShownDialog.folder()), String(used))
            dialog.reject()
            tryCompare(dialog, "visible", false)
        }
    }
}
