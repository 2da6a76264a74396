// Waits for motion to end before a test reads a position that it then presses, drags from or
// compares. A wheel's scroll or a flick runs on after the event that started it, for longer
// on a busy machine: a position read mid-way is not where the view comes to rest, and a press
// on a view still moving only stops it.
.pragma library

// Until the view has stopped (no drag, flick or wheel scroll under way) and its content has
// not moved between two polls.
function waitForStill(testCase, view, timeoutMs) {
    let last = null
    testCase.tryVerify(() => {
        const here = view.contentX + "," + view.contentY
        const still = !view.moving && !view.flicking && !view.dragging && here === last
        last = here
        return still
    }, timeoutMs || 5000, "the view came to rest")
}
