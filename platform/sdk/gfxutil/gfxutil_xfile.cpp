/*
 * Reads DirectX X files, text or binary, into a tree of objects. Parse checks the 16-byte header,
 * then one of two tokenizers turns the body into the same flat token list, so the single Parser
 * need not know which encoding the file used. Parser drops template declarations and separators
 * and gives each object its values in file order plus its children, nested or named by reference.
 * References stay names until Document::Resolve looks them up. ValueReader then takes an object's
 * values one after another and remembers the first failure.
 */
#include "platform/sdk/gfxutil/gfxutil_xfile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace gfxutil::xfile {
namespace {

constexpr size_t kHeaderSize = 16;
constexpr int kMaxDepth = 64;  // nesting deeper than any model needs; keeps hostile files off the stack

// `number` is meaningful for kInt and kFloat, `text` for names and strings. A double holds every
// 32-bit integer exactly, signed or unsigned, so one field serves both number kinds.
struct Token {
  enum Kind : uint8_t { kName, kString, kInt, kFloat, kGuid, kOpenBrace, kCloseBrace, kSeparator, kTemplate, kOther };
  Token(Kind k, double n = 0.0) : kind(k), number(n) {}
  Kind kind;
  double number;
  String text;
};
using Tokens = Vector<Token>;

// Binary token codes of the format.
enum : uint16_t {
  kBinName = 1, kBinString = 2, kBinInteger = 3, kBinGuid = 5, kBinIntegerList = 6, kBinFloatList = 7,
  kBinOpenBrace = 10, kBinCloseBrace = 11, kBinOpenParen = 12, kBinCloseParen = 13, kBinOpenBracket = 14,
  kBinCloseBracket = 15, kBinOpenAngle = 16, kBinCloseAngle = 17, kBinDot = 18, kBinComma = 19,
  kBinSemicolon = 20, kBinTemplate = 31, kBinFirstKeyword = 40, kBinLastKeyword = 53,
};

class BinaryTokenizer {
 public:
  // Borrows the bytes, which must outlive the tokenizer. `doubles` sets the width of float list
  // entries.
  BinaryTokenizer(const uint8_t* data, size_t size, bool doubles) : p_(data), end_(data + size), doubles_(doubles) {}

  // Each token is a 16-bit code followed by its payload. Every length or count is checked against
  // the bytes left before it is used, so a damaged file ends in an error and not in a read past
  // the end.
  bool Run(Tokens& out, std::string& error) {
    while (p_ < end_) {
      uint16_t code;
      if (!Read(code)) return Fail(error, "token code cut short");
      switch (code) {
        case kBinName:
        case kBinString: {
          uint32_t length;
          if (!Read(length) || length > Left()) return Fail(error, "text token longer than the file");
          Token t{code == kBinName ? Token::kName : Token::kString};
          t.text.assign(reinterpret_cast<const char*>(p_), length);
          p_ += length;
          if (code == kBinString) {
            // The separator is consumed here and gives no token of its own. The parser ignores
            // separators, so binary and text strings still produce the same values.
            uint16_t terminator;  // a string carries its own separator token
            if (!Read(terminator) || (terminator != kBinSemicolon && terminator != kBinComma))
              return Fail(error, "string token without its separator");
          }
          out.push_back(std::move(t));
          break;
        }
        case kBinInteger: {
          // Binary integers are taken as unsigned, so a stored -1 arrives as 4294967295, while
          // text gives -1. ValueReader::U32 turns both into the same value.
          uint32_t v;
          if (!Read(v)) return Fail(error, "integer token cut short");
          out.push_back(Token{Token::kInt, static_cast<double>(v)});
          break;
        }
        case kBinGuid:
          // The GUID's value is dropped; the token remains only to mark its place for the parser.
          if (Left() < 16) return Fail(error, "GUID token cut short");
          p_ += 16;
          out.push_back(Token{Token::kGuid});
          break;
        case kBinIntegerList:
        case kBinFloatList: {
          uint32_t count;
          if (!Read(count)) return Fail(error, "list token cut short");
          const size_t width = code == kBinIntegerList ? 4 : (doubles_ ? 8 : 4);
          // Dividing avoids the overflow that count * width could bring: with 12 bytes left and a
          // width of 4, a count of 3 passes and 4 fails. It also bounds the reserve below, and it
          // is why the results of Read in the loop need no check.
          if (count > Left() / width) return Fail(error, "list longer than the file");
          out.reserve(out.size() + count);
          for (uint32_t i = 0; i < count; ++i) {
            if (code == kBinIntegerList) {
              uint32_t v = 0;
              Read(v);
              out.push_back(Token{Token::kInt, static_cast<double>(v)});
            } else if (doubles_) {
              double v = 0;
              Read(v);
              out.push_back(Token{Token::kFloat, v});
            } else {
              float v = 0;
              Read(v);
              out.push_back(Token{Token::kFloat, static_cast<double>(v)});
            }
          }
          break;
        }
        case kBinOpenBrace: out.push_back(Token{Token::kOpenBrace}); break;
        case kBinCloseBrace: out.push_back(Token{Token::kCloseBrace}); break;
        case kBinComma:
        case kBinSemicolon: out.push_back(Token{Token::kSeparator}); break;
        case kBinTemplate: out.push_back(Token{Token::kTemplate}); break;
        default:
          if ((code >= kBinOpenParen && code <= kBinDot) || (code >= kBinFirstKeyword && code <= kBinLastKeyword)) {
            out.push_back(Token{Token::kOther});  // only template declarations use these
            break;
          }
          return Fail(error, "unknown binary token " + std::to_string(code));
      }
    }
    return true;
  }

