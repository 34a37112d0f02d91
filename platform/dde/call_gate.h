#pragma once
// One handler at a time for the calls of a server: a call that comes while a
// handler is still running (inside a modal box's event loop, say) is held,
// and the held calls run one after the other, in the order they came, once
// the outer handler has returned. However many calls come meanwhile, the
// stack stays one handler deep. At most `maxCalls` calls, with `maxBytes` of
// data between them, are held; a call beyond that is refused.
//
//   CallGate<Call> gate(10000, 128 MiB);
//   switch (gate.take(std::move(call), bytes, [&](const Call& c) { return run(c); })) ...
//
// The handler returns false when its owner (and with it the gate) was
// destroyed inside it; the gate then touches nothing more. A held call can be
// taken out again before it runs (takeHeldIf: its caller has given up).
//
// Plain C++: the server's TopicObject uses it for its D-Bus calls, the
// dispatcher's fuzz target for the pokes it makes.

#include <cstddef>
#include <deque>
#include <utility>

namespace pel::dde {

template <typename Call>
class CallGate {
 public:
  enum class Taken { Handled, Held, Refused, Ended };

  CallGate(std::size_t maxCalls, long long maxBytes) : m_maxCalls(maxCalls), m_maxBytes(maxBytes) {}

  // Runs `handle` on the call now, and then on the calls held meanwhile; or
  // holds the call while another handler runs; or refuses it (`Refused`: the
  // caller answers it). `Ended`: the owner was destroyed inside a handler.
  template <typename Handle>
  Taken take(Call call, long long bytes, Handle&& handle) {
    if (m_handling) {
      if (m_held.size() >= m_maxCalls || m_heldBytes + bytes > m_maxBytes) return Taken::Refused;
      m_heldBytes += bytes;
      m_held.push_back({std::move(call), bytes});
      return Taken::Held;
    }
    if (!run(call, handle)) return Taken::Ended;
    while (!m_held.empty()) {
      Held next = std::move(m_held.front());
      m_held.pop_front();
      m_heldBytes -= next.bytes;
      if (!run(next.call, handle)) return Taken::Ended;
    }
    return Taken::Handled;
  }

  bool handling() const { return m_handling; }
  std::size_t heldCount() const { return m_held.size(); }

  // The held calls `which` picks, taken out: they will never run.
  template <typename Which>
  std::deque<Call> takeHeldIf(Which&& which) {
    std::deque<Call> out;
    for (auto it = m_held.begin(); it != m_held.end();) {
      if (!which(it->call)) {
        ++it;
        continue;
      }
      m_heldBytes -= it->bytes;
      out.push_back(std::move(it->call));
      it = m_held.erase(it);
    }
    return out;
  }

  // The calls still held, taken out (for an owner that ends).
  std::deque<Call> takeHeld() {
    std::deque<Call> out;
    for (Held& h : m_held) out.push_back(std::move(h.call));
    m_held.clear();
    m_heldBytes = 0;
    return out;
  }

 private:
  struct Held {
    Call call;
    long long bytes;
  };

  template <typename Handle>
  bool run(const Call& call, Handle& handle) {
    m_handling = true;
    if (!handle(call)) return false;
    m_handling = false;
    return true;
  }

  std::size_t m_maxCalls;
  long long m_maxBytes;
  bool m_handling = false;
  std::deque<Held> m_held;
  long long m_heldBytes = 0;
};

}  // namespace pel::dde
