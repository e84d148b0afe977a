// SPDX-License-Identifier: ISC
#pragma once

#include <cstddef>
#include <string>

namespace brinmoor::cli {

// One line on the terminal, rewritten for each file of a long batch ("[3/60] tune.mid"), and wiped
// when the batch ends. Silent when the standard error is not a terminal, so logs and pipes get the
// summary alone.
class Progress {
  public:
    explicit Progress(std::size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(std::size_t index, const std::string& file);

  private:
    std::size_t total;
    bool enabled;
    std::size_t lastWidth = 0;
};

} // namespace brinmoor::cli
