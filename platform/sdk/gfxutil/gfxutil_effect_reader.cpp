// Reading the declarations of an effect: a preprocessor (#include through the caller's handler, object-like
// #define, conditionals) and a declaration parser over the tokens; and the compiled blob form.

#include "platform/sdk/gfxutil/gfxutil_effect_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace gfxutil {

namespace {

// Turns effect source text or a compiled blob into one set of declarations, and writes such a set
// back out as a blob. Text is split by Lex, flattened by Preprocessor into a single token list,
// then walked once by Parser, which records parameters, techniques and passes and marks the tokens
// that only the effect framework reads; the unmarked rest becomes the shader text. The blob route
// needs none of these: BlobReader takes the fields in the order the writer put them. Failures
// return false with the first reason kept, and the output may then be partly filled.
constexpr size_t kMaxTokens = size_t{1} << 18;  // far above any effect file
constexpr int kMaxIncludeDepth = 16;
// Counts the macros being expanded inside one another at one moment, not the macros defined.
constexpr size_t kMaxExpansionDepth = 64;
constexpr uint32_t kMaxElements = 65536;
// The largest shape a declaration can have, 4 rows by 4 columns by 65536 elements, comes to
// 1048576 values, which is exactly this limit and so still passes.
constexpr uint64_t kMaxValueFloats = uint64_t{1} << 20;
// The count limits from here to kMaxPasses are checked both by the parser and by the blob reader,
// so the counts written for parsed text are counts the reader accepts. Change them on both sides
// together.
constexpr size_t kMaxParameters = 65535;
constexpr size_t kMaxTechniques = 1024;
constexpr size_t kMaxPasses = 64;
constexpr size_t kMaxBlobString = 1024;
constexpr uint32_t kBlobMagic = 0x58464547;  // "GEFX"
// ReadEffectBlob accepts this number alone, so a change to the order or width of the blob's fields
// needs a new one.
constexpr uint32_t kBlobVersion = 1;
// Parameter flag: a sampler binding (register byte, texture name) follows the names.
constexpr uint8_t kBlobSamplerBinding = 0x2;

enum class Kind { kIdent, kNumber, kString, kPunct, kEnd };

// The text is the exact spelling from the source. A string keeps its quotes, so the string "}" is
// three characters long and cannot be taken for a closing brace when the parser compares texts.
struct Token {
  Kind kind = Kind::kEnd;
  std::string text;
  uint32_t line = 0;  // logical line within its file
  // Marks the first token of a line. A '#' counts as a directive only with this set, and the next
  // token that has it set ends the directive.
  bool line_start = false;
  // Tells "F(x)" from "F (x)" after #define, and lets ShaderText keep operators joined that were
  // written together.
  bool space_before = false;
};

// Keeps the first message and ignores later ones, so the precise reason found deep in a call
// survives the vaguer ones its callers add. It returns false so that callers can report and leave
// in one statement.
bool Fail(std::string* error, std::string text) {
  if (error && error->empty()) *error = std::move(text);
  return false;
}

// Splits text into tokens; comments and line continuations are whitespace.
bool Lex(std::string_view s, std::vector<Token>* out, std::string* error) {
  size_t i = 0;
  uint32_t line = 1;
  bool line_start = true;
  bool spaced = false;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      spaced = true;
      ++i;
      continue;
    }
    // Neither the line count nor line_start changes here, so a #define continued over several
    // lines is still one directive and its tokens share one line number.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\n' || (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n'))) {
      i += s[i + 1] == '\n' ? 2 : 3;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
      spaced = true;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) return Fail(error, "unterminated comment");
      // Newlines inside the comment are counted for messages but do not set line_start, so a block
      // comment that spans lines does not end the directive it stands in.
      for (size_t k = i; k < end; ++k)
        if (s[k] == '\n') ++line;
      i = end + 2;
      spaced = true;
      continue;
    }
    if (out->size() >= kMaxTokens) return Fail(error, "effect source too long");
    Token t;
    t.line = line;
    t.line_start = line_start;
    t.space_before = spaced;
    line_start = false;
    spaced = false;
    const size_t start = i;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      t.kind = Kind::kIdent;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size()) {
        const char d = s[i];
        // A sign belongs to the number only after a decimal exponent. "1.5e-3" is one token, while
        // "0x1e-3" is the three tokens 0x1e, - and 3, because there the e is a digit.
        const bool hex = i - start >= 2 && (s[start + 1] == 'x' || s[start + 1] == 'X');
        if ((d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E') && !hex) {
          ++i;
          continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(d)) && d != '.') break;
        ++i;
      }
      t.kind = Kind::kNumber;
    } else if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"' && s[i] != '\n') ++i;
      if (i >= s.size() || s[i] != '"') return Fail(error, "unterminated string on line " + std::to_string(line));
      ++i;
      t.kind = Kind::kString;
    } else {
      // Only these pairs become one token. Others such as "+=" come out as two tokens, which
      // ShaderText later writes side by side again.
      static const char* const kPairs[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>", "##"};
      size_t length = 1;
      for (const char* p : kPairs)
        if (s.substr(i, 2) == p) length = 2;
      i += length;
      t.kind = Kind::kPunct;
    }
    t.text = std::string(s.substr(start, i - start));
    out->push_back(std::move(t));
  }
  return true;
}

