#pragma once

// Waiting for rendered frames, safe with the threaded render loop. frameSwapped comes from
// the render thread: a QSignalSpy would be called there directly and could be written to
// while it is destroyed. The count is made on the window's thread by a queued call and lives
// on the heap, because such a call may still arrive after the wait has returned.

#include <QObject>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace t388test {

// Asks the window for frames and waits until count of them have been swapped, each asked
// for after the one before it was drawn. False when they did not come within timeoutMs.
inline bool waitForSwappedFrames(QQuickWindow *window, int count = 1, int timeoutMs = 5000)
{
    if (!window)
        return false;
    auto frames = std::make_shared<int>(0);
    const QMetaObject::Connection counter =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; });
    window->update();
    const bool swapped = QTest::qWaitFor(
        [&] {
            if (*frames > 0 && *frames < count)
                window->update();
            return *frames >= count;
        },
        timeoutMs);
    QObject::disconnect(counter);
    return swapped;
}

} // namespace t388test
