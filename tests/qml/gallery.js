// Helpers for gallery tests: wait for the animations of a state to end, and grab an item
// into a PNG in the gallery folder, waiting for the asynchronous grab through the test case.
// The grab result lives only inside its callback, so the file is written there.

// Fixed waits catch animations mid-way on a loaded machine: wait for the window to stop
// drawing instead.
function settle(testCase, item) {
    testCase.verify(Gallery.settle(item), "animations of " + item + " ended");
}

function save(testCase, folder, item, fileName) {
    const path = folder + "/" + fileName;
    let done = false, written = false;
    if (!item.grabToImage(function (result) { written = result.saveToFile(path); done = true; }))
        testCase.fail("cannot grab " + item);
    testCase.tryVerify(() => done, 5000, "grab of " + item);
    testCase.verify(written, "write " + path);
    return path;
}
