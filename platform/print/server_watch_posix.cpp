#include <arpa/inet.h>
#include <cups/cups.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "print/server_watch.h"

namespace pel::print {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeadlineMs = 10000;
// How often the watch looks, and shuts again the connections that libcups
// makes anew to a mute server while a call is still in it.
constexpr auto kLook = std::chrono::milliseconds(50);
// A call that still has not returned this long after the server was given
// up on is not waiting on a connection (a name lookup that hangs, say): the
// program says so and ends.
constexpr auto kLastResort = std::chrono::seconds(5);

int deadlineFromEnvironment() {
  const char* v = std::getenv("PELMORA_PRINT_SERVER_DEADLINE_MS");
  if (v == nullptr || *v == '\0') return kDeadlineMs;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  if (*end != '\0' || ms <= 0) return kDeadlineMs;
  return static_cast<int>(std::min<long>(ms, kDeadlineMs));
}

// The address of a socket's peer, as bytes to compare.
struct Peer {
  int family = AF_UNSPEC;
  std::string bytes;
};

Peer peerOf(const sockaddr_storage& a) {
  Peer p;
  p.family = a.ss_family;
  if (a.ss_family == AF_UNIX) {
    const auto& u = reinterpret_cast<const sockaddr_un&>(a);
    p.bytes.assign(u.sun_path, strnlen(u.sun_path, sizeof u.sun_path));
  } else if (a.ss_family == AF_INET) {
    const auto& i = reinterpret_cast<const sockaddr_in&>(a);
    p.bytes.assign(reinterpret_cast<const char*>(&i.sin_addr), sizeof i.sin_addr);
    p.bytes.append(reinterpret_cast<const char*>(&i.sin_port), sizeof i.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& i = reinterpret_cast<const sockaddr_in6&>(a);
    p.bytes.assign(reinterpret_cast<const char*>(&i.sin6_addr), sizeof i.sin6_addr);
    p.bytes.append(reinterpret_cast<const char*>(&i.sin6_port), sizeof i.sin6_port);
  }
  return p;
}

// The addresses the server's name stands for.
std::vector<Peer> serverPeers(const std::string& server, int defaultPort) {
  std::vector<Peer> peers;
  if (server.starts_with('/')) {
    peers.push_back({AF_UNIX, server});
    return peers;
  }
  std::string host = server;
  std::string port = std::to_string(defaultPort);
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close != std::string::npos) {
      if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
      host = host.substr(1, close - 1);
    }
  } else if (const std::size_t colon = host.rfind(':');
             colon != std::string::npos && host.find(':') == colon) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return peers;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    sockaddr_storage s{};
    std::memcpy(&s, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof s));
    peers.push_back(peerOf(s));
  }
  ::freeaddrinfo(list);
  return peers;
}

// Shuts every connection of this process whose peer is one of `peers`.
void shutConnections(const std::vector<Peer>& peers) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return;
  while (dirent* e = ::readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), &length) != 0) continue;
    const Peer p = peerOf(a);
    for (const Peer& s : peers) {
      if (s.family == p.family && s.bytes == p.bytes) {
        (void)::shutdown(static_cast<int>(fd), SHUT_RDWR);
        break;
      }
    }
  }
  ::closedir(fds);
}

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  int guards = 0;
  Clock::time_point since;
  std::atomic<bool> mute{false};
  std::string server;
  int port = 631;
  int deadlineMs = kDeadlineMs;
};

State& state() {
  static State s;
  return s;
}

void watch() {
  State& s = state();
  std::vector<Peer> peers;
  bool resolved = false;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.changed.wait_for(lock, kLook);
    if (s.guards == 0) continue;
    const Clock::time_point now = Clock::now();
    const auto waited = now - s.since;
    if (!s.mute && waited < std::chrono::milliseconds(s.deadlineMs)) continue;
    s.mute = true;
    if (!resolved) {
      lock.unlock();
      peers = serverPeers(s.server, s.port);
      lock.lock();
      resolved = true;
    }
    shutConnections(peers);
    if (waited > std::chrono::milliseconds(s.deadlineMs) + kLastResort) {
      std::fprintf(stderr, "print: the print server %s does not answer.\n", s.server.c_str());
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }
}

}  // namespace

ServerWatch::ServerWatch() {
  State& s = state();
  // Read on the program's own thread: libcups keeps its settings per thread.
  const char* server = cupsServer();
  s.server = server != nullptr ? server : "";
  s.port = ippPort();
  // libcups keeps the port apart from the name of a server on the network.
  if (!s.server.empty() && !s.server.starts_with('/') && s.server.find(':') == std::string::npos) {
    s.server += ":" + std::to_string(s.port);
  }
  s.deadlineMs = deadlineFromEnvironment();
  std::thread(watch).detach();
}

ServerWatch& ServerWatch::instance() {
  static ServerWatch watch;
  return watch;
}

ServerWatch::Guard::Guard() {
  (void)instance();
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.guards++ == 0) s.since = Clock::now();
}

ServerWatch::Guard::~Guard() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  --s.guards;
}

void ServerWatch::beat() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.since = Clock::now();
}

bool ServerWatch::mute() const { return state().mute; }
const std::string& ServerWatch::server() const { return state().server; }
int ServerWatch::deadlineMs() const { return state().deadlineMs; }

}  // namespace pel::print
