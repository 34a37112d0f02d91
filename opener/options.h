#pragma once
// pelmora's options, as the peers' commands take theirs:
//
//   -h, --help      the usage, on standard output; status 0
//   -V, --version   the version; status 0
//   --              ends the options: every word after it is a file
//   -x, --anything  any other word that begins with "-" before "--": an error
//                   (a message on standard error, status 2), nothing opened
//   other words     files
//
// The first option word decides; files before or after it do not count.

#include <string>
#include <vector>

namespace opener {

struct Options {
  enum class Action { Open, Help, Version, Bad };
  Action action = Action::Open;
  // Open: the files, in order.
  std::vector<std::string> files;
  // Bad: the word that is no option of ours.
  std::string bad;
};

Options parseOptions(const std::vector<std::string>& words);

}  // namespace opener
