// Reader of resource scripts: a small lexer and a recursive-descent parser. The first error ends
// the reading; its report names the file and line where it was found.
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "display/utf8.h"
#include "pmapi.h"
#include "resources/rc/script.h"

namespace plat::rc {
namespace {

// The style and attribute names a script may use, with the values the menu control knows.
const std::map<std::string, uint32_t, std::less<>>& BuiltinSymbols() {
  // Built on the first call and then shared. Symbol compares an iterator from one call with the
  // end() of another, which works only because both calls return this same map.
  static const std::map<std::string, uint32_t, std::less<>> symbols = {
      {"MIS_TEXT", MIS_TEXT},
      {"MIS_BITMAP", MIS_BITMAP},
      {"MIS_SEPARATOR", MIS_SEPARATOR},
      {"MIS_OWNERDRAW", MIS_OWNERDRAW},
      {"MIS_SUBMENU", MIS_SUBMENU},
      {"MIS_MULTMENU", MIS_MULTMENU},
      {"MIS_SYSCOMMAND", MIS_SYSCOMMAND},
      {"MIS_HELP", MIS_HELP},
      {"MIS_STATIC", MIS_STATIC},
      {"MIS_BUTTONSEPARATOR", MIS_BUTTONSEPARATOR},
      {"MIS_BREAK", MIS_BREAK},
      {"MIS_BREAKSEPARATOR", MIS_BREAKSEPARATOR},
      {"MIA_NODISMISS", MIA_NODISMISS},
      {"MIA_FRAMED", MIA_FRAMED},
      {"MIA_CHECKED", MIA_CHECKED},
      {"MIA_DISABLED", MIA_DISABLED},
      {"MIA_HILITED", MIA_HILITED},
  };
  return symbols;
}

// Memory options of the classic language: accepted after a MENU's id and ignored.
bool IsMemoryOption(std::string_view word) {
  return word == "LOADONCALL" || word == "PRELOAD" || word == "MOVEABLE" || word == "FIXED" ||
         word == "DISCARDABLE";
}

// Shared by the two ways a zero can enter a text: as a raw byte of the script and as the escape
// \x00.
constexpr const char* kZeroByte = "a text may not contain a zero byte";

// A token owns its text, so it stays valid after the lexer has moved on.
struct Token {
  enum class Kind { End, Name, Number, String, Comma, Pipe, Plus, Hash, LBrace, RBrace } kind;
  std::string text;    // Name: the word; String: the decoded bytes; others: the spelling
  // Wider than the 32 bits a number may have, so that Number can see a value pass the limit before
  // it wraps.
  uint64_t value = 0;  // Number
  int line = 0;
};

// Thrown inside the reader only; turned into the result's error.
struct ScriptError : std::runtime_error {
  // The line is kept apart from the message because the reader does not know the file name;
  // ParseScript joins the three.
  ScriptError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
  int line;
};

// Names a token for the "found ..." half of an error. Numbers are shown in decimal however they
// were written: 0x10 is reported as "the number 16".
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::End:
      return "end of file";
    case Token::Kind::String:
      return "a text";
    case Token::Kind::Number:
      return "the number " + std::to_string(t.value);
    default:
      return "'" + t.text + "'";
  }
}