 private:
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  template <typename T>
  bool Read(T& v) {
    // On a short read neither `v` nor the position changes.
    if (Left() < sizeof(T)) return false;
    std::memcpy(&v, p_, sizeof(T));  // the format is little-endian, as is every host we build for
    p_ += sizeof(T);
    return true;
  }
  static bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool doubles_;
};

// The cast is required: passing a negative char to the <cctype> functions is undefined, and bytes
// above 127 are negative where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// Chooses a token by its first character. The order of the tests matters for a dot: followed by a
// digit it falls through to the number branch, otherwise it is template punctuation.
bool TokenizeText(const char* p, const char* end, Tokens& out, std::string& error) {
  while (p < end) {
    const char c = *p;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++p;
    } else if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
      while (p < end && *p != '\n') ++p;
    } else if (c == '{') {
      out.push_back(Token{Token::kOpenBrace});
      ++p;
    } else if (c == '}') {
      out.push_back(Token{Token::kCloseBrace});
      ++p;
    } else if (c == ';' || c == ',') {
      out.push_back(Token{Token::kSeparator});
      ++p;
    } else if (c == '[' || c == ']' || (c == '.' && (p + 1 >= end || !std::isdigit(static_cast<unsigned char>(p[1]))))) {
      out.push_back(Token{Token::kOther});  // only template declarations use these
      ++p;
    } else if (c == '<') {
      const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
      if (!close) {
        error = "unterminated GUID";
        return false;
      }
      p = static_cast<const char*>(close) + 1;
      out.push_back(Token{Token::kGuid});
    } else if (c == '"') {
      // There are no escapes: the string ends at the next quote, so a backslash is kept as an
      // ordinary character.
      const void* close = std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1));
      if (!close) {
        error = "unterminated string";
        return false;
      }
      Token t{Token::kString};
      t.text.assign(p + 1, static_cast<const char*>(close));
      out.push_back(std::move(t));
      p = static_cast<const char*>(close) + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      const char* start = p;
      bool is_float = false;
      ++p;
      // A sign continues the number only straight after an exponent letter. Thus 1e-5 is one
      // token, while 1-5 gives 1 and then -5.
      while (p < end && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'e' || *p == 'E' ||
                         ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E')))) {
        if (*p == '.' || *p == 'e' || *p == 'E') is_float = true;
        ++p;
      }
      // Parsed in place: the file image is not terminated, and big meshes hold many numbers.
      const char* digits = (*start == '+') ? start + 1 : start;
      double v = 0.0;
      // from_chars accepts a minus but no leading plus, hence `digits`. It must also consume the
      // whole run: for 1.2.3 it stops after 1.2, and the mismatch is reported as a bad number.
      const auto [parsed_end, ec] = std::from_chars(digits, p, v);
      if (ec != std::errc() || parsed_end != p || !std::isfinite(v)) {
        error = "bad number '" + std::string(start, p) + "'";
        return false;
      }
      // The range joins those of signed and unsigned 32-bit integers, since the token does not say
      // which is meant. ValueReader::U32 relies on this bound for its conversion.
      if (!is_float && (v < -2147483648.0 || v > 4294967295.0)) {
        error = "integer out of range '" + std::string(start, p) + "'";
        return false;
      }
      out.push_back(Token{is_float ? Token::kFloat : Token::kInt, v});
    } else if (IsNameStart(c)) {
      const char* start = p;
      while (p < end && IsNameChar(*p)) ++p;
      Token t{Token::kName};
      t.text.assign(start, p);
      // The keyword looks like any other name, so it is told apart only after the whole word is
      // read; a name such as template2 stays a name.
      if (t.text == "template") t.kind = Token::kTemplate;
      out.push_back(std::move(t));
    } else {
      error = std::string("unexpected character '") + c + "'";
      return false;
    }
  }
  return true;
}

// Recursive descent over a token list it only borrows. `pos_` is the shared cursor: each method
// starts at it and, on success, leaves it just after what it consumed.
class Parser {
 public:
  explicit Parser(const Tokens& tokens) : tokens_(tokens) {}

