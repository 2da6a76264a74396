import QtQuick
import QtQuick.Controls
import QtTest
import VelquartStudio
import StudioTest

// The About card over a window-sized scene: version chip, placement, the ways it closes,
// its fades, the close key's tool tip and the two link rows (recorded, no browser starts).
Item {
    id: scene
    width: 1000
    height: 700

    property int pressesBelow: 0

    // A control beneath the card: a press outside the card must not reach it.
    MouseArea {
        id: below
        anchors.fill: parent
        onPressed: scene.pressesBelow += 1
    }

    Component {
        id: aboutComponent
        AboutDialog {}
    }

    TestCase {
        id: testCase
        name: "AboutDialog"
        when: windowShown

        property string savedVersion

        function initTestCase() { savedVersion = Qt.application.version }
        function cleanupTestCase() { Qt.application.version = savedVersion }

        function init() {
            Qt.application.version = "1.0.2"
            LinkRecorder.clear()
            scene.pressesBelow = 0
            scene.forceActiveFocus()
        }

        function openCard() {
            const card = createTemporaryObject(aboutComponent, scene)
            verify(card)
            card.open()
            tryCompare(card, "opened", true)
            return card
        }

        function part(card, name) {
            const item = findChild(card.contentItem, name)
            verify(item, name)
            return item
        }

        function test_versionChip_data() {
            return [
                { tag: "release", version: "1.0.2", shown: "Versi: 1.0.2" },
                { tag: "empty", version: "", shown: "Versi: 0.0.0" },
            ]
        }

        function test_versionChip(data) {
            Qt.application.version = data.version
            const card = openCard()
            compare(part(card, "versionText").text, data.shown)
        }

        function test_longVersionRunsPastTheChipCentred() {
            Qt.application.version = "1.0.2-beta.42+build.20261214"
            const card = openCard()
            const chip = part(card, "versionChip")
            const text = part(card, "versionText")
            compare(chip.width, 92)
            verify(text.width > chip.width)
            fuzzyCompare(text.x + text.width / 2, chip.width / 2, 0.5)
            compare(text.elide, Text.ElideNone)
        }

        function test_identityTexts() {
            const card = openCard()
            compare(card.applicationName, "Velquart T388")
            compare(part(card, "title").text, "Velquart T388")
            compare(part(card, "subtitle").text, "Control & Tuning Studio untuk ZEM Pro T388 Karaoke Processor")
            compare(card.width, 560)
            compare(card.height, 482)
            compare(card.padding, 0)
        }

        function test_centredOnWholePixels_data() {
            return [
                { tag: "even", width: 1000, height: 700 },
                { tag: "odd", width: 1001, height: 703 },
            ]
        }

        function test_centredOnWholePixels(data) {
            const card = openCard()
            const window = scene.Window.window
            const overlay = card.parent
            window.width = data.width
            window.height = data.height
            tryCompare(overlay, "width", data.width)
            tryCompare(overlay, "height", data.height)
            compare(card.x, Math.round((data.width - 560) / 2))
            compare(card.y, Math.round((data.height - 482) / 2))
            window.width = 1000
            window.height = 700
        }

        function test_escapeCloses_data() {
            return [
                { tag: "card focused", focusCloseKey: false },
                { tag: "close key focused", focusCloseKey: true },
            ]
        }

        function test_escapeCloses(data) {
            const card = openCard()
            if (data.focusCloseKey) {
                part(card, "closeButton").forceActiveFocus()
                verify(part(card, "closeButton").activeFocus)
            }
            keyClick(Qt.Key_Escape)
            tryCompare(card, "visible", false)
        }

        function test_pressOutsideClosesAndStopsThere() {
            const card = openCard()
            mousePress(scene, 10, 10)
            mouseRelease(scene, 10, 10)
            tryCompare(card, "visible", false)
            compare(scene.pressesBelow, 0)
        }

        function test_pressInsideKeepsOpen() {
            const card = openCard()
            const content = card.contentItem
            mouseClick(content, 200, 200)
            wait(150)
            verify(card.opened)
            compare(scene.pressesBelow, 0)
        }

        function test_closeKeyByKeyboard_data() {
            return [
                { tag: "space", key: Qt.Key_Space },
                { tag: "return", key: Qt.Key_Return },
                { tag: "enter", key: Qt.Key_Enter },
            ]
        }

        function test_closeKeyByKeyboard(data) {
            const card = openCard()
            const closeKey = part(card, "closeButton")
            // The close key is the card's only stop in the Tab chain.
            keyClick(Qt.Key_Tab)
            verify(closeKey.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(closeKey.activeFocus)
            keyClick(data.key)
            tryCompare(card, "visible", false)
        }

        function test_closeKeyClick() {
            const card = openCard()
            mouseClick(part(card, "closeButton"))
            tryCompare(card, "visible", false)
        }

        function test_closeToolTip() {
            const card = openCard()
            const closeKey = part(card, "closeButton")
            mouseMove(closeKey, 15, 15)
            compare(closeKey.ToolTip.delay, 300)
            tryCompare(closeKey.ToolTip.toolTip, "visible", true, 2000)
            compare(closeKey.ToolTip.text, "Close")
            mouseMove(scene, 5, 5)
            tryCompare(closeKey.ToolTip.toolTip, "visible", false)
        }

        // Opacity fades in over 130 ms and out over 90 ms. The animation clock starts on
        // the next frame, so only loose lower bounds tell a fade from a jump. The waits'
        // ceilings are generous: a loaded machine may draw no frame for seconds.
        function test_fades() {
            const stepWaitMs = 30000
            const card = createTemporaryObject(aboutComponent, scene)
            let started = Date.now()
            card.open()
            verify(card.visible)
            verify(card.opacity < 1)
            tryCompare(card, "opened", true, stepWaitMs)
            verify(Date.now() - started >= 80, "fade in took " + (Date.now() - started) + " ms")
            compare(card.opacity, 1)
            started = Date.now()
            card.close()
            verify(card.visible)
            tryVerify(() => card.opacity < 1, stepWaitMs)
            tryCompare(card, "visible", false, stepWaitMs)
            verify(Date.now() - started >= 50, "fade out took " + (Date.now() - started) + " ms")
        }

        function test_linkRows_data() {
            return [
                { tag: "channel", row: "channelRow", url: AboutLinks.channelUrl, title: "Velquart" },
                { tag: "shop", row: "shopRow", url: AboutLinks.shopUrl, title: "Beli ZEM Pro T388" },
            ]
        }

        function test_linkRows(data) {
            const card = openCard()
            const row = part(card, data.row)
            compare(findChild(row, "rowTitle").text, data.title)
            verify(data.url.startsWith("https://"), data.url)
            verify(findChild(row, "serviceLabel").text.length > 0)
            compare(findChild(row, "serviceLabel").text, findChild(row, "serviceLabel").text.toUpperCase())
            // Badge at the left, the texts right after it, the arrow at the right end.
            const label = findChild(row, "serviceLabel")
            const arrow = findChild(row, "arrow")
            fuzzyCompare(label.mapToItem(row, 0, 0).x, 12 + 38 + 12, 0.5)
            fuzzyCompare(arrow.mapToItem(row, arrow.width, 0).x, row.width - 12, 0.5)

            mouseClick(row, 100, 30, Qt.RightButton)
            mouseClick(row, 100, 30, Qt.MiddleButton)
            compare(LinkRecorder.count, 0)
            mouseClick(row, 100, 30)
            compare(LinkRecorder.urls, [data.url])
            wait(120)
            verify(card.opened)
        }

        function test_linkRowHover() {
            const card = openCard()
            const row = part(card, "channelRow")
            const title = findChild(row, "rowTitle")
            const arrow = findChild(row, "arrow")
            compare(title.color, Theme.textSoft)
            compare(arrow.color, Theme.textFaint)
            mouseMove(row, 100, 30)
            compare(title.color, Theme.text)
            compare(arrow.color, Theme.accent)
            tryCompare(row, "color", Qt.color("#151E24"))
            tryCompare(row.border, "color", Qt.color("#485861"))
            mouseMove(scene, 5, 5)
            compare(arrow.color, Theme.textFaint)
            tryCompare(row, "color", Qt.color("#0C1217"))
        }

        function test_linkRowsTakeNoKeyboardFocus() {
            const card = openCard()
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Tab)
                verify(part(card, "closeButton").activeFocus)
            }
        }
    }
}
