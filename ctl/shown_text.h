#pragma once
// Text from outside (catalogue names, published values, link targets) as
// the text output prints it: a control character (C0, DEL, or C1 in UTF-8)
// is shown as \xHH per byte, so no name can move the cursor, retitle the
// window or rewrite the screen. JSON output needs no such care: its strings
// escape them already.
#include <string>
#include <string_view>

namespace ctl {

std::string ShownText(std::string_view utf8);

}  // namespace ctl
