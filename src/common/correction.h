#pragma once
// A correction as the user typed it, before it is read as numbers.

#include <string>

namespace gw {

// The texts of the Lat box (Text11[0]) and the Lon box (Text11[1]).
struct Correction {
    std::string lat;
    std::string lon;
};

} // namespace gw
