/*
 * Turns script source text into a flat list of tokens, each with its position, and gives tokens
 * readable names for messages. Tokenize runs one scanner over the text: it skips blanks and
 * comments, notes the position, then picks identifier, number, string or punctuation scanning by
 * the first character. These steps share a single read offset and line bookkeeping, so code that
 * steps over a newline has to go through the routine that counts it. The first error throws a
 * CompileError, so the caller gets either the whole list or nothing.
 */
#include "platform/script/lexer.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace script {

namespace {

// Built once, on first use. Keys are lower case, so look-ups must pass text through Lower first;
// TokName also searches this table backwards and relies on the keys being plain lower-case
// letters.
const std::unordered_map<std::string, Tok>& Keywords() {
  static const std::unordered_map<std::string, Tok> k = {
      {"and", Tok::KAnd},         {"array", Tok::KArray},     {"begin", Tok::KBegin},
      {"case", Tok::KCase},       {"const", Tok::KConst},     {"div", Tok::KDiv},
      {"do", Tok::KDo},           {"downto", Tok::KDownto},   {"else", Tok::KElse},
      {"end", Tok::KEnd},         {"except", Tok::KExcept},   {"finally", Tok::KFinally},
      {"for", Tok::KFor},         {"forward", Tok::KForward}, {"function", Tok::KFunction},
      {"if", Tok::KIf},           {"mod", Tok::KMod},         {"not", Tok::KNot},
      {"of", Tok::KOf},           {"or", Tok::KOr},           {"procedure", Tok::KProcedure},
      {"program", Tok::KProgram}, {"record", Tok::KRecord},   {"repeat", Tok::KRepeat},
      {"shl", Tok::KShl},         {"shr", Tok::KShr},         {"then", Tok::KThen},
      {"to", Tok::KTo},           {"try", Tok::KTry},         {"type", Tok::KType},
      {"until", Tok::KUntil},     {"uses", Tok::KUses},       {"var", Tok::KVar},
      {"while", Tok::KWhile},     {"xor", Tok::KXor},
  };
  return k;
}

// Plain ASCII ranges, so the result does not depend on the locale. A byte above 127 can appear
// only inside strings and comments.
bool IsIdStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Good for one pass, since the offset is never reset. It keeps only a view, so the source text
// must outlive the scan; the tokens hold their own copies.
class Lexer {
public:
  explicit Lexer(std::string_view t) : t_(t) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanks();
      Token tok;
      // Taken after the blanks, so it marks the token's first character.
      tok.pos = Here();
      if (p_ >= t_.size()) {
        // The closing token keeps its default kind and sits just past the last character, so even
        // empty text gives a list of one.
        out.push_back(tok);
        return out;
      }
      Next(tok);
      out.push_back(std::move(tok));
    }
  }

