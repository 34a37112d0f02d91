#pragma once
// Internal to the layer: a PDF file handed to CUPS as one job (its default
// server, or the one CUPS_SERVER names).
//
//   CupsJob job = submitToCups("office", "/run/user/1000/pel-print-XXXX.pdf", "C:\\letter.txt",
//                              {{"copies", "2"}});
//   if (!job.id) ... job.reason   // in the words of CUPS
//
// The job is the server's once it has taken it: it is not waited for.

#include <string>
#include <utility>
#include <vector>

namespace pel::print {

struct CupsJob {
  int id = 0;  // 0 when the server did not take it
  std::string reason;
};

CupsJob submitToCups(const std::string& printer, const std::string& pdfPath, const std::string& title,
                     const std::vector<std::pair<std::string, std::string>>& options);

}  // namespace pel::print
