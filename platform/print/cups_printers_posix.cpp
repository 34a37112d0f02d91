/*
 * Lists the server's printers once, at construction, and answers later questions from that list.
 * defaults() finds the printer there, fetches its PPD, marks the PPD's defaults and then the
 * server's options, and reads the page from what ends up marked. Each case it declines returns
 * nullopt instead of a guess.
 */
#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "print/cups_printers.h"

// The printer's description (PPD) is what Qt's print support reads its
// defaults from; libcups marks its interface deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace pel::print {

Printers::Printers() {
  // A negative count becomes 0, so the loop and the later lookups see an empty list.
  m_count = std::max(0, cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests));
  for (int i = 0; i < m_count; ++i) {
    std::string name = m_dests[i].name;
    if (m_dests[i].instance) name += "/" + std::string(m_dests[i].instance);
    m_names.push_back(std::move(name));
  }
}

Printers::~Printers() { cupsFreeDests(m_count, m_dests); }

std::optional<PrinterDefaults> Printers::defaults(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, m_count, m_dests);
  if (!dest) return std::nullopt;
  // Copies other than one by default: left to Qt.
  const char* copies = cupsGetOption("copies", dest->num_options, dest->options);
  const bool oneCopy = copies == nullptr || std::string_view(copies) == "1";
  const char* file = oneCopy ? cupsGetPPD(name.c_str()) : nullptr;
  ppd_file_t* ppd = file ? ppdOpenFile(file) : nullptr;
  // ppdOpenFile has read the description by now, so the temporary file goes whether or not it
  // could be parsed.
  if (file) ::unlink(file);
  std::optional<PrinterDefaults> found;
  if (ppd) {
    ppdMarkDefaults(ppd);
    // Marked after the PPD's own defaults so that the server's options override them.
    cupsMarkOptions(ppd, dest->num_options, dest->options);
    const ppd_choice_t* chosen = ppdFindMarkedChoice(ppd, "PageSize");
    const ppd_size_t* size = chosen ? ppdPageSize(ppd, chosen->choice) : nullptr;
    if (size && ppdFindOption(ppd, "Duplex") == nullptr && size->width > 0 && size->length > 0 &&
        size->width == std::round(size->width) && size->length == std::round(size->length)) {
      PrinterDefaults d;
      d.page.width = static_cast<int>(size->width);
      d.page.height = static_cast<int>(size->length);
      d.page.left = size->left;
      // PPD edges are measured from the bottom left corner: a length of 842 with top at 824 gives
      // a margin of 18.
      d.page.top = size->length - size->top;
      d.page.right = size->width - size->right;
      d.page.bottom = size->bottom;
      d.options.emplace_back("sides", "one-sided");
      found = std::move(d);
    }
    // size and chosen point into ppd, so their values are copied out before this.
    ppdClose(ppd);
  }
  return found;
}

}  // namespace pel::print
