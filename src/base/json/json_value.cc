// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/json/json_value.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "base/json/json_writer.h"
#include "base/logging/logging.h"

namespace base {

namespace {

// Orders dictionary pairs by key, byte-wise.
struct KeyLess {
  // The pair-versus-key form lets std::lower_bound in LowerBound probe with a string_view, so a
  // lookup never builds a std::string from the key.
  bool operator()(const std::pair<std::string, JsonValue>& pair,
                  std::string_view key) const {
    return std::string_view(pair.first) < key;
  }
  // The pair-versus-pair form compares keys only, so pairs with equal keys count as equivalent and
  // std::stable_sort keeps them in input order.
  bool operator()(const std::pair<std::string, JsonValue>& a,
                  const std::pair<std::string, JsonValue>& b) const {
    return a.first < b.first;
  }
};

// Below this many pairs insertion sort beats std::stable_sort; parsed
// documents are mostly made of small dictionaries.
constexpr size_t kInsertionSortLimit = 16;

// Sorts by key and keeps equal keys in input order, which CreateDict needs so that the last
// duplicate wins; both branches are stable.
void StableSortPairs(JsonValue::DictStorage& pairs) {
  if (pairs.size() > kInsertionSortLimit) {
    std::stable_sort(pairs.begin(), pairs.end(), KeyLess());
    return;
  }
  for (size_t i = 1; i < pairs.size(); ++i) {
    // A pair not less than its left neighbour is already in place, so already-sorted input costs
    // one comparison per pair and no moves.
    if (!(pairs[i].first < pairs[i - 1].first)) continue;
    std::pair<std::string, JsonValue> moving = std::move(pairs[i]);
    size_t j = i;
    // Strict less stops at an equal key, so a later duplicate settles behind the earlier one: keys
    // b, a1, a2 become a1, b, a2 after i = 1 and a1, a2, b after i = 2.
    for (; j > 0 && moving.first < pairs[j - 1].first; --j) {
      pairs[j] = std::move(pairs[j - 1]);
    }
    pairs[j] = std::move(moving);
  }
}

}  // namespace

// A union with non-trivial members starts with none of them alive, so the owning types are
// constructed in place while scalars are simply assigned; the destructor later relies on type_
// naming the live member.
JsonValue::JsonValue(Type type) : type_(type) {
  switch (type) {
    case Type::NONE:
      break;
    case Type::BOOLEAN:
      bool_ = false;
      break;
    case Type::INTEGER:
      int_ = 0;
      break;
    case Type::DOUBLE:
      double_ = 0.0;
      break;
    case Type::STRING:
      new (&string_) std::string();
      break;
    case Type::BINARY:
      new (&blob_) BlobStorage();
      break;
    case Type::DICTIONARY:
      new (&dict_) DictStorage();
      break;
    case Type::LIST:
      new (&list_) ListStorage();
      break;
  }
}

JsonValue::JsonValue(std::string value) : type_(Type::STRING) {
  new (&string_) std::string(std::move(value));
}

JsonValue::JsonValue(std::string_view value) : type_(Type::STRING) {
  new (&string_) std::string(value);
}

JsonValue::JsonValue(const char* value) : type_(Type::STRING) {
  CHECK(value != nullptr);
  new (&string_) std::string(value);
}

JsonValue::JsonValue(ListStorage list) : type_(Type::LIST) {
  new (&list_) ListStorage(std::move(list));
}

// static
JsonValue JsonValue::CreateBinary(std::vector<char> bytes) {
  // Starts null, so no union member is alive, then sets the tag and builds the vector in place;
  // setting the tag first would not matter because nothing can throw in between except the vector
  // move, which does not.
  JsonValue value;
  value.type_ = Type::BINARY;
  new (&value.blob_) BlobStorage(std::move(bytes));
  return value;
}

// static
JsonValue JsonValue::CreateDict(DictStorage pairs) {
  StableSortPairs(pairs);
  // After a stable sort equal keys are adjacent in input order; keep the
  // last of each run.
  size_t out = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    // Skips every pair whose successor has the same key: (b,1),(a,2),(b,3) sort to
    // (a,2),(b,1),(b,3), (b,1) is dropped and (a,2),(b,3) remain.
    if (i + 1 < pairs.size() && pairs[i].first == pairs[i + 1].first) {
      continue;
    }
    // out never passes i, so this only overwrites pairs already skipped or already moved down, and
    // the test avoids moving a pair onto itself.
    if (out != i) pairs[out] = std::move(pairs[i]);
    ++out;
  }
  // The tail holds only moved-from or skipped pairs.
  pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(out), pairs.end());
  JsonValue value;
  value.type_ = Type::DICTIONARY;
  new (&value.dict_) DictStorage(std::move(pairs));
  return value;
}

// static
JsonValue JsonValue::CreateDictFromSortedPairs(DictStorage pairs) {
  // No sorting or merging happens here; LowerBound's binary search assumes sorted unique keys, so
  // pairs out of order make FindKey, SetKey and RemoveKey miss or misplace keys.
  JsonValue value;
  value.type_ = Type::DICTIONARY;
  new (&value.dict_) DictStorage(std::move(pairs));
  return value;
}

