import QtQuick
import QtTest
import StudioTest

// Frames.waitForFrame, the frame wait every component test uses: it must survive a window
// that swaps frames all the time, as the reverb field's endless loops make it do (the
// render thread reports each swap while the wait is being torn down).
TestCase {
    id: testCase
    name: "FrameWaits"
    when: windowShown
    visible: true
    width: 900
    height: 700

    // Layers of large blended shapes turning and an animator, as in the reverb field: the
    // render thread swaps frames of its own while a wait is ending.
    Component {
        id: spinnerComponent
        Item {
            width: 900
            height: 700
            Repeater {
                model: 24
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    width: 880 - 12 * index
                    height: 680 - 12 * index
                    radius: 90
                    antialiasing: true
                    color: Qt.rgba(0.1, 0.5 + index / 60, 0.6, 0.12)
                    border.width: 3
                    border.color: "white"
                    rotation: parent.turn + index
                }
            }
            // An animator: the render thread draws and swaps its frames on its own.
            Rectangle {
                anchors.centerIn: parent
                width: 300
                height: 300
                radius: 40
                color: "orange"
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
            property real turn: 0
            NumberAnimation on turn {
                from: 0
                to: 360
                duration: 700
                loops: Animation.Infinite
            }
        }
    }

    Component {
        id: stillComponent
        Rectangle {
            width: 40
            height: 40
            color: "teal"
        }
    }

    function test_waitsWhileAnimationsSwapFrames() {
        const spinner = createTemporaryObject(spinnerComponent, testCase)
        verify(spinner)
        // Hundreds of waits, each torn down while the next frame is already on its way.
        let turned = 0
        for (let i = 0; i < 400; ++i) {
            const before = spinner.turn
            verify(Frames.waitForFrame(spinner), "frame " + i)
            if (spinner.turn !== before)
                ++turned
        }
        // The animation steps once per frame: the waits saw the frames go by.
        verify(turned > 300, turned + " of 400 waits saw the loop move")
    }

    // A scene with nothing to draw still gets its frame: the wait asks for one.
    function test_stillSceneGetsAFrame() {
        const still = createTemporaryObject(stillComponent, testCase)
        verify(still)
        for (let i = 0; i < 20; ++i)
            verify(Frames.waitForFrame(still, 2000), "frame " + i)
    }

    function test_noWindowNoFrame() {
        verify(!Frames.waitForFrame(null))
        const loose = stillComponent.createObject(null)
        verify(!Frames.waitForFrame(loose))
        loose.destroy()
    }
}
