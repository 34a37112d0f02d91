#pragma once
// Internal to the layer: the printers of the print server (CUPS: its default
// server, or the one CUPS_SERVER names) and a printer's own defaults, asked
// of libcups itself, as Qt's print support takes them.
//
//   const Printers printers;                                    // asks the server
//   printers.names()                                            // "office", "office/draft"
//   std::optional<PrinterDefaults> d = printers.defaults("office");
//
// The caller guards each call (server_watch.h).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "print/page_geometry.h"

namespace pel::print {

struct PrinterDefaults {
  // The printer's default page, portrait, with its printable margins.
  PageGeometry page;
  // The job's options for those defaults (one-sided).
  std::vector<std::pair<std::string, std::string>> options;
};

class Printers {
 public:
  Printers();
  ~Printers();
  Printers(const Printers&) = delete;
  Printers& operator=(const Printers&) = delete;

  // As the print dialog lists them: a printer's name, and "name/instance"
  // for each of its instances.
  const std::vector<std::string>& names() const { return m_names; }

  // The defaults of a printer (no instance) from its description (PPD),
  // with the options set for it on the server; none when it has none, or
  // when Qt's print support could take them otherwise than here (a printer
  // that can print two-sided, or more copies by default, a page not in whole
  // points, no default page).
  std::optional<PrinterDefaults> defaults(const std::string& name) const;

 private:
  struct cups_dest_s* m_dests = nullptr;
  int m_count = 0;
  std::vector<std::string> m_names;
};

}  // namespace pel::print