private:
  // Columns count bytes from 1, and a tab counts as one.
  Pos Here() const { return Pos{line_, static_cast<int>(p_ - lineStart_) + 1}; }
  // Gives '\0' past the end, which lets callers look ahead without a bounds check of their own.
  char At(size_t k) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
  [[noreturn]] void Fail(Pos pos, std::string text) { throw CompileError{pos, std::move(text)}; }

  // Needs p_ to be inside the text. The next line starts one past the newline, so its first
  // character gets column 1.
  void Advance() {
    if (t_[p_] == '\n') {
      ++line_;
      lineStart_ = p_ + 1;
    }
    ++p_;
  }

  void SkipBlanks() {
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        Advance();
      } else if (c == '/' && At(1) == '/') {
        while (p_ < t_.size() && t_[p_] != '\n') ++p_;
      } else if (c == '{') {
        // Kept so that an unterminated comment is reported where it opens, not at the end of the
        // text. Comments do not nest: the first closing mark ends them.
        Pos start = Here();
        while (p_ < t_.size() && t_[p_] != '}') Advance();
        if (p_ >= t_.size()) Fail(start, "Unterminated comment");
        ++p_;
      } else if (c == '(' && At(1) == '*') {
        Pos start = Here();
        // Both opening characters are passed first, so the star in "(*)" cannot also serve as the
        // start of the closing mark.
        p_ += 2;
        while (p_ < t_.size() && !(t_[p_] == '*' && At(1) == ')')) Advance();
        if (p_ >= t_.size()) Fail(start, "Unterminated comment");
        p_ += 2;
      } else {
        break;
      }
    }
  }

  void Next(Token& tok) {
    char c = t_[p_];
    if (IsIdStart(c)) {
      size_t b = p_;
      while (p_ < t_.size() && (IsIdStart(t_[p_]) || IsDigit(t_[p_]))) ++p_;
      tok.text = std::string(t_.substr(b, p_ - b));
      // The text keeps the spelling from the source while the key is folded, which makes "Begin"
      // and "BEGIN" the same keyword.
      tok.key = Lower(tok.text);
      auto it = Keywords().find(tok.key);
      tok.kind = it != Keywords().end() ? it->second : Tok::Ident;
      return;
    }
    // A '$' without a hex digit after it falls through to the switch and is rejected there.
    if (IsDigit(c) || (c == '$' && IsHex(At(1)))) return Number(tok);
    if (c == '\'' || c == '#') return String(tok);
    // From here At(0) is the character after c, which the two-character operators below test.
    ++p_;
    switch (c) {
    case '+':
      tok.kind = Tok::Plus;
      return;
    case '-':
      tok.kind = Tok::Minus;
      return;
    case '*':
      tok.kind = Tok::Star;
      return;
    case '/':
      tok.kind = Tok::Slash;
      return;
    case '=':
      tok.kind = Tok::Eq;
      return;
    case ',':
      tok.kind = Tok::Comma;
      return;
    case ';':
      tok.kind = Tok::Semi;
      return;
    case '(':
      tok.kind = Tok::LParen;
      return;
    case ')':
      tok.kind = Tok::RParen;
      return;
    case '[':
      tok.kind = Tok::LBrack;
      return;
    case ']':
      tok.kind = Tok::RBrack;
      return;
    case '<':
      if (At(0) == '>')
        ++p_, tok.kind = Tok::Ne;
      else if (At(0) == '=')
        ++p_, tok.kind = Tok::Le;
      else
        tok.kind = Tok::Lt;
      return;
    case '>':
      if (At(0) == '=')
        ++p_, tok.kind = Tok::Ge;
      else
        tok.kind = Tok::Gt;
      return;
    case ':':
      if (At(0) == '=')
        ++p_, tok.kind = Tok::Assign;
      else
        tok.kind = Tok::Colon;
      return;
    case '.':
      if (At(0) == '.')
        ++p_, tok.kind = Tok::DotDot;
      else
        tok.kind = Tok::Dot;
      return;
    default:
      break;
    }
    Fail(tok.pos, "Unexpected character");
  }

  void Number(Token& tok) {
    if (t_[p_] == '$') {
      ++p_;
      uint64_t v = 0;
      while (p_ < t_.size() && IsHex(t_[p_])) {
        char c = t_[p_++];
        int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        // Tested before the shift by four bits: if any of the top four bits is set, another digit
        // would push it out. Sixteen significant digits fit, so $FFFFFFFFFFFFFFFF is accepted and
        // becomes -1 as a signed value.
        if (v >> 60) Fail(tok.pos, "Integer constant too large");
        v = v * 16 + d;
      }
      tok.kind = Tok::Int;
      tok.ival = static_cast<int64_t>(v);
      return;
    }
    size_t b = p_;
    while (p_ < t_.size() && IsDigit(t_[p_])) ++p_;
    bool real = false;
    // The dot belongs to the number only if a digit follows. Thus "1..5" gives 1, '..' and 5.
    if (At(0) == '.' && IsDigit(At(1))) {
      real = true;
      ++p_;
      while (p_ < t_.size() && IsDigit(t_[p_])) ++p_;
    }
    if ((At(0) == 'e' || At(0) == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
      real = true;
      // Passes the 'e' and the sign or first digit after it; the condition has already made sure
      // that a digit is there.
      p_ += 2;
      while (p_ < t_.size() && IsDigit(t_[p_])) ++p_;
    }
    std::string_view s = t_.substr(b, p_ - b);
    if (real) {
      // from_chars does not accept a leading '+' in the exponent.
      std::string clean;
      for (char c : s)
        if (c != '+') clean += c;
      double v = 0;
      auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
      if (r.ec != std::errc() || !std::isfinite(v)) Fail(tok.pos, "Invalid real constant");
      tok.kind = Tok::Real;
      tok.rval = v;
    } else {
      int64_t v = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      // The sign is a separate token, so the largest decimal constant is 9223372036854775807.
      if (r.ec != std::errc()) Fail(tok.pos, "Integer constant too large");
      tok.kind = Tok::Int;
      tok.ival = v;
    }
    // Rejects "12abc" at the 'a' instead of splitting it into a number and an identifier. It also
    // catches "1e" with no exponent digits.
    if (p_ < t_.size() && IsIdStart(t_[p_])) Fail(Here(), "Unexpected character");
  }

  // Joins adjacent quoted parts and character codes into one token: 'a'#13#10'b' yields four
  // characters. Blanks between parts end the token.
  void String(Token& tok) {
    tok.kind = Tok::Str;
    for (;;) {
      if (At(0) == '\'') {
        Pos start = Here();
        ++p_;
        for (;;) {
          // A string cannot span lines, so the loop may move p_ directly without upsetting the
          // line count.
          if (p_ >= t_.size() || t_[p_] == '\n' || t_[p_] == '\r')
            Fail(start, "Unterminated string");
          if (t_[p_] == '\'') {
            // A doubled quote stands for one quote: 'it''s' gives it's.
            if (At(1) == '\'') {
              tok.text += '\'';
              p_ += 2;
              continue;
            }
            ++p_;
            break;
          }
          tok.text += t_[p_++];
        }
      } else if (At(0) == '#') {
        Pos start = Here();
        ++p_;
        int64_t v = 0;
        bool any = false;
        if (At(0) == '$') {
          ++p_;
          while (p_ < t_.size() && IsHex(t_[p_])) {
            char c = t_[p_++];
            v = v * 16 + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            any = true;
            if (v > 255) Fail(start, "Invalid character code");
          }
        } else {
          while (p_ < t_.size() && IsDigit(t_[p_])) {
            v = v * 10 + (t_[p_++] - '0');
            any = true;
            // Checked after each digit, so v cannot overflow however long the code is.
            if (v > 255) Fail(start, "Invalid character code");
          }
        }
        if (!any) Fail(start, "Invalid character code");
        tok.text += static_cast<char>(v);
      } else {
        return;
      }
    }
  }

  std::string_view t_;
  size_t p_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

} // namespace

