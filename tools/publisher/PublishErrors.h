#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tarn::publish {

class PublishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names of the game directory that the launcher could not take, one message
// each; nothing was written.
class RefusedNames : public PublishError {
 public:
  explicit RefusedNames(std::vector<std::string> refusals)
      : PublishError("refused names"), reasons(std::move(refusals)) {}
  std::vector<std::string> reasons;
};

}  // namespace tarn::publish