  bool Run(Document& document, std::string& error) {
    while (pos_ < tokens_.size()) {
      const Token& t = tokens_[pos_];
      if (t.kind == Token::kTemplate) {
        if (!SkipTemplate()) return Fail(error);
      } else if (t.kind == Token::kName) {
        auto object = std::make_unique<Object>();
        if (!ParseObject(*object, 0)) return Fail(error);
        // An object joins the document once it has parsed completely. After a later error the
        // earlier ones are still there, so callers must go by the return value.
        document.top.push_back(Child{std::move(object), {}});
      } else if (t.kind == Token::kSeparator) {
        ++pos_;
      } else {
        error_ = "unexpected token at top level";
        return Fail(error);
      }
    }
    return true;
  }

 private:
  bool Fail(std::string& error) {
    error = error_;
    return false;
  }
  // Answers false past the end, which lets the callers look one or two tokens ahead without
  // checking the size themselves.
  bool At(size_t i, Token::Kind kind) const { return i < tokens_.size() && tokens_[i].kind == kind; }
  // Built by appending: g++ 12 warns wrongly about a one-character literal put before a string.
  static std::string Quoted(std::string_view name) { return std::string(1, '\'').append(name).append(1, '\''); }

  bool SkipTemplate() {
    ++pos_;
    if (!At(pos_, Token::kName) || !At(pos_ + 1, Token::kOpenBrace)) {
      error_ = "malformed template declaration";
      return false;
    }
    pos_ += 2;
    while (pos_ < tokens_.size() && tokens_[pos_].kind != Token::kCloseBrace) ++pos_;  // templates do not nest
    if (pos_ >= tokens_.size()) {
      error_ = "unterminated template declaration";
      return false;
    }
    ++pos_;
    return true;
  }

  // A nested object starts with its template name, an optional object name, then a brace.
  bool StartsObject() const {
    // Decides between a nested object and a bare word among the values. "Mesh {" and "Mesh body {"
    // start objects; a word followed by a separator does not.
    return At(pos_, Token::kName) &&
           (At(pos_ + 1, Token::kOpenBrace) || (At(pos_ + 1, Token::kName) && At(pos_ + 2, Token::kOpenBrace)));
  }

  // Expects `pos_` on a name token, which both callers have checked. It consumes everything up to
  // and including the matching closing brace.
  bool ParseObject(Object& object, int depth) {
    // Top-level objects have depth 0. The limit bounds this recursion and also FindIn, which later
    // descends the same tree.
    if (depth > kMaxDepth) {
      error_ = "objects nested too deeply";
      return false;
    }
    object.type = tokens_[pos_++].text;
    if (At(pos_, Token::kName)) object.name = tokens_[pos_++].text;
    if (!At(pos_, Token::kOpenBrace)) {
      error_ = Quoted(object.type) + " without an opening brace";
      return false;
    }
    ++pos_;
    // An object may carry a GUID right after its brace. It is not part of the data and is skipped.
    if (At(pos_, Token::kGuid)) ++pos_;
    while (true) {
      if (pos_ >= tokens_.size()) {
        error_ = Quoted(object.type) + " is not closed";
        return false;
      }
      const Token& t = tokens_[pos_];
      switch (t.kind) {
        case Token::kCloseBrace: ++pos_; return true;
        // A brace with no type name before it is a reference, as in "{ Material1 }". Only the name
        // is stored, because the object it names may come later in the file.
        case Token::kOpenBrace: {
          ++pos_;
          if (!At(pos_, Token::kName)) {
            error_ = "reference without a name in '" + ToStd(object.type) + "'";
            return false;
          }
          Child child;
          child.reference = tokens_[pos_++].text;
          if (At(pos_, Token::kGuid)) ++pos_;
          if (!At(pos_, Token::kCloseBrace)) {
            error_ = "malformed reference in '" + ToStd(object.type) + "'";
            return false;
          }
          ++pos_;
          object.children.push_back(std::move(child));
          break;
        }
        case Token::kName:
          if (StartsObject()) {
            auto nested = std::make_unique<Object>();
            if (!ParseObject(*nested, depth + 1)) return false;
            object.children.push_back(Child{std::move(nested), {}});
          } else {
            // A bare word that starts no object is kept as a string value, so readers cannot tell
            // it from a quoted one.
            object.values.push_back(Value{Value::kString, 0.0, t.text});
            ++pos_;
          }
          break;
        case Token::kInt: object.values.push_back(Value{Value::kInt, t.number, {}}); ++pos_; break;
        case Token::kFloat: object.values.push_back(Value{Value::kFloat, t.number, {}}); ++pos_; break;
        case Token::kString: object.values.push_back(Value{Value::kString, 0.0, t.text}); ++pos_; break;
        // Values are told apart by position, not punctuation: "2;1.0;,3.0;;" becomes the three
        // values 2, 1.0 and 3.0.
        case Token::kSeparator:
        case Token::kGuid: ++pos_; break;
        default:
          error_ = "unexpected token in '" + ToStd(object.type) + "'";
          return false;
      }
    }
  }