// Turns the script into tokens on demand, moving forward only. It keeps a view of the text, which
// must outlive it. Line ends are counted only while skipping blanks and comments, which is enough
// because no token can span lines.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // At the end of the text this returns End, and does so again on each further call, so the parser
  // may look at the end repeatedly.
  Token Next() {
    SkipBlanksAndComments();
    Token t{Token::Kind::End, "", 0, line_};
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    // The casts to unsigned char matter: the ctype functions are undefined for negative values,
    // which bytes from 0x80 up have where char is signed.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
        ++pos_;
      }
      t.kind = Token::Kind::Name;
      t.text = std::string(text_.substr(start, pos_ - start));
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '"') return String();
    ++pos_;
    t.text = std::string(1, c);
    switch (c) {
      case ',':
        t.kind = Token::Kind::Comma;
        return t;
      case '|':
        t.kind = Token::Kind::Pipe;
        return t;
      case '+':
        t.kind = Token::Kind::Plus;
        return t;
      case '#':
        t.kind = Token::Kind::Hash;
        return t;
      case '{':
        t.kind = Token::Kind::LBrace;
        return t;
      case '}':
        t.kind = Token::Kind::RBrace;
        return t;
      default:
        break;
    }
    // Bytes that may not print are shown in hexadecimal. An accented letter outside a text, stored
    // as C3 A9, is reported by its first byte as "unexpected byte 0xC3".
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(c));
      throw ScriptError(line_, std::string("unexpected byte ") + buf);
    }
    throw ScriptError(line_, "unexpected character '" + t.text + "'");
  }

 private:
  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        // Remembered because an unclosed comment is noticed only at the end of the file, far from
        // the place to correct.
        int startLine = line_;
        pos_ += 2;
        for (;;) {
          if (pos_ >= text_.size()) throw ScriptError(startLine, "unterminated comment");
          if (text_.substr(pos_, 2) == "*/") {
            pos_ += 2;
            break;
          }
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
      } else {
        return;
      }
    }
  }

  // Takes the whole run of letters and digits as one number, so that "12ab" is a malformed number
  // and not 12 followed by a name. A leading zero does not mean octal: 010 is ten. With the prefix
  // and the suffix removed, 0x1FL leaves "1F", which is 31.
  Token Number() {
    Token t{Token::Kind::Number, "", 0, line_};
    size_t start = pos_;
    int base = 10;
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
      base = 16;
      pos_ += 2;
    }
    size_t digits = pos_;
    while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::string_view body = text_.substr(digits, pos_ - digits);
    // The classic language allows a trailing L on numbers.
    if (!body.empty() && (body.back() == 'L' || body.back() == 'l')) body.remove_suffix(1);
    std::string spelled(text_.substr(start, pos_ - start));
    // Reached by a prefix without digits, such as "0x" or "0xL".
    if (body.empty()) throw ScriptError(line_, "malformed number '" + spelled + "'");
    for (char d : body) {
      // The value of one digit, or -1 for a letter that is no digit in this base. In base 16, 'F'
      // gives 'f' - 'a' + 10 = 15.
      int v = std::isdigit(static_cast<unsigned char>(d))
                  ? d - '0'
                  : (std::isxdigit(static_cast<unsigned char>(d)) && base == 16
                         ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                         : -1);
      if (v < 0 || v >= base) throw ScriptError(line_, "malformed number '" + spelled + "'");
      t.value = t.value * base + v;
      // Checked after every digit, not once at the end: the value before a step is then at most
      // 0xFFFFFFFF, so multiplying by 16 and adding 15 cannot overflow 64 bits, however long the
      // number is.
      if (t.value > 0xFFFFFFFFull) throw ScriptError(line_, "number too large: " + spelled);
    }
    t.text = spelled;
    return t;
  }

  // A text in double quotes. Escapes: \\ \" \t \n \xHH, and "" for one quote (as in the classic
  // language). A text may not span lines.
  Token String() {
    Token t{Token::Kind::String, "", 0, line_};
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw ScriptError(t.line, "unterminated text (a text must end on its line)");
      }
      char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stays inside the text: "a""b" is the one text a"b, while "a" "b" with a
        // blank between is two tokens.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          t.text += '"';
          ++pos_;
          continue;
        }
        break;
      }
      if (c == '\0') throw ScriptError(t.line, kZeroByte);  // it would end the text at run time
      if (c != '\\') {
        t.text += c;
        continue;
      }
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw ScriptError(t.line, "unterminated text (a text must end on its line)");
      }
      char e = text_[pos_++];
      switch (e) {
        case '\\':
          t.text += '\\';
          break;
        case '"':
          t.text += '"';
          break;
        case 't':
          t.text += '\t';
          break;
        case 'n':
          t.text += '\n';
          break;
        // Takes exactly two digits, so a digit that follows belongs to the text: \x41B gives "AB".
        // For \xC3 the steps are 12, then 12 * 16 + 3 = 195.
        case 'x': {
          int v = 0;
          for (int k = 0; k < 2; ++k) {
            if (pos_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
              throw ScriptError(t.line, "\\x needs two hexadecimal digits");
            }
            char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10);
          }
          if (v == 0) throw ScriptError(t.line, kZeroByte);
          t.text += static_cast<char>(v);
          break;
        }
        default:
          throw ScriptError(t.line, std::string("unknown escape '\\") + e + "' in text");
      }
    }
    // Checked on the decoded bytes of the whole text, since a character may be put together from
    // several escapes: \xC3\xA9 passes as a pair, \xC3 alone does not.
    if (!utf8::IsValid(t.text)) throw ScriptError(t.line, "text is not valid UTF-8");
    return t;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Works with one token of lookahead. Each rule starts with tok_ on its own first token and leaves
