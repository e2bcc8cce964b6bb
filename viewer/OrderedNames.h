// A list of UTF-8 names that keeps first-appearance order, holds each name
// once and finds a name by hash: the column names of an array table and the
// key union of a flat table. Names compare exactly, byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel {

class TOrderedNames {
 public:
  // The index of the name, appending it when the list does not hold it yet.
  int32_t Add(std::string_view name) {
    auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    names_.emplace_back(name);
    int32_t index = static_cast<int32_t>(names_.size() - 1);
    index_.emplace(names_.back(), index);
    return index;
  }

  // Add with a guess: rows of one table mostly repeat the previous row's
  // order, so the name at the hinted index is compared before hashing.
  int32_t Add(std::string_view name, int32_t hint) {
    if (IsAt(name, hint)) return hint;
    return Add(name);
  }

  // -1 when the name is not in the list.
  int32_t IndexOf(std::string_view name) const {
    auto found = index_.find(name);
    return found == index_.end() ? -1 : found->second;
  }

  // IndexOf with a guess, as Add.
  int32_t IndexOf(std::string_view name, int32_t hint) const {
    if (IsAt(name, hint)) return hint;
    return IndexOf(name);
  }

  size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const std::string& operator[](size_t index) const { return names_[index]; }

 private:
  bool IsAt(std::string_view name, int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < names_.size() && names_[static_cast<size_t>(index)] == name;
  }

  std::deque<std::string> names_;  // a deque keeps the views of index_ valid
  std::unordered_map<std::string_view, int32_t> index_;
};

} // namespace quorvel
