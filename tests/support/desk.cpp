#include "desk.h"

#include <gtest/gtest.h>

#include "core_app.h"

namespace pel::test {

Desk::Desk(Options options) : m_options(options), m_work(m_root.host("work")) {}

Desk::Desk() : Desk(Options()) {}

Desk::~Desk() = default;

bool Desk::ready() {
  coreApp();
  // gtest's ASSERT and SKIP return from the function they are in: each runs
  // in a lambda of its own, and false then makes the test's SetUp (or body)
  // return as well.
  [&] { ASSERT_TRUE(m_bus.ok()) << m_bus.error(); }();
  if (!m_bus.ok()) return false;
  if (!m_x.ok()) {
    [] { GTEST_SKIP() << kNoDisplay; }();
    return false;
  }
  m_root.makeFolder(m_work);
  if (m_options.windowManager) {
    m_wm = std::make_unique<WindowManager>(m_x.display(), m_root.host("wm"));
    if (!m_wm->installed()) {
      [&] { GTEST_SKIP() << m_wm->error(); }();
      return false;
    }
    [&] { ASSERT_TRUE(m_wm->ok()) << m_wm->error(); }();
    if (!m_wm->ok()) return false;
  }
  return true;
}

ProgramEnv Desk::env() const { return ProgramEnv(m_root).bus(m_bus.address()).display(m_x.display()).uiLog(uiLog()); }

}  // namespace pel::test
