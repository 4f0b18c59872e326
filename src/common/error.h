#pragma once
#include <stdexcept>
#include <string>

namespace gw {

// The one exception type a parser of the core throws; the routine that handles failures
// catches it and reports its description through the Host.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

} // namespace gw
