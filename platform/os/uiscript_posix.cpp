/*
 * Hands out scripted answers and appends log lines, with the environment read anew on each call.
 * Taking an answer and logging both open the lock file first and the data file second, and hold
 * the lock until they return. Taking an answer reads the whole script, cuts off its first line and
 * writes the remainder back in place. Logging turns the fields into one JSON line before it takes
 * the lock. Failures are not reported: the caller gets no answer, or the log line may be missing
 * or incomplete.
 */
#include "os/uiscript.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pel::uiscript {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// Holds the exclusive lock shared by every process of a test while alive.
class Lock {
 public:
  explicit Lock(const std::string& path) {
    // A flock lock belongs to the open file, not to the process: a started program that inherited
    // the descriptor would keep the lock after this process closed its own, hence O_CLOEXEC.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The script comes first so that, with both variables set, answers and log lines share one lock.
std::string lockPath() {
  if (auto script = variable("PELMORA_UI_SCRIPT")) return *script + ".lock";
  if (auto log = variable("PELMORA_UI_LOG")) return *log + ".lock";
  return {};
}

bool readAll(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// A pwrite may store fewer bytes than asked, so the loop goes on from where it stopped; the
// descriptor's own offset, left at the end by readAll, plays no part.
bool writeAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

void appendEscaped(std::string& out, const std::string& text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    switch (c) {
      case '"': out += "\\\""; ++p; continue;
      case '\\': out += "\\\\"; ++p; continue;
      case '\b': out += "\\b"; ++p; continue;
      case '\f': out += "\\f"; ++p; continue;
      case '\n': out += "\\n"; ++p; continue;
      case '\r': out += "\\r"; ++p; continue;
      case '\t': out += "\\t"; ++p; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++p;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    // Text is UTF-8 and passes through; a byte that is not part of a
    // well-formed sequence would make the line invalid JSON, so it becomes
    // U+FFFD.
    int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // The length is checked first, so the loop below never reads past the end of a text cut off
    // within a sequence.
    bool ok = n > 0 && end - p >= n;
    for (int i = 1; ok && i < n; ++i) ok = (p[i] & 0xC0) == 0x80;
    // After E0 a second byte below A0 is an overlong form, and after ED one above 9F is a
    // surrogate. ED A0 80 thus fails, and as only one byte is skipped each time, it yields three
    // U+FFFD.
    if (ok && n == 3) ok = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] > 0x9F);
    // Likewise F0 with a second byte below 90 is overlong, and F4 with one above 8F lies past
    // U+10FFFF.
    if (ok && n == 4) ok = !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] > 0x8F);
    if (ok) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
      p += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++p;
    }
  }
  out += '"';
}

}  // namespace

bool scripted() { return variable("PELMORA_UI_SCRIPT").has_value(); }
bool logging() { return variable("PELMORA_UI_LOG").has_value(); }

std::optional<std::string> takeAnswer() {
  const auto script = variable("PELMORA_UI_SCRIPT");
  if (!script) return std::nullopt;
  Lock lock(lockPath());
  if (!lock.held()) return std::nullopt;

  const int fd = ::open(script->c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string all;
  std::optional<std::string> answer;
  if (readAll(fd, all) && !all.empty()) {
    // For "yes\r\nno" lf is 4 and next is 5: the answer is "yes" and "no" stays. A last line
    // without a line end is taken whole.
    const std::size_t lf = all.find('\n');
    const std::size_t next = lf == std::string::npos ? all.size() : lf + 1;
    std::string line = all.substr(0, lf == std::string::npos ? all.size() : lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The rest moves to the front of the same file, so that a reader that
    // holds the lock next sees it whole.
    const std::string rest = all.substr(next);
    // The shorter remainder overwrites the start, and the truncation then drops the old tail:
    // "a\nbc\n" becomes "bc\n" plus two stale bytes, cut at 3. The answer is given out only when
    // both steps succeed.
    if (writeAll(fd, rest.data(), rest.size(), 0) &&
        ::ftruncate(fd, static_cast<off_t>(rest.size())) == 0) {
      answer = std::move(line);
    }
  }
  ::close(fd);
  return answer;
}

std::string jsonLine(const LogFields& fields) {
  std::string line = "{";
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) line += ',';
    first = false;
    appendEscaped(line, name);
    line += ':';
    if (const auto* text = std::get_if<std::string>(&value)) {
      appendEscaped(line, *text);
    } else {
      line += std::to_string(std::get<std::int64_t>(value));
    }
  }
  line += '}';
  return line;
}

void log(const LogFields& fields) {
  const auto path = variable("PELMORA_UI_LOG");
  if (!path) return;
  const std::string line = jsonLine(fields) + "\n";
  Lock lock(lockPath());
  if (!lock.held()) return;
  // Unlike the script, the log is created when missing; O_APPEND puts each write at the current
  // end, after the lines of other processes.
  const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* data = line.data();
  std::size_t size = line.size();
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace pel::uiscript
