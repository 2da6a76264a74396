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
    width: 400
    height: 300

    // Blended shapes turning and an animator, as in the reverb field: the render thread swaps
    // frames of its own while a wait is ending.
    Component {
        id: spinnerComponent
        Item {
            width: 400
            height: 300
            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    width: 380 - 30 * index
                    height: 280 - 30 * index
                    radius: 40
                    antialiasing: true
                    color: Qt.rgba(0.1, 0.5 + index / 15, 0.6, 0.2)
                    border.width: 3
                    border.color: "white"
                    rotation: parent.turn + index
                }
            }
            // An animator: the render thread draws and swaps its frames on its own.
            Rectangle {
                anchors.centerIn: parent
                width: 120
                height: 120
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
        // Hundreds of waits, each torn down while the next frame may already be on its way.
        let moved = 0
        for (let i = 0; i < 200; ++i) {
            const before = spinner.turn
            verify(Frames.waitForFrame(spinner), "frame " + i)
            if (spinner.turn !== before)
                ++moved
        }
        // Frames were drawn meanwhile: the loop, which steps once per frame, went on.
        verify(moved > 0)
    }

    // A scene with nothing to draw still gets its frame: the wait asks for one. The ceiling
    // is generous, as a loaded machine may draw no frame for seconds; without the request
    // no frame comes at all.
    function test_stillSceneGetsAFrame() {
        const still = createTemporaryObject(stillComponent, testCase)
        verify(still)
        for (let i = 0; i < 20; ++i)
            verify(Frames.waitForFrame(still, 30000), "frame " + i)
    }

    function test_noWindowNoFrame() {
        verify(!Frames.waitForFrame(null))
        const loose = stillComponent.createObject(null)
        verify(!Frames.waitForFrame(loose))
        loose.destroy()
    }
}