// it on the first token after its construct. Names are resolved as they are read, so a #define
// must stand before its first use.
class Parser {
 public:
  // Reads the first token, so construction itself can throw ScriptError; ParseScript therefore
  // creates the parser inside its try block.
  explicit Parser(std::string_view text) : lex_(text) { Advance(); }

  Script Run() {
    Script script;
    while (tok_.kind != Token::Kind::End) Statement(script);
    return script;
  }

 private:
  void Advance() { tok_ = lex_.Next(); }

  // Keywords are ordinary names compared by exact case: "menu" is not MENU, and a quoted "MENU"
  // does not match either.
  bool IsWord(std::string_view w) const { return tok_.kind == Token::Kind::Name && tok_.text == w; }

  [[noreturn]] void Expected(const std::string& what) const {
    throw ScriptError(tok_.line, "expected " + what + ", found " + Describe(tok_));
  }

  void Statement(Script& script) {
    if (tok_.kind == Token::Kind::Hash) {
      Directive();
    } else if (IsWord("CODEPAGE")) {
      Advance();
      // The code page holds for the menus that follow, until the next CODEPAGE. Zero is accepted
      // and puts later menus back to having none.
      uint32_t cp = Value("a code page number", 0xFFFF);
      codepage_ = static_cast<uint16_t>(cp);
    } else if (IsWord("MENU")) {
      // The menu is appended only once it is complete, so the duplicate check inside MenuStatement
      // compares it with earlier menus only.
      script.menus.push_back(MenuStatement(script));
    } else if (IsWord("ICON") || IsWord("POINTER")) {
      // POINTER and ICON go into the same list and share one set of ids: ICON 1 and POINTER 1 in
      // one script clash.
      script.icons.push_back(IconStatement(script));
    } else {
      Expected("MENU, ICON, CODEPAGE or #define");
    }
  }

  // The lexer drops line ends, so a directive ends where its expression ends and not at the end of
  // its line. A following line that starts with '|' or '+' continues the value.
  void Directive() {
    int line = tok_.line;
    Advance();
    if (!IsWord("define")) {
      if (tok_.kind == Token::Kind::Name) {
        throw ScriptError(line, "#" + tok_.text + " is not supported (only #define)");
      }
      Expected("define after '#'");
    }
    Advance();
    if (tok_.kind != Token::Kind::Name) Expected("a name after #define");
    std::string name = tok_.text;
    // A name cannot be defined again, even with the same value, nor can it replace a built-in one.
    // A name thus has one meaning throughout the script.
    if (defines_.count(name) || BuiltinSymbols().count(name)) {
      throw ScriptError(tok_.line, "'" + name + "' is already defined");
    }
    Advance();
    // The right side is evaluated before the entry is created, so "#define A A" fails with an
    // unknown name instead of reading a fresh zero.
    defines_[name] = Expression("a value for " + name, 0xFFFFFFFFu);
  }

  Menu MenuStatement(Script& script) {
    Menu menu;
    menu.line = tok_.line;
    Advance();
    menu.id = static_cast<uint16_t>(ResourceId("a menu id"));
    for (const Menu& m : script.menus) {
      if (m.id == menu.id) {
        throw ScriptError(menu.line, "menu " + std::to_string(menu.id) +
                                         " is already defined at line " + std::to_string(m.line));
      }
    }
    menu.codepage = codepage_;
    while (tok_.kind == Token::Kind::Name && IsMemoryOption(tok_.text)) Advance();
    // A new set for each menu: ids must differ within a menu, submenus included, but two menus may
    // use the same item id.
    std::set<uint16_t> ids;
    menu.items = Block(ids);
    return menu;
  }

