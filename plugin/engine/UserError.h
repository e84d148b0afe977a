// SPDX-License-Identifier: ISC
#pragma once

#include <stdexcept>
#include <string>

namespace brinmoor {

// An error whose text is shown to the user as it is (Spanish, complete sentence).
// Jobs and setState catch it and put what() on the status line.
class UserError : public std::runtime_error {
  public:
    explicit UserError(const std::string& text) : std::runtime_error(text) {}
};

} // namespace brinmoor