// For v = std::move(*v.FindKey("x")), destroying v first would free the storage holding x; moving
// x into a local detaches it before Destroy runs.
void JsonValue::MoveAssignOverHeapPayload(JsonValue& other) {
  // `other` may live inside this value's subtree, so take it out first.
  JsonValue taken;
  taken.MoveFrom(other);
  Destroy();
  MoveFrom(taken);
}

// Ends the lifetime of the live member chosen by type_ but leaves type_ as it is, so the caller
// must reset or overwrite the tag before the value is used or destroyed again.
void JsonValue::DestroyHeapPayload() {
  switch (type_) {
    case Type::STRING:
      string_.~basic_string();
      break;
    case Type::BINARY:
      blob_.~BlobStorage();
      break;
    case Type::DICTIONARY:
      dict_.~DictStorage();
      break;
    case Type::LIST:
      list_.~ListStorage();
      break;
    default:
      break;
  }
}

// Recurses through the whole subtree; each child is a fresh deep copy, never a shared reference.
JsonValue JsonValue::Clone() const {
  switch (type_) {
    case Type::NONE:
      return JsonValue();
    case Type::BOOLEAN:
      return JsonValue(bool_);
    case Type::INTEGER:
      return JsonValue(int_);
    case Type::DOUBLE:
      return JsonValue(double_);
    case Type::STRING:
      return JsonValue(string_);
    case Type::BINARY:
      return CreateBinary(blob_);
    case Type::DICTIONARY: {
      JsonValue copy(Type::DICTIONARY);
      copy.dict_.reserve(dict_.size());
      for (const auto& [key, child] : dict_) {
        // Copying pairs in source order keeps the copy sorted with unique keys, so no CreateDict
        // pass is needed.
        copy.dict_.emplace_back(key, child.Clone());
      }
      return copy;
    }
    case Type::LIST: {
      JsonValue copy(Type::LIST);
      copy.list_.reserve(list_.size());
      for (const JsonValue& child : list_) copy.list_.push_back(child.Clone());
      return copy;
    }
  }
  // Reached only when type_ holds a value outside the named enumerators, since every named type
  // returns above.
  return JsonValue();
}

bool JsonValue::operator==(const JsonValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::NONE:
      return true;
    case Type::BOOLEAN:
      return bool_ == other.bool_;
    case Type::INTEGER:
      return int_ == other.int_;
    case Type::DOUBLE:
      // Plain double comparison: NaN never equals itself and 0.0 equals -0.0.
      return double_ == other.double_;
    case Type::STRING:
      return string_ == other.string_;
    case Type::BINARY:
      return blob_ == other.blob_;
    case Type::DICTIONARY:
      // Both sides are sorted with unique keys, so comparing pairs position by position gives the
      // same answer as comparing them as maps.
      if (dict_.size() != other.dict_.size()) return false;
      for (size_t i = 0; i < dict_.size(); ++i) {
        if (dict_[i].first != other.dict_[i].first ||
            dict_[i].second != other.dict_[i].second) {
          return false;
        }
      }
      return true;
    case Type::LIST:
      // Vector equality compares element by element with this operator, recursing into nested
      // values.
      return list_ == other.list_;
  }
  return false;
}

bool JsonValue::GetAsInteger(int* out) const {
  if (!is_int()) return false;
  *out = int_;
  return true;
}

bool JsonValue::GetAsString(std::string* out) const {
  if (!is_string()) return false;
  *out = string_;
  return true;
}

bool JsonValue::GetAsDouble(double* out) const {
  if (is_double()) {
    *out = double_;
    return true;
  }
  if (is_int()) {
    *out = static_cast<double>(int_);
    return true;
  }
  return false;
}

bool JsonValue::GetBool() const {
  CHECK(is_bool());
  return bool_;
}

int JsonValue::GetInt() const {
  CHECK(is_int());
  return int_;
}

// The integer test comes first, so an integer widens instead of failing the check below.
double JsonValue::GetDouble() const {
  if (is_int()) return static_cast<double>(int_);
  CHECK(is_double());
  return double_;
}

const std::string& JsonValue::GetString() const {
  CHECK(is_string());
  return string_;
}

const std::vector<char>& JsonValue::GetBlob() const {
  CHECK(is_blob());
  return blob_;
}

// Binary search over dict_, valid only while the pairs stay sorted by key.
JsonValue::DictStorage::const_iterator JsonValue::LowerBound(
    std::string_view key) const {
  return std::lower_bound(dict_.begin(), dict_.end(), key, KeyLess());
}

JsonValue::DictStorage::iterator JsonValue::LowerBound(std::string_view key) {
  return std::lower_bound(dict_.begin(), dict_.end(), key, KeyLess());
}

