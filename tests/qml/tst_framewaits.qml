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
    width: 200
    height: 200

    Component {
        id: spinnerComponent
        Rectangle {
            width: 40
            height: 40
            color: "teal"
            NumberAnimation on rotation {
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
            const before = spinner.rotation
            verify(Frames.waitForFrame(spinner), "frame " + i)
            if (spinner.rotation !== before)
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
