#pragma once
// Another user for the end-to-end tests that run as root: a uid and gid that
// no account and no group of the machine has, taken on through setpriv, and a
// bus that both users may use (its policy lets every call through, so only the
// programs' own rules stand between the two users). The machine's accounts
// are left as they are: nothing is added, so a killed test leaves nothing.
// Having no account, the user has no home either: a test gives it HOME (and
// whatever else it needs) in a folder the user owns.
//
//   TestUser user;
//   SharedBus bus(root.folder(), user);
//   run(setpriv, user.as({"gdbus", ...}), env);

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>
#include <sys/types.h>

namespace pel::test {

class TestUser {
 public:
  TestUser();

  // Whether an id that no account and no group has was found.
  bool ok() const { return m_found; }
  uid_t uid() const { return m_uid; }
  gid_t gid() const { return m_gid; }
  // The setpriv arguments that run `args` as this user, without root's groups.
  QStringList as(const QStringList& args) const;
  // Gives the user a home in `env`, as no account gives it one: `folder`
  // (made when missing) as HOME and a folder in it as XDG_RUNTIME_DIR, both
  // the user's own. Whether both are.
  bool giveHome(const std::string& folder, QProcessEnvironment& env) const;

 private:
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  bool m_found = false;
};

// A bus daemon in `folder` that any user, `user` too, may connect to and use.
// The daemon lets in only users it can look up, so it alone is shown an
// account for `user`, in a mount namespace of its own that no change of the
// machine's account files undoes (see the constructor).
class SharedBus {
 public:
  SharedBus(const std::string& folder, const TestUser& user);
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