  const Tokens& tokens_;
  size_t pos_ = 0;
  std::string error_;
};

// Depth-first in file order, so with duplicate names the first object met wins. References are
// skipped, not followed, so two objects that refer to each other cannot cause an endless search.
const Object* FindIn(const Vector<Child>& children, std::string_view name) {
  for (const Child& child : children) {
    if (!child.object) continue;
    if (child.object->name == name) return child.object.get();
    if (const Object* found = FindIn(child.object->children, name)) return found;
  }
  return nullptr;
}

}  // namespace

const Object* Document::FindNamed(std::string_view name) const {
  // Unnamed objects have an empty name, so without this test an empty search would return the
  // first of them.
  if (name.empty()) return nullptr;
  return FindIn(top, name);
}

// Gives null when the reference names no object in the document, so callers must check. Each
// lookup searches the tree from the top.
const Object* Document::Resolve(const Child& child) const {
  return child.object ? child.object.get() : FindNamed(child.reference);
}

// `document` is emptied first, so nothing from an earlier parse survives, even when this one fails
// at once.
bool Parse(const void* data, size_t size, Document& document, std::string& error) {
  document = Document{};
  if (!data || size < kHeaderSize) {
    error = "file shorter than its header";
    return false;
  }
  const char* header = static_cast<const char*>(data);
  if (std::memcmp(header, "xof ", 4) != 0) {
    error = "not an X file";
    return false;
  }
  // The header is four fields of four characters: magic, version, encoding and float size. The
  // version is not looked at.
  const std::string format(header + 8, 4);
  const std::string float_size(header + 12, 4);
  // Checked for both encodings, though only the binary tokenizer uses it: 0064 makes float list
  // entries eight bytes instead of four.
  if (float_size != "0032" && float_size != "0064") {
    error = "unknown float size '" + float_size + "'";
    return false;
  }
  Tokens tokens;
  const auto* body = static_cast<const uint8_t*>(data) + kHeaderSize;
  const size_t body_size = size - kHeaderSize;
  if (format == "txt ") {
    if (!TokenizeText(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(body) + body_size, tokens,
                      error))
      return false;
  } else if (format == "bin ") {
    if (!BinaryTokenizer(body, body_size, float_size == "0064").Run(tokens, error)) return false;
  } else if (format == "tzip" || format == "bzip") {
    error = "compressed X files are not supported";
    return false;
  } else {
    error = "unknown X format '" + format + "'";
    return false;
  }
  return Parser(tokens).Run(document, error);
}

// Failure is sticky: once a read fails, each later one yields null without moving on. A caller can
// therefore read a whole run of values and check for success once at the end.
const Value* ValueReader::Next() {
  if (!ok_ || position_ >= object_.values.size()) {
    ok_ = false;
    return nullptr;
  }
  return &object_.values[position_++];
}

// Only integer tokens are accepted, so 3.0 fails where 3 passes. A failed read gives 0, which is
// also a valid value; the two differ only in the reader's state.
uint32_t ValueReader::U32() {
  const Value* v = Next();
  if (!v) return 0;
  if (v->kind != Value::kInt) {
    ok_ = false;
    return 0;
  }
  // Negative text integers wrap as the file's DWORDs would.
  return static_cast<uint32_t>(static_cast<int64_t>(v->number));
}

// Integers are accepted too, since text files may write 1 for 1.0. A NaN from a binary file fails
// both range comparisons and is passed on as it is.
float ValueReader::F32() {
  const Value* v = Next();
  if (!v) return 0.0f;
  if (v->kind == Value::kString) {
    ok_ = false;
    return 0.0f;
  }
  // Values beyond the float range become infinities rather than an out-of-range conversion.
  if (v->number > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v->number < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v->number);
}

// Bare words count as strings here, because the parser stores both under the same kind.
String ValueReader::String() {
  const Value* v = Next();
  if (!v) return {};
  if (v->kind != Value::kString) {
    ok_ = false;
    return {};
  }
  return v->text;
}

// Reads an item count and checks that the object still holds enough values, so callers can size
// arrays by it. With 10 values left and 3 per item, 3 passes and 4 fails. A `values_per_item` of 0
// turns the check off, and a failure gives 0, so loops over the result do nothing.
uint32_t ValueReader::Count(size_t values_per_item) {
  const uint32_t n = U32();
  if (ok_ && values_per_item > 0 && n > remaining() / values_per_item) ok_ = false;
  return ok_ ? n : 0;
}

}  // namespace gfxutil::xfile
