// Flat tables, window-free: the three shapes, their row collectors, key
// paths and the level search.
#include "viewer/FlatTableLogic.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "model/JsonNode.h"
#include "model/TextEncoding.h"

namespace quorvel {

namespace {

bool IsContainer(const TJsonNode* node) {
  TJsonNodeKind kind = Kind(node);
  return kind == jkArray || kind == jkObject;
}

bool HoldsItems(const TJsonNode* node, TJsonNodeKind kind) { return node && Kind(node) == kind && Count(node) > 0; }

// Every element is a scalar; an empty array counts as one.
bool AllScalars(const TJsonNode* array) {
  for (int32_t k = 0, n = Count(array); k < n; ++k)
    if (IsContainer(Item(array, k))) return false;
  return true;
}

// Rows of one table mostly repeat their key paths in order: the key after
// the last one appended is the first guess.
void Append(TOrderedNames& keys, TRowKeyList& list, std::string_view keyPath, TJsonNode* node) {
  int32_t hint = list.empty() ? 0 : list.back().first + 1;
  list.emplace_back(keys.Add(keyPath, hint), node);
}

// Containers nested in node, node included, counted up to cap.
int32_t NestingDepth(const TJsonNode* node, int32_t cap) {
  if (!node || !IsContainer(node)) return 0;
  if (cap <= 1) return 1;
  int32_t deepest = 0;
  for (int32_t i = 0, n = Count(node); i < n && deepest < cap - 1; ++i)
    deepest = std::max(deepest, NestingDepth(Item(node, i), cap - 1));
  return deepest + 1;
}

// Whether a segment may hold the separator or the escape (a zero byte asks
// too). Names almost never do, and are short: one pass of plain compares.
bool MayNeedEscape(std::string_view segment) {
  for (char c : segment)
    if (static_cast<unsigned char>(c) <= static_cast<unsigned char>(kKeyPathEscape)) return true;
  return false;
}

} // namespace

std::string JoinKeyPath(const std::string* prefix, std::string_view segment) {
  if (!prefix && !MayNeedEscape(segment)) return std::string(segment);
  std::string path;
  path.reserve((prefix ? prefix->size() + 1 : 0) + segment.size());
  if (prefix) {
    path += *prefix;
    path += kKeyPathSeparator;
  }
  if (!MayNeedEscape(segment)) return path += segment;
  static constexpr char kMarked[] = {kKeyPathSeparator, kKeyPathEscape, '\0'};
  for (size_t at = segment.find_first_of(kMarked); at != std::string_view::npos;
       at = segment.find_first_of(kMarked)) {
    path += segment.substr(0, at);
    path += kKeyPathEscape;
    path += segment[at];
    segment.remove_prefix(at + 1);
  }
  path += segment;
  return path;
}

std::vector<std::string> SplitKeyPath(std::string_view keyPath) {
  std::vector<std::string> segments(1);
  for (size_t i = 0; i < keyPath.size(); ++i) {
    char c = keyPath[i];
    if (c == kKeyPathSeparator) {
      segments.emplace_back();
    } else {
      if (c == kKeyPathEscape && i + 1 < keyPath.size()) c = keyPath[++i];
      segments.back() += c;
    }
  }
  return segments;
}

std::string KeyPathName(std::string_view keyPath) {
  std::vector<std::string> segments = SplitKeyPath(keyPath);
  std::string name = segments[0];
  for (size_t i = 1; i < segments.size(); ++i) name += "." + segments[i];
  return name;
}

std::u16string KeyPathHeader(std::string_view keyPath) { return Utf8ToUtf16(KeyPathName(keyPath)); }

bool CollectArrayRow(TJsonNode* row, TOrderedNames& keys, TRowKeyList& list) {
  if (!HoldsItems(row, jkArray)) return false;
  for (int32_t k = 0, n = Count(row); k < n; ++k) {
    TJsonNode* element = Item(row, k);
    if (IsContainer(element)) return false;
    Append(keys, list, std::to_string(k), element);
  }
  return true;
}

bool CollectObjectRow(TJsonNode* object, int32_t level, const std::string* prefix, TOrderedNames& keys,
                      TRowKeyList& list) {
  if (!HoldsItems(object, jkObject)) return false;
  for (int32_t i = 0, n = Count(object); i < n; ++i) {
    const std::string_view name = MemberName(object, i);
    TJsonNode* value = Item(object, i);
    TJsonNodeKind kind = Kind(value);
    const bool spread = kind == jkObject || (kind == jkArray && AllScalars(value));
    // Most members are the row's own, with a plain name: that is their key
    // path, and no string is made for it row after row unless it prefixes more.
    const bool plain = !prefix && !MayNeedEscape(name);
    std::string keyPath;
    if (!plain || spread) keyPath = JoinKeyPath(prefix, name);
    const std::string_view path = plain ? name : std::string_view(keyPath);
    if (kind == jkObject) {
      if (level <= 0 || !CollectObjectRow(value, level - 1, &keyPath, keys, list)) return false;
    } else if (spread) {
      for (int32_t k = 0, count = Count(value); k < count; ++k)
        Append(keys, list, JoinKeyPath(&keyPath, std::to_string(k)), Item(value, k));
    } else {
      // A scalar, or an array holding containers shown as one cell.
      Append(keys, list, path, value);
    }
  }
  return true;
}

bool CollectMemberRow(TJsonNode* object, int32_t level, const std::string* prefix, TOrderedNames& keys,
                      TRowKeyList& list) {
  if (!HoldsItems(object, jkObject)) return false;
  for (int32_t i = 0, n = Count(object); i < n; ++i) {
    const std::string_view name = MemberName(object, i);
    TJsonNode* value = Item(object, i);
    // As in CollectObjectRow: a plain name of the row's own is its key path.
    const bool plain = !prefix && !MayNeedEscape(name);
    std::string keyPath;
    if (!plain || level > 1) keyPath = JoinKeyPath(prefix, name);
    if (level == 1) {
      if (IsContainer(value)) return false;
      Append(keys, list, plain ? name : std::string_view(keyPath), value);
    } else if (level > 1) {
      if (Kind(value) != jkObject || !CollectMemberRow(value, level - 1, &keyPath, keys, list)) return false;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// The collection of CollectFlatTable, which may run out of memory.
bool CollectRows(TJsonNode* node, int32_t level, TFlatCollection& out) {
  if (level <= 0 || !node || !IsContainer(node) || Count(node) == 0) return false;
  int32_t count = Count(node);
  if (Kind(node) == jkObject) out.shape = TFlatShape::ObjectOfObjects;
  else if (Kind(Item(node, 0)) == jkArray) out.shape = TFlatShape::ArrayOfArrays;
  else out.shape = TFlatShape::ArrayOfObjects;

  // Every row must be a container of the shape's kind with items: the first
  // that is not ends the build here, before anything is collected. Their
  // item counts tell the size of the collection.
  const TJsonNodeKind rowKind = out.shape == TFlatShape::ArrayOfArrays ? jkArray : jkObject;
  double items = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TJsonNode* item = Item(node, i);
    if (!HoldsItems(item, rowKind)) return false;
    items += Count(item);
  }

  out.rowEnds.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TJsonNode* item = Item(node, i);
    bool fits = false;
    switch (out.shape) {
      case TFlatShape::ArrayOfArrays:
        fits = CollectArrayRow(item, out.keys, out.values);
        break;
      case TFlatShape::ArrayOfObjects:
        fits = CollectObjectRow(item, level, nullptr, out.keys, out.values);
        break;
      case TFlatShape::ObjectOfObjects:
        fits = CollectMemberRow(item, level, nullptr, out.keys, out.values);
        break;
    }
    if (!fits) {
      out = TFlatCollection();
      return false;
    }
    out.rowEnds.push_back(out.values.size());
    // The first row's values per item, times the items of all rows, tell the
    // size of the rest; growing by doubling would copy and touch the buffer
    // several times over. A guess too large for memory is no reason to fail.
    if (i == 0) {
      double guess = items * static_cast<double>(out.values.size()) / Count(item);
      if (guess < static_cast<double>(out.values.max_size())) {
        try {
          out.values.reserve(static_cast<size_t>(guess));
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
      }
    }
  }
  if (out.keys.empty()) {
    out = TFlatCollection();
    return false;
  }

  // Kind 2 needs every row to hold each union key path, and no more entries
  // than the union has.
  size_t unionSize = out.keys.size();
  std::vector<size_t> seenInRow(unionSize, SIZE_MAX);
  out.kind = flatSameKeys;
  for (size_t i = 0; i < out.RowCount() && out.kind == flatSameKeys; ++i) {
    size_t begin = out.RowBegin(i);
    size_t end = out.rowEnds[i];
    if (end - begin != unionSize) {
      out.kind = flatMixedKeys;
      break;
    }
    size_t distinct = 0;
    for (size_t v = begin; v < end; ++v) {
      size_t key = static_cast<size_t>(out.values[v].first);
      if (seenInRow[key] != i) {
        seenInRow[key] = i;
        ++distinct;
      }
    }
    if (distinct != unionSize) out.kind = flatMixedKeys;
  }
  return true;
}

} // namespace

bool CollectFlatTable(TJsonNode* node, int32_t level, TFlatCollection& out) {
  out = TFlatCollection();
  try {
    return CollectRows(node, level, out);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // A table too large for memory does not fit either.
  out = TFlatCollection();
  return false;
}

int32_t EffectiveFlatLevel(const TJsonNode* node, int32_t highest) {
  if (highest <= 2) return highest;
  return std::min(highest, std::max(NestingDepth(node, highest), 1));
}

} // namespace quorvel