  Icon IconStatement(Script& script) {
    Icon icon;
    icon.line = tok_.line;
    Advance();
    icon.id = static_cast<uint16_t>(ResourceId("an icon id"));
    for (const Icon& i : script.icons) {
      if (i.id == icon.id) {
        throw ScriptError(icon.line, "icon " + std::to_string(icon.id) +
                                         " is already defined at line " + std::to_string(i.line));
      }
    }
    while (tok_.kind == Token::Kind::Name && IsMemoryOption(tok_.text)) Advance();
    // Only a quoted text counts as the file name. In ICON 1 app.ico the word app is left for the
    // next statement, which rejects it.
    if (tok_.kind == Token::Kind::String) {
      icon.name = tok_.text;
      Advance();
    }
    return icon;
  }

  // BEGIN ... END (or { ... }) holding MENUITEM and SUBMENU lines. `ids` collects the item ids
  // of the whole menu, so that one id cannot name two items.
  std::vector<Item> Block(std::set<uint16_t>& ids) {
    // Kept for the missing END report, which is raised at the end of the file and would otherwise
    // not tell which block is open. With several open, the innermost one is named.
    int openLine = tok_.line;
    // The two spellings are equal and are not matched in pairs: a block opened with BEGIN may be
    // closed with a brace.
    if (IsWord("BEGIN") || tok_.kind == Token::Kind::LBrace) {
      Advance();
    } else {
      Expected("BEGIN");
    }
    std::vector<Item> items;
    for (;;) {
      if (IsWord("END") || tok_.kind == Token::Kind::RBrace) {
        Advance();
        return items;
      }
      if (tok_.kind == Token::Kind::End) {
        throw ScriptError(tok_.line,
                          "missing END for the BEGIN at line " + std::to_string(openLine));
      }
      if (IsWord("MENUITEM")) {
        items.push_back(MenuItem(ids));
      } else if (IsWord("SUBMENU")) {
        items.push_back(SubMenu(ids));
      } else {
        Expected("MENUITEM, SUBMENU or END");
      }
    }
  }

  Item MenuItem(std::set<uint16_t>& ids) {
    Item item;
    item.line = tok_.line;
    Advance();
    // This form has no text and keeps id 0, so it takes no part in the check for repeated ids.
    if (IsWord("SEPARATOR")) {
      Advance();
      item.style = MIS_SEPARATOR;
      return item;
    }
    ItemHead(item, ids);
    // Only SubMenu reads a block, so the flag is refused here; otherwise an item could claim to be
    // a submenu and have no children.
    if (item.style & MIS_SUBMENU) {
      throw ScriptError(item.line, "MENUITEM cannot have MIS_SUBMENU: use SUBMENU with a block");
    }
    return item;
  }

  // A submenu reads its block by recursion, so its depth is bounded before the stack is: a
  // script of thousands of nested blocks is an error, not a crash of the build.
  Item SubMenu(std::set<uint16_t>& ids) {
    Item item;
    item.line = tok_.line;
    // Tested before the level is entered: the 64th nested submenu sees a depth of 63 and passes,
    // the 65th sees 64 and is refused.
    if (depth_ == kMaxSubmenuDepth) {
      throw ScriptError(
          item.line, "submenus nested deeper than " + std::to_string(kMaxSubmenuDepth) + " levels");
    }
    Advance();
    ItemHead(item, ids);
    // Added after ItemHead, which overwrites the style, so the flag is there whether or not the
    // script gave a style.
    item.style |= MIS_SUBMENU;
    ++depth_;
    item.children = Block(ids);
    // An error skips this step, which does no harm because the first error ends the use of this
    // parser.
    --depth_;
    return item;
  }