// Macros, open conditions and output are shared by the main text and all it includes, so a
// definition made in an included text holds for what follows the #include. Define has to come
// before Run for the caller's macros to take effect.
class Preprocessor {
 public:
  Preprocessor(GfxInclude* include, std::string* error) : include_(include), error_(error) {}

  bool Define(const char* name, const char* definition) {
    std::vector<Token> body;
    // A null definition gives an empty body: the name counts as defined but expands to nothing. A
    // later definition of the same name replaces the earlier one.
    if (definition && !Lex(definition, &body, error_)) return false;
    macros_[name] = std::move(body);
    return true;
  }

  bool Run(std::string_view text, const void* parent, int depth) {
    // The main text is depth 0, so includes may nest 16 deep and the 17th is refused. This also
    // ends a text that includes itself without a guard.
    if (depth > kMaxIncludeDepth) return Fail(error_, "includes nested too deeply");
    std::vector<Token> tokens;
    if (!Lex(text, &tokens, error_)) return false;
    const size_t conditions_at_start = conditions_.size();
    for (size_t i = 0; i < tokens.size();) {
      // Directives are handled even in skipped text, because a nested #if and its #endif must
      // still be paired there. Plain tokens in skipped text are dropped.
      if (tokens[i].line_start && tokens[i].text == "#" && tokens[i].kind == Kind::kPunct) {
        size_t end = i + 1;
        while (end < tokens.size() && !tokens[end].line_start) ++end;
        std::vector<Token> line(tokens.begin() + i + 1, tokens.begin() + end);
        if (!Directive(line, text, depth)) return false;
        i = end;
        continue;
      }
      if (Active() && !Expand(tokens[i])) return false;
      ++i;
    }
    // An included text has to leave as many conditions open as it found, so an #if cannot start in
    // one text and end in another.
    if (conditions_.size() != conditions_at_start) return Fail(error_, "#if without #endif");
    (void)parent;
    return true;
  }

  std::vector<Token>& output() { return out_; }

 private:
  struct Condition {
    // True while the tokens of the current branch are kept.
    bool active;
    // True once a branch of this #if chain has been chosen; the later #elif and #else branches are
    // then skipped.
    bool taken;
    // Whether the text around the #if was kept. When it was not, no branch inside can become
    // active.
    bool outer_active;
  };

  bool Active() const { return conditions_.empty() || conditions_.back().active; }

  // Every token reaches the output through here, so the limit also stops growth by expansion: with
  // 20 macros that each name the previous one twice, a single use would ask for about a million
  // tokens.
  bool Emit(const Token& t) {
    if (out_.size() >= kMaxTokens) return Fail(error_, "effect source expands too far");
    out_.push_back(t);
    out_.back().line_start = false;
    return true;
  }

  // Expands `t` into the output; a macro is not expanded again inside its own expansion.
  bool Expand(const Token& t) {
    if (t.kind != Kind::kIdent) return Emit(t);
    auto it = macros_.find(t.text);
    // A name already being expanded is copied as it is. With A defined as B and B as A, a use of A
    // expands to B, then to A, and stops there with A in the output.
    if (it == macros_.end() || std::find(expanding_.begin(), expanding_.end(), t.text) != expanding_.end())
      return Emit(t);
    if (expanding_.size() >= kMaxExpansionDepth) return Fail(error_, "macro expansion nested too deeply");
    expanding_.push_back(t.text);
    bool ok = true;
    for (const Token& body : it->second)
      if (!(ok = Expand(body))) break;
    expanding_.pop_back();
    return ok;
  }