const JsonValue* JsonValue::FindKey(std::string_view key) const {
  if (!is_dict()) return nullptr;
  auto it = LowerBound(key);
  // lower_bound yields the first key not less than `key`, which may be a larger key, so equality
  // must be checked too.
  if (it == dict_.end() || it->first != key) return nullptr;
  return &it->second;
}

JsonValue* JsonValue::FindKey(std::string_view key) {
  // Forwards to the const overload so there is one lookup; casting away const is sound because
  // this object is itself non-const.
  return const_cast<JsonValue*>(
      static_cast<const JsonValue*>(this)->FindKey(key));
}

const JsonValue* JsonValue::FindKeyOfType(std::string_view key,
                                          Type type) const {
  const JsonValue* found = FindKey(key);
  return found && found->type_ == type ? found : nullptr;
}

JsonValue* JsonValue::FindKeyOfType(std::string_view key, Type type) {
  JsonValue* found = FindKey(key);
  return found && found->type_ == type ? found : nullptr;
}

JsonValue* JsonValue::SetKey(std::string_view key, JsonValue value) {
  CHECK(is_dict());
  auto it = LowerBound(key);
  if (it != dict_.end() && it->first == key) {
    // Replacement reuses the existing slot, so the other pairs keep their addresses.
    it->second = std::move(value);
    return &it->second;
  }
  // Inserting at the lower bound keeps the order: with keys a and c, "b" lands before c. The
  // insertion shifts later pairs and may reallocate, invalidating earlier pointers into this
  // dictionary.
  it = dict_.emplace(it, std::string(key), std::move(value));
  return &it->second;
}

bool JsonValue::RemoveKey(std::string_view key) {
  if (!is_dict()) return false;
  auto it = LowerBound(key);
  if (it == dict_.end() || it->first != key) return false;
  dict_.erase(it);
  return true;
}

const JsonValue* JsonValue::FindPath(std::string_view path) const {
  if (!is_dict()) return nullptr;
  const JsonValue* current = this;
  if (path.empty()) return current;
  while (true) {
    // For "a.b" the first pass looks up "a" and the second "b" inside it; FindKey returns null on
    // a non-dictionary, so a scalar midway ends the walk. A trailing dot looks up the empty key.
    size_t dot = path.find('.');
    current = current->FindKey(path.substr(0, dot));
    if (!current || dot == std::string_view::npos) return current;
    path.remove_prefix(dot + 1);
  }
}

JsonValue* JsonValue::FindPath(std::string_view path) {
  return const_cast<JsonValue*>(
      static_cast<const JsonValue*>(this)->FindPath(path));
}

JsonValue* JsonValue::SetPath(std::string_view path, JsonValue value) {
  CHECK(is_dict());
  if (path.empty()) return nullptr;
  JsonValue* current = this;
  while (true) {
    size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
      return current->SetKey(path, std::move(value));
    }
    std::string_view key = path.substr(0, dot);
    JsonValue* next = current->FindKey(key);
    // With "a.b" where "a" holds 5, "a" is replaced by an empty dictionary and "b" is set inside
    // it; whatever "a" held before is destroyed.
    if (!next || !next->is_dict()) {
      next = current->SetKey(key, JsonValue(Type::DICTIONARY));
    }
    // next points into current's storage, which later steps only change beneath it, so the pointer
    // stays valid while descending.
    current = next;
    path.remove_prefix(dot + 1);
  }
}

bool JsonValue::GetInteger(std::string_view path, int* out) const {
  const JsonValue* found = FindPath(path);
  return found && found->GetAsInteger(out);
}

bool JsonValue::GetDouble(std::string_view path, double* out) const {
  const JsonValue* found = FindPath(path);
  return found && found->GetAsDouble(out);
}

bool JsonValue::GetString(std::string_view path, std::string* out) const {
  const JsonValue* found = FindPath(path);
  return found && found->GetAsString(out);
}

bool JsonValue::GetList(std::string_view path, const JsonValue** out) const {
  const JsonValue* found = FindPath(path);
  // Only a list counts; any other type leaves *out untouched.
  if (!found || !found->is_list()) return false;
  *out = found;
  return true;
}

size_t JsonValue::DictSize() const { return is_dict() ? dict_.size() : 0; }

const JsonValue::DictStorage& JsonValue::DictItems() const {
  CHECK(is_dict());
  return dict_;
}

const JsonValue::ListStorage& JsonValue::GetList() const {
  CHECK(is_list());
  return list_;
}

JsonValue::ListStorage& JsonValue::GetList() {
  CHECK(is_list());
  return list_;
}

void JsonValue::Append(JsonValue value) {
  CHECK(is_list());
  list_.push_back(std::move(value));
}

size_t JsonValue::ListSize() const { return is_list() ? list_.size() : 0; }

std::ostream& operator<<(std::ostream& out, const JsonValue& value) {
  std::string text;
  // The pretty form ends with a newline, which WriteJson appends; its success result is not looked
  // at here.
  WriteJson(value, OPTIONS_PRETTY_PRINT, &text);
  return out << text;
}

}  // namespace base
