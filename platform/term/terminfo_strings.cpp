#include "platform/term/terminfo_strings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <vector>

namespace sgpt {

namespace {

constexpr size_t kParameters = 9;
constexpr size_t kStackSize = 20;
// Widths and precisions above this make the whole format plain.
constexpr int kLongestWidth = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
// The operators that pop two numbers and push one (Operate).
bool IsBinaryOperator(char c) {
  return c != '\0' && std::string_view("+-*/mAO&|^=<>").find(c) != std::string_view::npos;
}

// The text from `at` on, or '\0' past its end, as a C string reads.
char At(std::string_view text, size_t at) { return at < text.size() ? text[at] : '\0'; }

// Reads the printf flags, width and precision after a '%' into `format`
// ("%" and what printf is to see, the conversion included when it is one);
// ':' lets '-' be a flag rather than the operator. Returns where the
// conversion or operator character is.
size_t ReadFormat(std::string_view text, size_t at, std::string& format) {
  format = "%";
  bool allowMinus = false;
  bool dot = false;
  bool bad = false;
  int value = 0;
  for (;;) {
    const char c = At(text, at);
    if (c == '\0') break;
    if (c == 'c' || c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's') {
      format += c;
      break;
    }
    if (c == '.') {
      format += c;
      ++at;
      bad = bad || dot;
      dot = true;
      value = 0;
    } else if (c == '#' || c == ' ' || (c == '-' && allowMinus)) {
      format += c;
      ++at;
    } else if (c == ':') {
      ++at;
      allowMinus = true;
    } else if (IsDigit(c)) {
      // Past the longest width the format is dropped anyway; counting
      // stops there, before the number could overflow.
      if (!bad) value = value * 10 + (c - '0');
      bad = bad || value > kLongestWidth;
      format += c;
      ++at;
    } else {
      break;
    }
  }
  if (bad) {
    format = "%";
    if (At(text, at) != '\0') format += text[at];
  }
  return at;
}

// What a capability asks of its parameters before it is filled in: how
// many pops it makes in termcap's way (at most two count), the highest
// parameter it names, and whether one of them is printed as a string.
struct Analysis {
  int termcapPops = 0;
  int highestNamed = 0;
  bool stringParameter = false;
};

Analysis Analyse(std::string_view text) {
  Analysis analysis;
  int lastNamed = -1;
  int level = -1;
  std::string format;
  auto bump = [&] {
    if (level < 0 && analysis.termcapPops < 2) ++analysis.termcapPops;
  };
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') continue;
    at = ReadFormat(text, at + 1, format);
    if (IsBinaryOperator(At(text, at))) {
      bump();
      level -= 1;  // two popped, one pushed
      lastNamed = -1;
      continue;
    }
    switch (At(text, at)) {
      case 'd':
      case 'o':
      case 'x':
      case 'X':
      case 'c':
        if (lastNamed <= 0) bump();
        level -= 1;
        lastNamed = -1;
        break;
      case 'l':
      case 's':
        if (lastNamed > 0) {
          level -= 1;
          analysis.stringParameter = true;
        }
        bump();
        break;
      case 'p': {
        const int number = At(text, ++at) - '0';
        if (number >= 0 && number <= static_cast<int>(kParameters)) {
          ++level;
          lastNamed = number;
          if (number > analysis.highestNamed) analysis.highestNamed = number;
        }
        break;
      }
      case 'P':
        ++at;
        break;
      case 'g':
        ++level;
        ++at;
        break;
      case '\'':
        ++level;
        at += 2;
        lastNamed = -1;
        break;
      case '{':
        ++level;
        ++at;
        while (IsDigit(At(text, at))) ++at;
        break;
      case '!':
      case '~':
        bump();
        lastNamed = -1;
        break;
      default:
        break;
    }
  }
  return analysis;
}

// The arithmetic of the stack wraps around as the machine's does.
int Wrap(long long value) {
  return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(value)));
}

class Filler {
 public:
  // The capability is a C string to curses: it ends at a NUL.
  Filler(std::string_view text, std::span<const int> parameters)
      : text_(text.substr(0, text.find('\0'))) {
    for (size_t i = 0; i < kParameters && i < parameters.size(); ++i) {
      parameters_[i] = parameters[i];
    }
  }