  // Gets the tokens after the '#'. The conditionals come first and run in skipped text too;
  // everything after the Active() check below, such as #define, #include and #error, has an effect
  // only in kept text.
  bool Directive(const std::vector<Token>& line, std::string_view text, int depth) {
    if (line.empty()) return true;
    const std::string& name = line[0].text;
    if (name == "ifdef" || name == "ifndef") {
      if (line.size() < 2) return Fail(error_, "#" + name + " without a name");
      const bool defined = macros_.count(line[1].text) != 0;
      Push(name == "ifdef" ? defined : !defined);
      return true;
    }
    if (name == "if") {
      // In skipped text the expression is not evaluated, since it may use names that were never
      // defined there. The value stays 0, and Push records the outer state as inactive anyway.
      int64_t value = 0;
      if (Active() && !Evaluate(line, &value)) return false;
      Push(value != 0);
      return true;
    }
    if (name == "elif" || name == "else") {
      if (conditions_.empty()) return Fail(error_, "#" + name + " without #if");
      Condition& c = conditions_.back();
      // Take "#if 0", "#elif 1", "#else". The #if leaves taken false, so the #elif is evaluated,
      // becomes active and sets taken; the #else then finds taken set and is skipped. An #elif
      // after a taken branch is not evaluated.
      bool take = !c.taken;
      if (name == "elif" && take && c.outer_active) {
        int64_t value = 0;
        if (!Evaluate(line, &value)) return false;
        take = value != 0;
      }
      c.active = c.outer_active && take;
      c.taken = c.taken || take;
      return true;
    }
    if (name == "endif") {
      if (conditions_.empty()) return Fail(error_, "#endif without #if");
      conditions_.pop_back();
      return true;
    }
    if (!Active()) return true;
    if (name == "define") {
      if (line.size() < 2 || line[1].kind != Kind::kIdent) return Fail(error_, "#define without a name");
      // The space decides: "#define F(x)" is function-like and refused, while "#define F (x)"
      // defines F as the three tokens "(x)".
      if (line.size() > 2 && line[2].text == "(" && !line[2].space_before) {
        // Function-like macros are refused rather than expanded wrongly.
        return Fail(error_, "function-like macro " + line[1].text + " is not supported");
      }
      macros_[line[1].text] = std::vector<Token>(line.begin() + 2, line.end());
      return true;
    }
    if (name == "undef") {
      if (line.size() >= 2) macros_.erase(line[1].text);
      return true;
    }
    if (name == "include") {
      if (line.size() < 2) return Fail(error_, "#include without a name");
      std::string file;
      uint32_t type = 0;
      if (line[1].kind == Kind::kString) {
        // The lexer only makes strings that are closed, so there are at least two characters and
        // both quotes can be cut off.
        file = line[1].text.substr(1, line[1].text.size() - 2);
      } else if (line[1].text == "<") {
        type = 1;
        // The name was split like any other text, so <a/b.h> arrives as a, /, b, ., h and is
        // joined again. Spaces inside the brackets are lost.
        for (size_t k = 2; k < line.size() && line[k].text != ">"; ++k) file += line[k].text;
      } else {
        return Fail(error_, "#include needs a quoted or bracketed name");
      }
      if (!include_) return Fail(error_, "#include \"" + file + "\" without an include handler");
      const void* data = nullptr;
      uint32_t bytes = 0;
      // A null pointer with a size of 0 is taken as an empty include; a null pointer with a size
      // is a failure.
      if (include_->Open(type, file.c_str(), text.data(), &data, &bytes) < 0 || (!data && bytes))
        return Fail(error_, "include \"" + file + "\" could not be opened");
      // The tokens copy their text out of the handler's data, so it can be closed as soon as this
      // returns. Close is called whether or not the included text could be read.
      const bool ok = Run(std::string_view(static_cast<const char*>(data), data ? bytes : 0), text.data(), depth + 1);
      include_->Close(data);
      return ok;
    }
    if (name == "error") return Fail(error_, "#error in effect source");
    if (name == "pragma" || name == "line") return true;
    return Fail(error_, "unknown directive #" + name);
  }

  // Active() has to be read before the new entry goes on the stack, or it would describe the new
  // condition instead of the one around it.
  void Push(bool take) {
    const bool outer = Active();
    conditions_.push_back({outer && take, take, outer});
  }

  // #if expressions: integers, defined(), ! - + * / % < > <= >= == != && || and parentheses.
  bool Evaluate(const std::vector<Token>& line, int64_t* value) {
    std::vector<Token> resolved;
    for (size_t k = 1; k < line.size(); ++k) {
      // defined() is settled before macros are expanded. Otherwise the name it asks about would be
      // replaced by its own body and the question lost.
      if (line[k].text == "defined") {
        size_t n = k + 1;
        const bool paren = n < line.size() && line[n].text == "(";
        if (paren) ++n;
        if (n >= line.size()) return Fail(error_, "defined without a name");
        Token t;
        t.kind = Kind::kNumber;
        t.text = macros_.count(line[n].text) ? "1" : "0";
        resolved.push_back(t);
        k = n + (paren ? 1 : 0);
        continue;
      }
      resolved.push_back(line[k]);
    }
    // Expansion can only write to the output, so the end of the output serves as scratch space:
    // the expanded tokens are moved to expr_ and the output is cut back to its former length.
    const size_t mark = out_.size();
    for (const Token& t : resolved)
      if (!Expand(t)) return false;
    expr_.assign(out_.begin() + mark, out_.end());
    out_.resize(mark);
    at_ = 0;
    if (!Or(value)) return false;
    if (at_ != expr_.size()) return Fail(error_, "unreadable #if expression");
    return true;
  }

  bool Is(const char* p) const { return at_ < expr_.size() && expr_[at_].text == p; }

  bool Primary(int64_t* v) {
    if (at_ >= expr_.size()) return Fail(error_, "unreadable #if expression");
    const Token& t = expr_[at_++];
    if (t.text == "(") {
      if (!Or(v) || !Is(")")) return Fail(error_, "unbalanced #if expression");
      ++at_;
      return true;
    }
    if (t.text == "!" || t.text == "-" || t.text == "+") {
      if (!Primary(v)) return false;
      if (t.text == "!") *v = !*v;
      // Negating as unsigned makes the smallest 64-bit value wrap round to itself, where signed
      // negation would overflow.
      if (t.text == "-") *v = static_cast<int64_t>(0ull - static_cast<uint64_t>(*v));
      return true;
    }
    if (t.kind == Kind::kIdent) {
      *v = 0;  // undefined names count as 0
      return true;
    }
    if (t.kind == Kind::kNumber) {
      // Base 0 reads 0x10 as 16 and 010 as 8. Reading stops at the first character that does not
      // fit, so a suffix as in 1u is ignored.
      char* end = nullptr;
      *v = static_cast<int64_t>(std::strtoull(t.text.c_str(), &end, 0));
      return true;
    }
    return Fail(error_, "unreadable #if expression");
  }

