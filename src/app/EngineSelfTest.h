#pragma once

// The "--engine-self-test" checks: the engine's setters, its hydration from a synthetic
// active memory, and (in StudioMain) stepping the interface through every section.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

class StudioEngine;

// Writers of the synthetic active memory. Device addresses map to image bytes as the
// device does; writes outside the image are ignored.
void writeDeviceByte(QByteArray &image, int address, int value);
void writeDeviceWord(QByteArray &image, int address, int value);
void writeAsciiField(QByteArray &image, int offset, int length, const QByteArray &latin1);
void writeEqRecord(QByteArray &image, int sectionBase, int band, int frequency, int qByte, int flagsByte, int gainByte);

// The ten mode names and the whole 939-byte fixture image the hydration test feeds in.
const QStringList &engineFixtureModeNames();
QByteArray engineFixtureImage();

// Phase 1: setters on the engine and the music band model; false when a value is off.
// A test may act on the engine between the edits and the checks.
bool runEngineSetterTest(StudioEngine &engine, const std::function<void(StudioEngine &)> &beforeChecks =
                                                   std::function<void(StudioEngine &)>());
// Phase 2: hydrates the image and checks the state map, typed values and band models in
// order; false at the first mismatch (including any state edit during the hydration).
bool runEngineHydrationTest(StudioEngine &engine, const QByteArray &image);

// The 21 section indexes the navigation test writes to the window, one per 90 ms tick.
const QVector<int> &engineSelfTestSections();
