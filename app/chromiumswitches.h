#pragma once
// The web engine's Chromium switches that the program itself sets. Qt WebEngine takes them from
// the environment variable QTWEBENGINE_CHROMIUM_FLAGS (besides the command line), which it reads
// when the first web view is made; each switch is appended there once, and a switch of the same
// name that the user already set stays as the user set it.
//
// Thread: the GUI thread, at start-up before any web view exists. Owner: none (free function).
#include <QByteArray>

namespace ChromiumSwitches {

constexpr const char* FlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// Adds "<name>=<value>" to the flags unless a switch called name is there already.
void add(const QByteArray& name, const QByteArray& value);

} // namespace ChromiumSwitches
