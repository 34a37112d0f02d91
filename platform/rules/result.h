#pragma once
// Errors as the programs of the suite know them: a run-time error number of the
// classic Basic runtime (53 "File not found", 282 "No foreign application
// responded to a DDE initiate", ...). Every platform call that can fail returns a
// Status or a Result<T> that the caller must look at; the number is what a
// program's recovery block tests.

#include <string>
#include <utility>
#include <variant>

namespace pel {

// The run-time error numbers the suite meets.
namespace err {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int RenameAcrossDrives = 74;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int NoForeignApplication = 282;      // link: nobody answered
inline constexpr int ForeignApplicationRefused = 285; // link: server refused
inline constexpr int LinkTimeout = 286;               // link: no answer in time
inline constexpr int NoChannelOpen = 293;             // link: poke/request while closed
}  // namespace err

// One failure: the classic number and, for people, a short description.
struct Error {
  int number = 0;
  std::string detail;
};

// The classic message of an error number ("File not found" for 53).
std::string errorMessage(int number);

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : m_error(std::move(e)), m_failed(true) {}  // NOLINT: implicit on purpose
  explicit operator bool() const { return !m_failed; }
  bool ok() const { return !m_failed; }
  const Error& error() const { return m_error; }
  int number() const { return m_failed ? m_error.number : 0; }

 private:
  Error m_error;
  bool m_failed = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error e) : m_v(std::move(e)) {}      // NOLINT: implicit on purpose
  explicit operator bool() const { return m_v.index() == 0; }
  bool ok() const { return m_v.index() == 0; }
  T& value() { return std::get<0>(m_v); }
  const T& value() const { return std::get<0>(m_v); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(m_v); }
  int number() const { return ok() ? 0 : error().number; }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> m_v;
};

}  // namespace pel