  // "text", id [, style [, attribute]]
  void ItemHead(Item& item, std::set<uint16_t>& ids) {
    if (tok_.kind != Token::Kind::String) Expected("the item's text in double quotes");
    item.text = tok_.text;
    Advance();
    if (tok_.kind != Token::Kind::Comma) Expected("',' and the item's id after its text");
    Advance();
    item.id = static_cast<uint16_t>(Value("the item's id", 0xFFFF));
    // Id 0 is exempt, so several items may carry it. For other ids, insert reports false when the
    // id is already in the set.
    if (item.id != 0 && !ids.insert(item.id).second) {
      throw ScriptError(item.line,
                        "item id " + std::to_string(item.id) + " is used twice in this menu");
    }
    // Only a default: a style given in the script replaces it and is not combined with it. An
    // attribute can be given only after a style.
    item.style = MIS_TEXT;
    if (tok_.kind == Token::Kind::Comma) {
      Advance();
      item.style = static_cast<uint16_t>(Expression("the item's style", 0xFFFF));
      if (tok_.kind == Token::Kind::Comma) {
        Advance();
        item.attr = static_cast<uint16_t>(Expression("the item's attribute", 0xFFFF));
      }
    }
  }

  // A resource id: 1 to 65535.
  uint32_t ResourceId(const std::string& what) {
    // Saved first, because Value moves on to the next token, which may stand on a later line.
    int line = tok_.line;
    uint32_t v = Value(what, 0xFFFF);
    if (v == 0) throw ScriptError(line, what + " must not be 0");
    return v;
  }

  // A number or a #define'd name.
  uint32_t Value(const std::string& what, uint32_t max) {
    int line = tok_.line;
    uint32_t v = 0;
    if (tok_.kind == Token::Kind::Number) {
      v = static_cast<uint32_t>(tok_.value);
    } else if (tok_.kind == Token::Kind::Name) {
      // Looked up before Advance, since Symbol reports an unknown name at the line of the current
      // token.
      v = Symbol(tok_.text, what);
    } else {
      Expected(what);
    }
    Advance();
    // Callers narrow the result to 16 bits, so the limit must be enforced here: without it, an id
    // of 70000 would silently become 4464.
    if (v > max) {
      throw ScriptError(line, what + " " + std::to_string(v) + " is out of range (at most " +
                                  std::to_string(max) + ")");
    }
    return v;
  }

  // Terms joined by '|' or '+'.
  uint32_t Expression(const std::string& what, uint32_t max) {
    int line = tok_.line;
    // Summed in 64 bits so that 0xFFFFFFFF + 1 reaches the range check as 4294967296 instead of
    // wrapping to 0. Terms are taken strictly from left to right, without precedence: 1 | 2 + 3 is
    // 3 + 3 = 6. The operators differ for a repeated flag: 4 | 4 stays 4, 4 + 4 is 8.
    uint64_t v = Value(what, 0xFFFFFFFFu);
    while (tok_.kind == Token::Kind::Pipe || tok_.kind == Token::Kind::Plus) {
      bool plus = tok_.kind == Token::Kind::Plus;
      Advance();
      uint64_t t = Value(what, 0xFFFFFFFFu);
      v = plus ? v + t : (v | t);
    }
    // Only the final value is limited; a single term may be as large as 32 bits allow.
    if (v > max) {
      throw ScriptError(line, what + " " + std::to_string(v) + " is out of range (at most " +
                                  std::to_string(max) + ")");
    }
    return static_cast<uint32_t>(v);
  }

  uint32_t Symbol(const std::string& name, const std::string& what) {
    if (auto it = defines_.find(name); it != defines_.end()) return it->second;
    if (auto it = BuiltinSymbols().find(name); it != BuiltinSymbols().end()) return it->second;
    throw ScriptError(tok_.line, "unknown name '" + name + "' where " + what + " was expected");
  }

  Lexer lex_;
  // A placeholder until the constructor's Advance replaces it.
  Token tok_{Token::Kind::End, "", 0, 0};
  std::map<std::string, uint32_t, std::less<>> defines_;
  uint16_t codepage_ = 0;
  int depth_ = 0;  // submenus open around the current item
};

}  // namespace

// The text is needed only during the call, since the result holds strings of its own. On a script
// error the returned script is empty, not partly filled, because it is assigned only after Run has
// finished. Other exceptions, such as a failed allocation, pass through to the caller.
ParseResult ParseScript(std::string_view text, std::string_view fileName) {
  ParseResult result;
  try {
    Parser parser(text);
    result.script = parser.Run();
    result.ok = true;
  } catch (const ScriptError& e) {
    result.error = std::string(fileName) + ":" + std::to_string(e.line) + ": error: " + e.what();
  }
  return result;
}

}  // namespace plat::rc