  // Precedence climbing: each level reads its operands from the next tighter level, and past the
  // last level Primary reads a single operand. For 1+2*3, the + level reads 1, then asks the *
  // level for its right side, gets 6 and makes 7. The loop joins operators of one level from left
  // to right, so 10-3-2 is 5.
  bool Binary(int level, int64_t* v) {
    static const std::vector<std::vector<const char*>> kLevels = {
        {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(kLevels.size())) return Primary(v);
    if (!Binary(level + 1, v)) return false;
    for (;;) {
      const char* op = nullptr;
      for (const char* candidate : kLevels[level])
        if (Is(candidate)) op = candidate;
      if (!op) return true;
      ++at_;
      int64_t r = 0;
      if (!Binary(level + 1, &r)) return false;
      const std::string o = op;
      // Sums, differences and products are done unsigned, because they wrap there while signed
      // overflow is undefined.
      const uint64_t a = static_cast<uint64_t>(*v), b = static_cast<uint64_t>(r);
      // Besides a zero divisor this refuses the smallest 64-bit value divided by -1, whose result
      // does not fit; both give the same message.
      if ((o == "/" || o == "%") && (r == 0 || (*v == INT64_MIN && r == -1)))
        return Fail(error_, "division by zero in #if expression");
      if (o == "||") *v = *v || r;
      else if (o == "&&") *v = *v && r;
      else if (o == "==") *v = *v == r;
      else if (o == "!=") *v = *v != r;
      else if (o == "<") *v = *v < r;
      else if (o == ">") *v = *v > r;
      else if (o == "<=") *v = *v <= r;
      else if (o == ">=") *v = *v >= r;
      else if (o == "+") *v = static_cast<int64_t>(a + b);
      else if (o == "-") *v = static_cast<int64_t>(a - b);
      else if (o == "*") *v = static_cast<int64_t>(a * b);
      else if (o == "/") *v = *v / r;
      else *v = *v % r;
    }
  }

  bool Or(int64_t* v) { return Binary(0, v); }

  GfxInclude* include_;
  std::string* error_;
  std::map<std::string, std::vector<Token>> macros_;
  // One entry for each open #if, the innermost last.
  std::vector<Condition> conditions_;
  std::vector<Token> out_;
  // Names of the macros now being expanded, the outermost first.
  std::vector<std::string> expanding_;
  // The expanded tokens of the #if or #elif being evaluated; at_ is the next one to read.
  std::vector<Token> expr_;
  size_t at_ = 0;
};

bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  return a.size() >= n && EqualsNoCase(a.substr(0, n), b);
}

// Type names to parameter shapes.
bool ParseType(const std::string& name, const std::set<std::string>& structs, GfxParameterDesc* d) {
  d->rows = d->columns = 1;
  // Structs are looked up first, so a struct whose name begins with "texture" or "sampler" is
  // still taken as a struct.
  if (structs.count(name)) {
    d->parameter_class = GfxParameterClass::kStruct;
    return true;
  }
  if (name == "matrix") {
    d->parameter_class = GfxParameterClass::kFloat;
    d->rows = d->columns = 4;
    return true;
  }
  if (name == "vector") {
    d->parameter_class = GfxParameterClass::kFloat;
    d->columns = 4;
    return true;
  }
  if (StartsNoCase(name, "texture")) {
    d->parameter_class = GfxParameterClass::kTexture;
    return true;
  }
  if (StartsNoCase(name, "sampler")) {
    d->parameter_class = GfxParameterClass::kSampler;
    return true;
  }
  if (name == "string") {
    d->parameter_class = GfxParameterClass::kString;
    return true;
  }
  static const std::pair<const char*, GfxParameterClass> kScalars[] = {
      {"float", GfxParameterClass::kFloat}, {"half", GfxParameterClass::kFloat},
      {"double", GfxParameterClass::kFloat}, {"int", GfxParameterClass::kInt},
      {"uint", GfxParameterClass::kInt},     {"dword", GfxParameterClass::kInt},
      {"bool", GfxParameterClass::kBool}};
  for (const auto& [base, cls] : kScalars) {
    const size_t n = std::strlen(base);
    // Matches the start of the name; what is left gives the shape. "float" is 1x1, "half3" leaves
    // "3" and is one row of 3 columns, and "float4x3" leaves "4x3" for 4 rows and 3 columns. Any
    // other remainder, as in "float5", makes the type unknown.
    if (name.compare(0, n, base) != 0) continue;
    const std::string rest = name.substr(n);
    d->parameter_class = cls;
    if (rest.empty()) return true;
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
      d->columns = static_cast<uint32_t>(rest[0] - '0');
      return true;
    }
    if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
      d->rows = static_cast<uint32_t>(rest[0] - '0');
      d->columns = static_cast<uint32_t>(rest[2] - '0');
      return true;
    }
  }
  return false;
}

