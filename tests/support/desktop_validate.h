#pragma once
// desktop-file-validate on one file the Start-menu mirror wrote: its exit
// status and what it said, less the one hint the mirror's entries draw on
// purpose (their category is the mirror's own, X-Pelmora-StartMenu, so that no
// desktop lists them a second time: platform/desktop/start_menu_mirror.h).
//
//   const pel::test::Validated v = pel::test::validateMirrorFile(path);
//   EXPECT_EQ(v.status, 0) << v.said;
//   EXPECT_EQ(v.said, "");

#include <string>

namespace pel::test {

struct Validated {
  int status = -1;  // -1: the validator did not run to its end
  std::string said;
};

// Whether the validator is installed (Debian: desktop-file-utils).
bool haveDesktopFileValidate();

Validated validateMirrorFile(const std::string& path);

}  // namespace pel::test
