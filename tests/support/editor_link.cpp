#include "editor_link.h"

#include <QThread>
#include <atomic>

#include "dde/client.h"
#include "wait_for.h"

namespace pel::test {
namespace {

// Generous guards against a hung editor; no result depends on them.
constexpr int kLinkGuardMs = 20000;
constexpr int kNameGuardMs = 20000;
// The splash shows for four seconds; a little more lets it pass for sure.
constexpr int kPastSplashMs = 4300;

// Qt keeps connections by name within the process, so the counter gives every link its own.
QString uniqueName() {
  static std::atomic<int> n{0};
  return QString("pel_test_editor_link_%1").arg(++n);
}

std::string errorText(int number) { return "<error " + std::to_string(number) + ">"; }

}  // namespace

EditorLink::EditorLink(const std::string& busAddress)
    : m_name(uniqueName()),
      m_connection(QDBusConnection::connectToBus(QString::fromStdString(busAddress), m_name)) {}

EditorLink::~EditorLink() { disconnect(); }

void EditorLink::disconnect() {
  // Qt closes a connection once no QDBusConnection refers to it, so the member is replaced first.
  // The destructor repeats this harmlessly after an explicit call.
  m_connection = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(m_name);
}

Result<std::string> EditorLink::tryCommand(const std::string& text) {
  dde::Client link(m_connection);
  // The braced list makes all three calls, in order, before the loop checks any; the error
  // returned is the earliest.
  for (Status s : {link.open("Pelhost|Form2", "text2"), link.poke("?"), link.poke(QString::fromStdString(text))}) {
    if (!s) return s.error();
  }
  link.close();
  if (Status s = link.open("Pelhost|Form2", "text1"); !s) return s.error();
  Result<QString> r = link.request();
  if (!r) return r.error();
  return r->toStdString();
}

std::string EditorLink::command(const std::string& text) {
  Result<std::string> r = tryCommand(text);
  return r ? *r : errorText(r.number());
}

Result<std::string> EditorLink::request(const char* item) {
  dde::Client link(m_connection);
  if (Status s = link.open("Pelhost|Form2", item); !s) return s.error();
  Result<QString> r = link.request();
  if (!r) return r.error();
  return r->toStdString();
}

std::string EditorLink::box(const char* item) {
  Result<std::string> r = request(item);
  return r ? *r : errorText(r.number());
}

std::string EditorLink::waitForName(const std::function<bool(const std::string&)>& wanted) {
  std::string name;
  waitFor(
      [&] {
        Result<std::string> r = tryCommand("?GetFileName");
        if (r) name = *r;
        return r && wanted(name);
      },
      kNameGuardMs, 100);
  return name;
}

std::string EditorLink::waitForFirstWindow(const std::function<bool()>& splashPassed) {
  if (splashPassed) {
    waitFor(splashPassed, kLinkGuardMs);
  } else {
    waitFor([&] { return static_cast<bool>(dde::Client(m_connection).open("Pelhost|Form2", "text2")); }, kLinkGuardMs,
            50);
    QThread::msleep(kPastSplashMs);
  }
  return waitForName([](const std::string& name) { return !name.empty(); });
}

Status EditorLink::openInNewWindow(const std::string& dosPath) {
  waitForNextSecond();
  dde::Client link(m_connection);
  if (Status s = link.open("Pelhost|Form2", "text2"); !s) return s;
  return link.poke(QString::fromStdString(dosPath));
}

}  // namespace pel::test