  std::string Fill() {
    const Analysis analysis = Analyse(text_);
    // A string parameter cannot be given here; curses refuses such a
    // capability for number parameters too.
    if (analysis.stringParameter) return {};
    // A capability that names no parameter pops them in order.
    const bool termcap = analysis.highestNamed == 0;
    if (termcap) {
      for (int i = analysis.termcapPops - 1; i >= 0; --i) Push(parameters_[i]);
    }
    bool incremented = false;
    std::string format;
    for (size_t at = 0; at < text_.size(); ++at) {
      if (text_[at] != '%') {
        Put(static_cast<unsigned char>(text_[at]));
        continue;
      }
      at = ReadFormat(text_, at + 1, format);
      const char operation = At(text_, at);
      if (operation == '\0') break;
      if (IsBinaryOperator(operation)) {
        const int y = Pop();
        const int x = Pop();
        Push(Operate(operation, x, y));
        continue;
      }
      switch (operation) {
        case '%':
          Put('%');
          break;
        case 'd':
        case 'o':
        case 'x':
        case 'X':
          Print(format, Pop());
          break;
        case 'c':
          Put(Pop());
          break;
        case 'l':
          Pop();
          Push(0);
          break;
        case 's':
          Pop();
          PrintText(format);
          break;
        case 'p': {
          const int index = At(text_, ++at) - '1';
          if (index >= 0 && index < static_cast<int>(kParameters))
            Push(parameters_[index]);
          break;
        }
        case 'P': {
          const char name = At(text_, ++at);
          if (IsUpper(name)) {
            statics_[name - 'A'] = Pop();
          } else if (IsLower(name)) {
            dynamics_[name - 'a'] = Pop();
          }
          break;
        }
        case 'g': {
          const char name = At(text_, ++at);
          if (IsUpper(name)) {
            Push(statics_[name - 'A']);
          } else if (IsLower(name)) {
            Push(dynamics_[name - 'a']);
          }
          break;
        }
        case '\'':
          Push(static_cast<unsigned char>(At(text_, ++at)));
          if (at < text_.size()) ++at;
          break;
        case '{': {
          long long number = 0;
          ++at;
          while (IsDigit(At(text_, at))) number = Wrap(number * 10 + (text_[at++] - '0'));
          Push(static_cast<int>(number));
          break;
        }
        case '!':
          Push(!Pop());
          break;
        case '~':
          Push(~Pop());
          break;
        case 'i':
          // The first two parameters count from 1, once; where they were
          // loaded for termcap's pops, the bottom of the stack is changed
          // too, as curses changes it.
          if (!incremented) {
            incremented = true;
            for (size_t i = 0; i < 2; ++i) {
              parameters_[i] = Wrap(static_cast<long long>(parameters_[i]) + 1);
              if (termcap) stack_[i] = parameters_[i];
            }
          }
          break;
        case 't':
          if (!Pop()) at = SkipToElseOrEnd(at + 1);
          break;
        case 'e':
          at = SkipToEnd(at + 1);
          break;
        default:
          break;
      }
      if (at >= text_.size()) break;
    }
    return out_;
  }

 private:
  static int Operate(char operation, int x, int y) {
    switch (operation) {
      case '+':
        return Wrap(static_cast<long long>(x) + y);
      case '-':
        return Wrap(static_cast<long long>(x) - y);
      case '*':
        return Wrap(static_cast<long long>(x) * y);
      case '/':
        return y == 0 ? 0 : Wrap(static_cast<long long>(x) / y);
      case 'm':
        return y == 0 ? 0 : static_cast<int>(static_cast<long long>(x) % y);
      case 'A':
        return y && x;
      case 'O':
        return y || x;
      case '&':
        return x & y;
      case '|':
        return x | y;
      case '^':
        return x ^ y;
      case '=':
        return x == y;
      case '<':
        return x < y;
      default:  // '>'
        return x > y;
    }
  }

  // From just after a false %t: to the %e or %; that ends its part, nested
  // %? ... %; passed over. Returns where that character is.
  size_t SkipToElseOrEnd(size_t at) const { return Skip(at, true); }
  // From just after %e: to the %; that ends the conditional.
  size_t SkipToEnd(size_t at) const { return Skip(at, false); }
  size_t Skip(size_t at, bool stopAtElse) const {
    int level = 0;
    while (at < text_.size()) {
      if (text_[at] == '%') {
        ++at;
        const char c = At(text_, at);
        if (c == '?') {
          ++level;
        } else if (c == ';') {
          if (level == 0) return at;
          --level;
        } else if (c == 'e' && stopAtElse && level == 0) {
          return at;
        }
      }
      if (at < text_.size()) ++at;
    }
    return at;
  }

  void Push(int value) {
    if (depth_ < kStackSize) stack_[depth_++] = value;
  }
  int Pop() { return depth_ > 0 ? stack_[--depth_] : 0; }

  // One byte as %c sends it: NUL goes as 0200, which terminals take as NUL.
  void Put(int c) { out_ += static_cast<char>(c == 0 ? 0200 : c); }

  void Print(const std::string& format, int value) {
    PrintWith([&](char* buffer, size_t size) {
      return std::snprintf(buffer, size, format.c_str(), value);
    });
  }
  void PrintText(const std::string& format) {
    PrintWith([&](char* buffer, size_t size) {
      return std::snprintf(buffer, size, format.c_str(), "");
    });
  }
  // Runs `print` into a buffer on the stack, or once more into one of the
  // size it needs where a width made it longer.
  template <typename Printer>
  void PrintWith(const Printer& print) {
    std::array<char, 64> small{};
    const int written = print(small.data(), small.size());
    if (written <= 0) return;
    if (static_cast<size_t>(written) < small.size()) {
      out_.append(small.data(), static_cast<size_t>(written));
      return;
    }
    std::vector<char> large(static_cast<size_t>(written) + 1);
    print(large.data(), large.size());
    out_.append(large.data(), static_cast<size_t>(written));
  }

  std::string_view text_;
  std::array<int, kParameters> parameters_{};
  std::array<int, kStackSize> stack_{};
  size_t depth_ = 0;
  std::array<int, 26> statics_{};
  std::array<int, 26> dynamics_{};
  std::string out_;
};

}  // namespace

std::string WithoutPadding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  for (size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      size_t end = capability.find('>', i + 2);
      if (end != std::string_view::npos &&
          std::all_of(capability.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                      capability.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
                        return (c >= '0' && c <= '9') || c == '.' || c == '*' || c == '/';
                      })) {
        i = end;
        continue;
      }
    }
    result += capability[i];
  }
  return result;
}

std::string FillParameters(std::string_view capability, std::span<const int> parameters) {
  std::string filled = Filler(capability, parameters).Fill();
  // curses hands the result on as a C string, which ends at a NUL.
  filled.resize(std::min(filled.size(), filled.find('\0')));
  return filled;
}

}  // namespace sgpt
