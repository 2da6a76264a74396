#pragma once

// The soak of the whole window: the real Main with the real core objects (the window
// harness) against the simulated processor over Bluetooth serial and a loopback release
// feed and preset catalogue, driven as a user drives it for a set number of cycles. A
// cycle takes these steps in this order:
//   connect  connects with the top bar's key and makes two live edits;
//   tour     selects every page in the drawer, and Music again (connected when connect
//            ran); the link is then disconnected;
//   about    opens the About card and closes it (close key or Escape in turn);
//   prompt   an automatic update check opens the update prompt; "Nanti" closes it;
//   preview  stages two built-in presets on the System page and previews each, with an
//            edit persisted into the preview;
//   mass     opens the mass-upload window (its opening syncs the preset catalogue) and
//            cancels it.
// A run may take only some of them, to find which one leaves something behind.
//
// The process figures (resident and private memory, the heap in use, threads, open
// descriptors, the window's items and objects) are printed after the warm-up and every
// few cycles. The gates: after the warm-up, private memory may grow by at most 8 MiB per
// 100 cycles (never less than 8 MiB), threads and descriptors not at all. The items and
// objects show whether the window itself keeps anything; they are printed, not gated,
// since a few objects are made once, late in a run.
//
// run() is called inside a test of a fixture that serves the feed (WindowSoakTest); the
// short variant of the suite and the long run of tools/run-soak.sh --window share it.

#include "../app/UpdaterFixture.h"
#include "link/DevicePerformanceMonitor.h"

#include <QString>
#include <QStringList>

namespace window_soak {

inline QStringList allSteps()
{
    return {QStringLiteral("connect"), QStringLiteral("tour"),    QStringLiteral("about"),
            QStringLiteral("prompt"),  QStringLiteral("preview"), QStringLiteral("mass")};
}

struct Options
{
    // The allocator's and the software GL driver's buffers fill for about 40 cycles before
    // the window's memory levels off.
    int warmUpCycles = 40;
    int cycles = 100;
    int reportEvery = 10;
    QStringList steps = allSteps(); // in any order: a cycle takes them in the order above
    // Prints the start-up figures of the studio beside a bare Qt Quick window's, each in
    // a process of its own (the start-up probe), before the soak.
    bool startupFigures = true;
};

struct Figures
{
    ResourceSample process;
    qint64 heapInUseBytes = 0; // what the C heap holds for the program (freed blocks excluded)
    int items = 0;             // items of the window's scene
    int objects = 0;           // objects below the window
};

struct Result
{
    Figures baseline; // after the warm-up
    Figures end;
    int cycles = 0;
    qint64 privateLimitBytes = 0;
    bool countsHeld = false; // threads and descriptors did not grow
    bool gatesHeld = false;  // and private memory stayed within its limit
};

// The process figures now; items and objects are counted under the window when given.
Figures measure(QObject *window = nullptr);
void printFigures(const char *moment, const Figures &figures);

// Each start-up probe run (the studio, a bare window) prints its own figures line.
void printStartupFigures();

class WindowSoakTest : public UpdaterTest
{
protected:
    // Serves a release newer than the studio and a catalogue of two presets.
    void SetUp() override;
    void TearDown() override;

    Result run(const Options &options);
};

} // namespace window_soak