// Walks the flat token list with one position, at_. The methods return false only after a message
// has been set, so callers just pass the failure on. Function and struct bodies are skipped by
// matching brackets; they stay in the shader text without being understood.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, EffectDeclarations* out, std::string* error)
      : t_(tokens), out_(out), error_(error) {}

  bool Run() {
    // Has to be sized before anything is read, because Drop ignores positions beyond its end.
    dropped_.assign(t_.size(), false);
    while (!AtEnd()) {
      if (Accept(";")) continue;
      const std::string& word = Peek().text;
      if (word == "struct") {
        if (!Struct()) return false;
      } else if (word == "typedef") {
        if (!SkipPast(";")) return false;
      } else if (word == "technique" || word == "technique9") {
        // The keyword's position is kept so that the whole technique, from the keyword to its
        // closing brace, is left out of the shader text.
        const size_t start = at_;
        if (!Technique()) return false;
        Drop(start, at_);
      } else if (!Declaration()) {
        return false;
      }
    }
    out_->shader_text = ShaderText();
    return true;
  }

 private:
  bool AtEnd() const { return at_ >= t_.size(); }
  const Token& Peek(size_t ahead = 0) const {
    // Stands in for any position past the end. Its text is empty, so callers can compare it with a
    // word or bracket without checking for the end first.
    static const Token kEnd;
    return at_ + ahead < t_.size() ? t_[at_ + ahead] : kEnd;
  }
  bool Accept(const char* p) {
    if (!AtEnd() && t_[at_].text == p && t_[at_].kind != Kind::kString) {
      ++at_;
      return true;
    }
    return false;
  }
  // The line counts within the text the token came from, so for an included declaration it is a
  // line of the include. At the end of the tokens the last token's line is used.
  bool Error(const std::string& what) {
    const uint32_t line = AtEnd() ? (t_.empty() ? 0 : t_.back().line) : t_[at_].line;
    return Fail(error_, what + " (near line " + std::to_string(line) + ")");
  }
  bool Expect(const char* p) { return Accept(p) || Error(std::string("expected '") + p + "'"); }
  bool Ident(std::string* name) {
    if (AtEnd() || t_[at_].kind != Kind::kIdent) return Error("expected a name");
    *name = t_[at_++].text;
    return true;
  }

  // Skips a bracketed group starting at the opening token.
  bool SkipGroup(const char* open, const char* close) {
    if (!Expect(open)) return false;
    // Counts only the one kind of bracket it was given, so a "(" inside a "{" group plays no part
    // in finding the end.
    int depth = 1;
    while (!AtEnd()) {
      const std::string& s = t_[at_++].text;
      if (s == open) ++depth;
      if (s == close && --depth == 0) return true;
    }
    return Error(std::string("missing '") + close + "'");
  }

  // Skips to just past `end` at bracket depth 0.
  bool SkipPast(const char* end) {
    int depth = 0;
    while (!AtEnd()) {
      const std::string& s = t_[at_++].text;
      if (s == "(" || s == "{" || s == "[") ++depth;
      // A closing bracket without its opening one means the search has run out of the enclosing
      // block, as when the last state of a pass lacks its ';'. Going on would swallow the passes
      // after it.
      if ((s == ")" || s == "}" || s == "]") && --depth < 0) return Error("unbalanced brackets");
      if (depth == 0 && s == end) return true;
    }
    return Error(std::string("missing '") + end + "'");
  }

  bool Struct() {
    ++at_;
    std::string name;
    if (!AtEnd() && Peek().kind == Kind::kIdent) {
      name = t_[at_++].text;
      // The name is noted before the body is skipped, and later declarations can use it as a type.
      structs_.insert(name);
    }
    if (Peek().text == "{" && !SkipGroup("{", "}")) return false;
    return SkipPast(";");
  }

  bool Annotations() { return Peek().text != "<" || SkipGroup("<", ">"); }

  bool Technique() {
    ++at_;
    if (out_->techniques.size() >= kMaxTechniques) return Error("too many techniques");
    TechniqueDecl tech;
    if (Peek().kind == Kind::kIdent) tech.name = t_[at_++].text;
    if (!Annotations() || !Expect("{")) return false;
    while (!Accept("}")) {
      if (AtEnd()) return Error("technique without its '}'");
      if (!Accept("pass")) return Error("expected 'pass'");
      if (tech.passes.size() >= kMaxPasses) return Error("too many passes");
      PassDecl pass;
      if (Peek().kind == Kind::kIdent) pass.name = t_[at_++].text;
      if (!Annotations() || !Expect("{")) return false;
      while (!Accept("}")) {
        if (AtEnd()) return Error("pass without its '}'");
        std::string state;
        if (!Ident(&state)) return false;
        if (Peek().text == "[" && !SkipGroup("[", "]")) return false;
        if (!Expect("=")) return false;
        if (EqualsNoCase(state, "VertexShader") || EqualsNoCase(state, "PixelShader")) {
          std::string shader;
          // For "VertexShader = compile vs_2_0 Main();" the profile is read and dropped, and Main
          // is kept. NULL, or a value that is not a name, leaves the shader name empty. The rest
          // of the statement, here "()", is passed over by SkipPast below.
          if (Accept("compile")) {
            std::string profile;
            if (!Ident(&profile) || !Ident(&shader)) return false;
          } else if (Peek().kind == Kind::kIdent && !EqualsNoCase(Peek().text, "NULL")) {
            shader = t_[at_].text;
          }
          (EqualsNoCase(state, "VertexShader") ? pass.vertex_shader : pass.pixel_shader) = shader;
        }
        if (!SkipPast(";")) return false;
      }
      tech.passes.push_back(std::move(pass));
    }
    out_->techniques.push_back(std::move(tech));
    return true;
  }

  bool Declaration() {
    const size_t start = at_;
    bool is_static = false, shared = false;
    static const char* const kModifiers[] = {"static", "uniform", "shared", "extern", "const", "volatile",
                                             "row_major", "column_major", "inline", "precise"};
    for (bool more = true; more && !AtEnd();) {
      more = false;
      for (const char* m : kModifiers)
        if (Peek().text == m && Peek().kind == Kind::kIdent) {
          is_static |= Peek().text == std::string("static");
          shared |= Peek().text == std::string("shared");
          // Only this one word goes, since the shader text has no use for it; the variable it
          // stands before is still needed there.
          if (Peek().text == std::string("shared")) Drop(at_, at_ + 1);
          ++at_;
          more = true;
        }
    }
    std::string type;
    if (!Ident(&type)) return false;
    if (Peek().text == "<" && !SkipGroup("<", ">")) return false;
    bool drop_declaration = false;
    for (;;) {
      std::string name;
      if (!Ident(&name)) return false;
      // This comes before the type is checked, so a function may return a type that ParseType does
      // not know, such as void. A ';' after the parameter list makes it a prototype without a body
      // to skip.
      if (Peek().text == "(") {  // a function: its body is not ours to read
        if (!SkipGroup("(", ")")) return false;
        if (Accept(":") && !Ident(&name)) return false;
        if (Accept(";")) return true;
        return SkipGroup("{", "}");
      }
      ParameterDecl p;
      p.desc.name = name;
      p.desc.shared = shared;
      if (!ParseType(type, structs_, &p.desc)) return Error("unknown type '" + type + "'");
      uint64_t elements = 1;
      bool array = false;
      while (Accept("[")) {
        if (AtEnd() || Peek().kind != Kind::kNumber) return Error("array size must be a number");
        const uint64_t n = std::strtoull(t_[at_++].text.c_str(), nullptr, 0);
        // Dimensions are multiplied, so [2][3] gives 6 elements. Both factors are at most 65536
        // when they are multiplied, so the product fits easily in 64 bits.
        if (n == 0 || n > kMaxElements || elements * n > kMaxElements) return Error("array size out of range");
        elements *= n;
        array = true;
        if (!Expect("]")) return false;
      }
      p.desc.elements = array ? static_cast<uint32_t>(elements) : 1;
      if (static_cast<uint64_t>(p.desc.rows) * p.desc.columns * p.desc.elements > kMaxValueFloats)
        return Error("parameter too large");
      while (Accept(":")) {
        std::string semantic;
        if (!Ident(&semantic)) return false;
        // Reads ahead without moving, so the group is still there for SkipGroup below. With
        // register(s3) the name at Peek(1) is s3, which gives sampler 3.
        if (semantic == "register" && Peek().text == "(" && Peek(1).kind == Kind::kIdent) {
          p.sampler_register = SamplerRegister(Peek(1).text);
        }
        if (Peek().text == "(" && !SkipGroup("(", ")")) return false;
        if (semantic != "register" && semantic != "packoffset") p.desc.semantic = semantic;
      }
      // Only a sampler keeps a register; -1 means there is none.
      if (p.desc.parameter_class != GfxParameterClass::kSampler) p.sampler_register = -1;
      const size_t annotations = at_;
      if (!Annotations()) return false;
      Drop(annotations, at_);
      if (Peek().text == "=" && Peek(1).text == "sampler_state") {
        // The block is dropped from its '=' on, which leaves a plain "sampler name :
        // register(s0);" for the shader compiler. An ordinary initialiser stays in the text.
        const size_t state = at_;
        at_ += 2;
        if (!SamplerState(&p.sampler_texture)) return false;
        Drop(state, at_);
      } else if (Accept("=")) {
        if (!Initialiser(&p.initial)) return false;
      }
      // Textures and strings are the framework's alone; their whole declaration goes.
      if (p.desc.parameter_class == GfxParameterClass::kTexture || p.desc.parameter_class == GfxParameterClass::kString)
        drop_declaration = true;
      // A static variable is checked like the others but not listed, so it is no parameter of the
      // effect. Its declaration normally stays in the shader text, where the functions may use it.
      if (!is_static) {
        if (out_->parameters.size() >= kMaxParameters) return Error("too many parameters");
        for (const ParameterDecl& other : out_->parameters)
          if (other.desc.name == name) return Error("parameter '" + name + "' declared twice");
        out_->parameters.push_back(std::move(p));
      }
      // One statement may declare several names separated by commas. They share the type, so a
      // texture or string statement can be dropped as a whole, modifiers included, once its ';' is
      // reached.
      if (Accept(";")) {
        if (drop_declaration) Drop(start, at_);
        return true;
      }
      if (!Expect(",")) return false;
    }
  }

  // "sN" as a device sampler number; -1 for any other register.
  static int32_t SamplerRegister(const std::string& text) {
    // At most two digits are let through, so the number cannot overflow. "s12" gives 12 if there
    // are that many samplers; "c0" and "s123" give -1.
    if (text.size() < 2 || text.size() > 3 || (text[0] != 's' && text[0] != 'S')) return -1;
    int32_t n = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n < static_cast<int32_t>(kGfxSamplerCount) ? n : -1;
  }

  // The states of a sampler_state block; only the texture it samples is kept.
  bool SamplerState(std::string* texture) {
    if (!Expect("{")) return false;
    while (!Accept("}")) {
      if (AtEnd()) return Error("sampler_state without its '}'");
      std::string state;
      if (!Ident(&state) || !Expect("=")) return false;
      if (EqualsNoCase(state, "Texture")) {
        // The texture may be written <name>, (name) or bare. The closing bracket has to be taken
        // here, since SkipPast starts counting at 0 and would report a lone ")" as unbalanced.
        const bool bracket = Accept("<") || Accept("(");
        if (!Ident(texture)) return false;
        if (bracket && !Accept(">") && !Accept(")")) return Error("expected the texture's closing bracket");
      }
      if (!SkipPast(";")) return false;
    }
    return true;
  }

  // Collects the numbers of an initialiser up to the ',' or ';' that ends it.
  bool Initialiser(std::vector<float>* values) {
    int depth = 0;
    bool negative = false;
    while (!AtEnd()) {
      const Token& t = t_[at_];
      // Commas inside brackets separate values, not declarations. In "= float4(1, 0, 0, 1), b" the
      // first three commas are at depth 1 and passed over; the one before b ends the initialiser.
      if (depth == 0 && (t.text == "," || t.text == ";")) return true;
      ++at_;
      if (t.text == "(" || t.text == "{") ++depth;
      if ((t.text == ")" || t.text == "}") && --depth < 0) return Error("unbalanced brackets");
      if (t.kind == Kind::kNumber) {
        const float v = std::strtof(t.text.c_str(), nullptr);
        if (values->size() < kMaxValueFloats) values->push_back(negative ? -v : v);
      } else if (t.kind == Kind::kIdent && (t.text == "true" || t.text == "false")) {
        values->push_back(t.text == "true" ? 1.0f : 0.0f);
      }
      // A minus applies only to the token right after it, so "{ 1, -0.5 }" gives 1 and -0.5.
      negative = t.text == "-";
    }
    return Error("initialiser without its ';'");
  }

  void Drop(size_t from, size_t to) {
    for (size_t i = from; i < to && i < dropped_.size(); ++i) dropped_[i] = true;
  }

  // The source the shader compiler reads: the functions and the declarations they use, without what
  // only the effect framework reads (techniques, textures, sampler states, annotations, strings, `shared`).
  // Tokens keep their lines where they can, so the compiler's messages point near the right place.
  std::string ShaderText() const {
    std::string text;
    uint32_t line = 1;
    const Token* previous = nullptr;
    for (size_t i = 0; i < t_.size(); ++i) {
      if (dropped_[i]) continue;
      const Token& t = t_[i];
      if (t.line > line && t.line - line < 64) {
        text.append(t.line - line, '\n');
      } else if (t.line != line) {
        text += '\n';
      } else if (previous &&
                 (t.space_before || previous->kind != Kind::kPunct || t.kind != Kind::kPunct)) {
        // Operators written together ("++", "+=") stay together; everything else is kept apart.
        text += ' ';
      }
      line = t.line;
      text += t.text;
      previous = &t;
    }
    text += '\n';
    return text;
  }

  // A reference, so the token list has to outlive the parser.
  const std::vector<Token>& t_;
  EffectDeclarations* out_;
  std::string* error_;
  std::set<std::string> structs_;
  size_t at_ = 0;
  // One mark for each token; a marked token is left out of the shader text.
  std::vector<bool> dropped_;
};

