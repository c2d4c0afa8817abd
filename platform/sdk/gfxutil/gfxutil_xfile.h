#pragma once
// X-format documents: the text and the binary (uncompressed) encodings read into one generic tree of data
// objects. Templates declared in the file are skipped; the known templates are interpreted by the loaders.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sdk/gfxutil/gfxutil_alloc.h"

namespace gfxutil::xfile {

struct Value {
  enum Kind : uint8_t { kInt, kFloat, kString };
  Kind kind = kInt;
  double number = 0.0;
  gfxutil::String text;
};

struct Object;

// A member of a data object that is itself an object: either nested in place or a reference by name.
struct Child {
  std::unique_ptr<Object> object;
  gfxutil::String reference;  // set when `object` is null
};

struct Object : SdkObject {
  gfxutil::String type;  // template name ("Frame", "Mesh", ...)
  gfxutil::String name;  // empty when the file gave none
  Vector<Value> values;
  Vector<Child> children;
};

struct Document {
  Vector<Child> top;
  // A named object anywhere in the document (first in file order), or null.
  const Object* FindNamed(std::string_view name) const;
  // The child's object, or the named object it refers to; null for a dangling reference.
  const Object* Resolve(const Child& child) const;
};

// Parses a whole file image. On failure returns false and sets `error` to what was wrong.
bool Parse(const void* data, size_t size, Document& document, std::string& error);

// Reads the flat member values of one object in order; every read is checked, the first bad one sticks.
class ValueReader {
 public:
  explicit ValueReader(const Object& object) : object_(object) {}
  uint32_t U32();
  float F32();
  ::gfxutil::String String();
  // A count of items that each take at least `values_per_item` further values (bounds the allocation).
  uint32_t Count(size_t values_per_item);
  bool ok() const { return ok_; }
  size_t remaining() const { return object_.values.size() - position_; }

 private:
  const Value* Next();
  const Object& object_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace gfxutil::xfile
