#pragma once
// Another user for the end-to-end tests that run as root: a user of the
// test's own, and a bus that both users may use (its policy lets every call
// through, so only the programs' own rules stand between the two users).
//
//   TestUser user;                        // removed when the test ends
//   SharedBus bus(root.folder());
//   run(setpriv, user.as({"gdbus", ...}), env);

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <sys/types.h>

namespace pel::test {

class TestUser {
 public:
  TestUser();
  ~TestUser();
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  bool ok() const { return m_made; }
  uid_t uid() const { return m_uid; }
  gid_t gid() const { return m_gid; }
  // The setpriv arguments that run `args` as this user, without root's groups.
  QStringList as(const QStringList& args) const;

 private:
  std::string m_name;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  bool m_made = false;
};

// A bus daemon in `folder` that any user may connect to and use.
class SharedBus {
 public:
  explicit SharedBus(const std::string& folder);
  ~SharedBus();
  SharedBus(const SharedBus&) = delete;
  SharedBus& operator=(const SharedBus&) = delete;

  bool ok() const { return !m_address.isEmpty(); }
  const QString& address() const { return m_address; }

 private:
  QProcess m_daemon;
  QString m_address;
};

}  // namespace pel::test