// Folds ASCII letters only; other bytes pass through unchanged.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::vector<Token> Tokenize(std::string_view text) {
  return Lexer(text).Run();
}

std::string TokName(Tok t) {
  switch (t) {
  case Tok::End:
    return "end of file";
  case Tok::Ident:
    return "identifier";
  case Tok::Int:
    return "integer constant";
  case Tok::Real:
    return "real constant";
  case Tok::Str:
    return "string constant";
  case Tok::Plus:
    return "'+'";
  case Tok::Minus:
    return "'-'";
  case Tok::Star:
    return "'*'";
  case Tok::Slash:
    return "'/'";
  case Tok::Eq:
    return "'='";
  case Tok::Ne:
    return "'<>'";
  case Tok::Lt:
    return "'<'";
  case Tok::Gt:
    return "'>'";
  case Tok::Le:
    return "'<='";
  case Tok::Ge:
    return "'>='";
  case Tok::Assign:
    return "':='";
  case Tok::Colon:
    return "':'";
  case Tok::Semi:
    return "';'";
  case Tok::Comma:
    return "','";
  case Tok::Dot:
    return "'.'";
  case Tok::DotDot:
    return "'..'";
  case Tok::LParen:
    return "'('";
  case Tok::RParen:
    return "')'";
  case Tok::LBrack:
    return "'['";
  case Tok::RBrack:
    return "']'";
  default:
    break;
  }
  // Keywords are shown in upper case and quotes, so KEnd reads 'END' and stays distinct from the
  // end of the file.
  for (const auto& [k, v] : Keywords()) {
    if (v != t) continue;
    std::string u = k; // keywords are stored in lower case
    for (char& c : u) c = static_cast<char>(c - 32);
    return "'" + u + "'";
  }
  return "token";
}

} // namespace script
