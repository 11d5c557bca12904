#pragma once

#include <ctime>
#include <string>

namespace pyrelume {

// "-yymmddhhnnss": the suffix a load stamps on the names of later results.
std::string timeStampSuffix(const std::tm& localTime);

}  // namespace pyrelume
