#pragma once
// The uninstaller's command line: the option -n and the log's path, in double
// quotes (as setup gives it) or bare: -n "C:\Program Files\Pelmora\ST4UNST.LOG".
// The option's letter case does not count; blanks around are passed over.
// Nothing when the line is not that.

#include <optional>
#include <string>
#include <string_view>

namespace uninstaller {

std::optional<std::string> logPathOf(std::string_view commandLine);

}  // namespace uninstaller
