/*
 * Sorts the words in one pass into files, up to the first option, which ends the parsing.
 */
#include "options.h"

namespace opener {

Options parseOptions(const std::vector<std::string>& words) {
  Options o;
  bool optionsEnded = false;
  for (const std::string& w : words) {
    // The empty test must precede front(), which is undefined on an empty string.
    if (optionsEnded || w.empty() || w.front() != '-') {
      o.files.push_back(w);
      continue;
    }
    if (w == "--") {
      optionsEnded = true;
      continue;
    }
    o.files.clear();
    if (w == "-h" || w == "--help") {
      o.action = Options::Action::Help;
    } else if (w == "-V" || w == "--version") {
      o.action = Options::Action::Version;
    } else {
      // A lone "-" lands here too.
      o.action = Options::Action::Bad;
      o.bad = w;
    }
    return o;
  }
  return o;
}

}  // namespace opener
