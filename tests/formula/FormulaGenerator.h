#pragma once
// Formula texts for the tests of the parser and the builders: well-formed
// formulas over the whole language, mutations of them and random bytes, from
// a fixed seed; and long texts built piece by piece.

#include <random>
#include <string>

namespace OrrinTest {

// The parts one after another (appending keeps clear of a false warning of
// the compiler about prepending to a string).
template <class... Parts>
std::string Concat(const Parts&... parts) {
  std::string out;
  (out += ... += parts);
  return out;
}

// The piece count times over.
inline std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += piece;
  return out;
}

class CFormulaGenerator {
public:
  explicit CFormulaGenerator(unsigned seed) : m_random(seed) {}

  std::string Formula() { return Expression(0); }

  // Inserts, deletes or replaces a few bytes; replacements come from the
  // formula alphabet or are any byte but NUL.
  std::string Mutate(std::string text) {
    static const std::string alphabet = "()+-*/%^<>=!&|,.'#\\ \t\nxyz019_$eortnu";
    const int edits = Pick(1, 4);
    for (int i = 0; i < edits; ++i) {
      const size_t at = text.empty() ? 0 : static_cast<size_t>(Pick(0, static_cast<int>(text.size()) - 1));
      const char c = Pick(0, 3) == 0
                         ? static_cast<char>(Pick(1, 255))
                         : alphabet[static_cast<size_t>(Pick(0, static_cast<int>(alphabet.size()) - 1))];
      switch (Pick(0, 2)) {
      case 0:
        text.insert(at, 1, c);
        break;
      case 1:
        if (!text.empty())
          text.erase(at, 1);
        break;
      default:
        if (!text.empty())
          text[at] = c;
        break;
      }
    }
    return text;
  }

  std::string Bytes() {
    std::string text(static_cast<size_t>(Pick(0, 40)), ' ');
    for (char& c : text)
      c = static_cast<char>(Pick(1, 255));
    return text;
  }

private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  std::string Space() {
    static const char* spaces[] = {"", "", "", " ", "\t", "\r\n", "  "};
    return spaces[Pick(0, 6)];
  }

  std::string Expression(int depth) {
    static const char* operators[] = {"||", "or", "&&", "and", "==", "=", "!=", "<>", "<",
                                      "<=", ">",  ">=", "+",   "-",  "*", "/",  "%",  "^"};
    std::string text = Unary(depth);
    const int count = depth > 3 ? 0 : Pick(0, 3);
    for (int i = 0; i < count; ++i) {
      const std::string op = operators[Pick(0, 17)];
      // A keyword needs spaces around it so as not to merge with its operands.
      const bool keyword = op == "or" || op == "and";
      text += (keyword ? " " : Space()) + op + (keyword ? " " : Space()) + Unary(depth);
    }
    return text;
  }

  std::string Unary(int depth) {
    switch (Pick(0, 5)) {
    case 0:
      return Concat("-", Space(), Primary(depth));
    case 1:
      return Concat(Pick(0, 1) == 0 ? "!" : "not ", Primary(depth));
    default:
      return Primary(depth);
    }
  }

  std::string Primary(int depth) {
    if (depth < 4 && Pick(0, 4) == 0)
      return Concat("(", Space(), Expression(depth + 1), Space(), ")");
    switch (Pick(0, 8)) {
    case 0:
      return std::to_string(Pick(0, 1000));
    case 1:
      return Concat(std::to_string(Pick(0, 99)), ".", std::to_string(Pick(0, 99)));
    case 2:
      return Concat(".", std::to_string(Pick(0, 9)));
    case 3:
      return Pick(0, 1) == 0 ? "true" : "false";
    case 4:
      return Pick(0, 1) == 0 ? "'a\\'b \\u00Ff'" : "#2001-02-03 04:05#";
    case 5:
    case 6:
      if (depth < 4) {
        std::string call = Name() + Space() + "(";
        const int arguments = Pick(0, 3);
        for (int i = 0; i < arguments; ++i) {
          if (i > 0)
            call += Concat(",", Space());
          call += Expression(depth + 1);
        }
        return call + ")";
      }
      return Name();
    default:
      return Name();
    }
  }

  std::string Name() {
    static const char* names[] = {"x",     "y",     "a.b", "$v",         "_t1",
                                  "notes", "order", "sin", "dsp.input1", "True"};
    return names[Pick(0, 9)];
  }

  std::mt19937 m_random;
};

} // namespace OrrinTest
