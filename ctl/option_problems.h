#pragma once
// What is wrong with a value an option was refused, in one line that names
// the real problem and what is accepted:
//
//   --count takes a whole number from 1 to 1000000; 2147483648 is too large
//   --near takes LAT,LON in degrees ...; the latitude 91 is beyond 90
//
// The checks themselves are in option_values.h; these only explain a value
// those refused.
#include <string>
#include <string_view>

namespace ctl {

std::string CountProblem(const char* option, std::string_view text);
std::string SecondsProblem(const char* option, std::string_view text);
std::string IntervalProblem(const char* option, std::string_view text);
std::string KilohertzProblem(const char* what, std::string_view text);
std::string BitRateProblem(const char* what, std::string_view text);
std::string PositionProblem(const char* option, std::string_view text);

}  // namespace ctl
