#pragma once
// Internal to the layer: a print server that takes a request and never
// answers it is given up on within the deadline, instead of holding the
// program for the minutes libcups would wait.
//
//   {
//     ServerWatch::Guard guard;                    // the deadline runs from here
//     names = QPrinterInfo::availablePrinterNames();
//   }
//   if (ServerWatch::instance().mute()) ...       // "The print server ... does not answer"
//
// A thread of its own watches the calls made under a guard: when one has
// been waiting for the deadline (from the guard's start, or from the last
// beat() of a guard that beats, as the print dialog's event loop does), it
// shuts this process's connections to the print server, so that the waiting
// call returns with an error, and from then on the server counts as mute.
// Each guard is a fresh deadline: a server that hangs at a later request is
// given up on as one that hangs at the first.
//
// The deadline is 10 seconds; PELMORA_PRINT_SERVER_DEADLINE_MS may make it
// shorter (tests), never longer.

#include <string>

namespace pel::print {

class ServerWatch {
 public:
  static ServerWatch& instance();

  class Guard {
   public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };

  // The calls under the guard are making progress: the deadline starts again.
  void beat();
  // Whether a request went unanswered for the deadline.
  bool mute() const;
  // The server, as CUPS names it ("/run/cups/cups.sock", "printhost:631").
  const std::string& server() const;
  int deadlineMs() const;

 private:
  ServerWatch();
};

}  // namespace pel::print
