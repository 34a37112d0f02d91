/*
 * Builds one QCoreApplication from static arguments, since Qt keeps referring to them afterwards.
 */
#include "core_app.h"

#include <cerrno>

namespace pel::test {

QCoreApplication& coreApp() {
  static int argc = 1;
  static char* argv[] = {program_invocation_short_name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

}  // namespace pel::test