// ---- Blob ---------------------------------------------------------------------------------------------

class BlobReader {
 public:
  BlobReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t* v) { return Take(v, 1); }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    *v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool String(std::string* s) {
    uint16_t length = 0;
    // The length is checked against what remains before anything is copied, so a damaged length
    // fails here instead of reading past the end.
    if (!U16(&length) || length > kMaxBlobString || length > n_ - at_) return false;
    s->assign(reinterpret_cast<const char*>(p_ + at_), length);
    at_ += length;
    return true;
  }
  bool done() const { return at_ == n_; }

 private:
  bool Take(void* out, size_t k) {
    // at_ never exceeds n_, so the subtraction cannot wrap; writing this as at_ + k > n_ could
    // overflow for a large k.
    if (k > n_ - at_) return false;
    std::memcpy(out, p_ + at_, k);
    at_ += k;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

void PutU16(std::vector<uint8_t>* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>* b, const std::string& s) {
  // Cuts at the length the reader allows, so a longer name is shortened and does not make the blob
  // unreadable.
  const size_t n = std::min(s.size(), kMaxBlobString);
  PutU16(b, static_cast<uint16_t>(n));
  b->insert(b->end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

// Gives back the reference held on the texture, if there is one.
EffectValue::~EffectValue() { SetTexture(nullptr); }

void EffectValue::SetTexture(GfxTexture* t) {
  // The value owns one reference to its texture, and null clears it. Setting the same texture
  // again changes no count. The new one is referenced before the old one is released, in case the
  // old one was what kept it alive.
  if (t == texture) return;
  if (t) Gfx_Resource_AddRef(t);
  if (texture) Gfx_Resource_Release(texture);
  texture = t;
}

bool IsEffectBlob(const void* data, size_t bytes) {
  if (!data || bytes < 4) return false;
  uint32_t magic;
  std::memcpy(&magic, data, 4);  // little-endian host
  return magic == kBlobMagic;
}

bool ReadEffectSource(std::string_view text, const GfxMacro* macros, GfxInclude* include, EffectDeclarations* out,
                      std::string* error) {
  Preprocessor pre(include, error);
  // The table is optional: a null pointer gives no macros, and otherwise a null name ends it.
  for (const GfxMacro* m = macros; m && m->name; ++m)
    if (!pre.Define(m->name, m->definition)) return false;
  if (!pre.Run(text, nullptr, 0)) return false;
  *out = EffectDeclarations{};
  // The parser refers to the token list inside pre, which lives until this function returns.
  // Declarations found before a parse error stay in *out.
  return Parser(pre.output(), out, error).Run();
}

bool ReadEffectBlob(const void* data, size_t bytes, EffectDeclarations* out, std::string* error) {
  if (!IsEffectBlob(data, bytes)) return Fail(error, "not a compiled effect");
  BlobReader r(static_cast<const uint8_t*>(data), bytes);
  uint32_t magic, version, count;
  // The magic number was checked above and is read again only to step past it.
  if (!r.U32(&magic) || !r.U32(&version) || version != kBlobVersion) return Fail(error, "unknown compiled effect version");
  *out = EffectDeclarations{};
  if (!r.U32(&count) || count > kMaxParameters) return Fail(error, "bad parameter count");
  for (uint32_t i = 0; i < count; ++i) {
    ParameterDecl p;
    // The order of these reads is the format and has to match WriteEffectBlob field by field.
    uint8_t cls, rows, columns, flags;
    uint32_t elements;
    if (!r.U8(&cls) || !r.U8(&rows) || !r.U8(&columns) || !r.U8(&flags) || !r.U32(&elements) ||
        !r.String(&p.desc.name) || !r.String(&p.desc.semantic))
      return Fail(error, "compiled effect ends inside a parameter");
    // The class is stored as the enum's number, so reordering GfxParameterClass would change what
    // existing blobs mean, and a class added after kStruct would be refused here. The range checks
    // bound a value to 16 components in each of 65536 elements.
    if (cls > static_cast<uint8_t>(GfxParameterClass::kStruct) || rows < 1 || rows > 4 || columns < 1 ||
        columns > 4 || elements < 1 || elements > kMaxElements)
      return Fail(error, "bad parameter shape in compiled effect");
    p.desc.parameter_class = static_cast<GfxParameterClass>(cls);
    p.desc.rows = rows;
    p.desc.columns = columns;
    p.desc.elements = elements;
    p.desc.shared = (flags & 1) != 0;
    if (flags & kBlobSamplerBinding) {
      uint8_t reg = 0;
      // Checked against the device's sampler count, as the register becomes a sampler number
      // later.
      if (!r.U8(&reg) || reg >= kGfxSamplerCount || !r.String(&p.sampler_texture))
        return Fail(error, "bad sampler binding in compiled effect");
      p.sampler_register = reg;
    }
    for (const ParameterDecl& other : out->parameters)
      if (other.desc.name == p.desc.name) return Fail(error, "parameter declared twice in compiled effect");
    out->parameters.push_back(std::move(p));
  }
  if (!r.U32(&count) || count > kMaxTechniques) return Fail(error, "bad technique count");
  for (uint32_t i = 0; i < count; ++i) {
    TechniqueDecl t;
    uint32_t passes;
    if (!r.String(&t.name) || !r.U32(&passes) || passes > kMaxPasses) return Fail(error, "bad technique");
    for (uint32_t k = 0; k < passes; ++k) {
      PassDecl p;
      if (!r.String(&p.name) || !r.String(&p.vertex_shader) || !r.String(&p.pixel_shader))
        return Fail(error, "compiled effect ends inside a pass");
      t.passes.push_back(std::move(p));
    }
    out->techniques.push_back(std::move(t));
  }
  // Leftover bytes mean that the counts and the data disagree, so the blob is refused even though
  // every field could be read.
  if (!r.done()) return Fail(error, "bytes after the end of the compiled effect");
  return true;
}

// Numbers go out lowest byte first and strings as a 16-bit length followed by their bytes. An
// effect without parameters and techniques takes 16 bytes; a float4x4 named World without a
// semantic adds 4 + 4 + 7 + 2 = 17. The shader text and initial values are not written.
std::vector<uint8_t> WriteEffectBlob(const EffectDeclarations& d) {
  std::vector<uint8_t> b;
  PutU32(&b, kBlobMagic);
  PutU32(&b, kBlobVersion);
  PutU32(&b, static_cast<uint32_t>(d.parameters.size()));
  for (const ParameterDecl& p : d.parameters) {
    b.push_back(static_cast<uint8_t>(p.desc.parameter_class));
    b.push_back(static_cast<uint8_t>(p.desc.rows));
    b.push_back(static_cast<uint8_t>(p.desc.columns));
    // A binding needs both a register and a texture name. With only one of them there is nothing
    // to bind, so the flag stays clear and the two extra fields are left out. A shared sampler
    // with a binding has flags 1 | 2 = 3.
    const bool binding = p.sampler_register >= 0 && !p.sampler_texture.empty();
    b.push_back(static_cast<uint8_t>((p.desc.shared ? 1 : 0) | (binding ? kBlobSamplerBinding : 0)));
    PutU32(&b, p.desc.elements);
    PutString(&b, p.desc.name);
    PutString(&b, p.desc.semantic);
    if (binding) {
      b.push_back(static_cast<uint8_t>(p.sampler_register));
      PutString(&b, p.sampler_texture);
    }
  }
  PutU32(&b, static_cast<uint32_t>(d.techniques.size()));
  for (const TechniqueDecl& t : d.techniques) {
    PutString(&b, t.name);
    PutU32(&b, static_cast<uint32_t>(t.passes.size()));
    for (const PassDecl& p : t.passes) {
      PutString(&b, p.name);
      PutString(&b, p.vertex_shader);
      PutString(&b, p.pixel_shader);
    }
  }
  return b;
}

}  // namespace gfxutil
