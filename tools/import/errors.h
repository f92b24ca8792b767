// The import's failures that the user can mend (exit status 2): a source that cannot
// be read, a style that cannot be used, data that cannot fit the format. what() is the
// whole message and names the file.
#pragma once

#include <stdexcept>

namespace qx::import {

class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace qx::import
