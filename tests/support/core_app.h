#pragma once
// The QCoreApplication of a test program, which the event loop, D-Bus
// connections and processes need: made at the first call, named after the
// test program, and never destroyed, so that no thread or connection of a test
// outlives it at exit.

#include <QCoreApplication>

namespace pel::test {

QCoreApplication& coreApp();

}  // namespace pel::test
