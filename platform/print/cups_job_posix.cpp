/*
 * Hands one PDF to CUPS and returns either a job id or a reason, never both.
 */
#include <cups/cups.h>

#include "print/cups_job.h"

namespace pel::print {

CupsJob submitToCups(const std::string& printer, const std::string& pdfPath, const std::string& title,
                     const std::vector<std::pair<std::string, std::string>>& options) {
  cups_option_t* list = nullptr;
  int count = 0;
  // cupsAddOption may reallocate the list and returns the new count, so both must carry over to
  // the next call.
  for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
  const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), pdfPath.c_str(), title.c_str(), count, list);
  cupsFreeOptions(count, list);
  if (id > 0) return {id, {}};
  const char* why = cupsLastErrorString();
  return {0, why != nullptr && *why != '\0' ? why : "the print server did not take the job"};
}

}  // namespace pel::print
