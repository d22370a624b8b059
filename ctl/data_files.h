#pragma once
// The data files ostrel-ctl reads: <exe dir>/../share/ostrel/NAME when it is
// there (an installed or staged tree), otherwise the copy compiled in.
#include <string>
#include <string_view>

namespace ctl {

// The file's bytes, or embedded when the installed file is missing or
// cannot be read.
std::string DataFileText(const std::string& name, std::string_view embedded);

}  // namespace ctl
