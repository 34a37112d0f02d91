// Reading the font configuration ahead (fonts_ahead.h). The reading happens
// once per process, so each case runs in a child process of its own, forked
// from a test process that has neither Qt nor fonts yet.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ui/fonts_ahead.h"
#include "ui/form.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// What a child process says on its pipe and how it ended.
struct Child {
  std::string said;
  int status = -1;
};

Child inChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string said = body();
    (void)!::write(pipeEnds[1], said.data(), said.size());
    ::close(pipeEnds[1]);
    std::_Exit(0);
  }
  ::close(pipeEnds[1]);
  Child child;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) child.said.append(buffer, std::size_t(n));
  ::close(pipeEnds[0]);
  ::waitpid(pid, &child.status, 0);
  return child;
}

void makeQt() {
  static int argc = 1;
  static char name[] = "fonts_ahead_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans", "Sans Serif"});
}

// The face the forms' design font becomes, as Qt matches it.
std::string designFace() {
  return QFontInfo(qt::font({"MS Sans Serif", 8.25, true})).family().toStdString();
}

bool severalProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

// A second start while the first reading runs starts nothing (a second thread
// in the first one's place would end the program); the first form to make its
// window waits for the reading; the face its text then gets is the one Qt
// matches in a process that did not read ahead.
TEST(FontsAheadTest, ReadOnceWaitedForByTheFirstWindowSameFace) {
  const Child plain = inChild([] {
    makeQt();
    return designFace();
  });
  ASSERT_TRUE(WIFEXITED(plain.status) && WEXITSTATUS(plain.status) == 0) << plain.status;
  ASSERT_FALSE(plain.said.empty());

  const Child ahead = inChild([] {
    readFontsAhead();
    readFontsAhead();
    const bool started = readingFonts();
    makeQt();
    Form form("Form1");
    form.window();  // makes the window, as showing does
    const bool waited = !readingFonts();
    return std::string(started ? "started" : "not started") + (waited ? " waited " : " not waited ") + designFace();
  });
  ASSERT_TRUE(WIFEXITED(ahead.status) && WEXITSTATUS(ahead.status) == 0) << ahead.status;
  EXPECT_EQ(ahead.said, std::string(severalProcessors() ? "started" : "not started") + " waited " + plain.said);
}

// A program that returns from main without ever making a window, the reading
// not waited for, ends as it meant to (not by the unjoined thread's abort).
TEST(FontsAheadTest, EndingWithoutAWindowWaitsForTheReading) {
  const Child child = inChild([]() -> std::string {
    readFontsAhead();
    std::exit(3);  // runs the static destructors, as returning from main does
  });
  ASSERT_TRUE(WIFEXITED(child.status)) << "ended by signal " << (WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0);
  EXPECT_EQ(WEXITSTATUS(child.status), 3);
}

// On one processor the reading would only take turns with the start-up: Qt
// reads the fonts itself, as without reading ahead.
TEST(FontsAheadTest, OneProcessorReadsNothingAhead) {
  const Child child = inChild([]() -> std::string {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) return "no affinity";
    readFontsAhead();
    return readingFonts() ? "started" : "not started";
  });
  EXPECT_EQ(child.said, "not started");
}

}  // namespace
}  // namespace pel::ui
