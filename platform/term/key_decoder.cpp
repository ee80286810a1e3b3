/*
 * Turns the bytes a terminal sends for typed keys into PC keys made of a character, a scan code
 * and a shift state. Feed appends bytes to a buffer and Next takes one key at a time from its
 * front, through MatchEscape if it starts with ESC and MatchCharacter otherwise. Both answer with
 * the number of bytes used and the key, if there is one; length 0 means that more bytes are
 * needed, and the tail then waits for another Feed or for a Next with complete set. Sequences
 * given to the constructor, such as those TerminalKeySequences collects, are tried before the
 * general parsing of "ESC [" and "ESC O".
 */
#include "platform/term/key_decoder.h"

#include <array>
#include <utility>

#include "platform/term/code_page_437.h"
#include "platform/term/utf8.h"

namespace sgpt {

namespace {

constexpr char kEsc = '\x1B';
// A sequence still open at this length is taken as an unknown key, so that
// the decoder never waits long and decodes a stream alike however it was
// cut into reads.
constexpr size_t kLongestSequence = 32;

// The keys that come as sequences, with their PC scan codes plain and with
// Shift, Ctrl and Alt (the Ctrl and Alt codes of the enhanced keyboard).
enum Base {
  // The order is that of the rows in kCodes, which PcCode indexes with these values. F1 to F12
  // must stay consecutive, because the terminfo names and the Linux console's keys are counted up
  // from kF1.
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCentre,  // the keypad's 5
};

// One key's scan code for each modifier. cursorBlock marks the keys whose shift state carries the
// cursor block flag, which sets them apart from the same scan codes on the keypad.
struct Codes {
  uint8_t plain, shift, ctrl, alt;
  bool cursorBlock;
};

// The cursor keys repeat their plain code for Shift, so Shift+Up and Up differ only in the shift
// state.
constexpr std::array<Codes, 23> kCodes = {{
    {0x3B, 0x54, 0x5E, 0x68, false}, {0x3C, 0x55, 0x5F, 0x69, false},
    {0x3D, 0x56, 0x60, 0x6A, false}, {0x3E, 0x57, 0x61, 0x6B, false},
    {0x3F, 0x58, 0x62, 0x6C, false}, {0x40, 0x59, 0x63, 0x6D, false},
    {0x41, 0x5A, 0x64, 0x6E, false}, {0x42, 0x5B, 0x65, 0x6F, false},
    {0x43, 0x5C, 0x66, 0x70, false}, {0x44, 0x5D, 0x67, 0x71, false},
    {0x85, 0x87, 0x89, 0x8B, false}, {0x86, 0x88, 0x8A, 0x8C, false},
    {0x48, 0x48, 0x8D, 0x98, true},  {0x50, 0x50, 0x91, 0xA0, true},
    {0x4B, 0x4B, 0x73, 0x9B, true},  {0x4D, 0x4D, 0x74, 0x9D, true},
    {0x47, 0x47, 0x77, 0x97, true},  {0x4F, 0x4F, 0x75, 0x9F, true},
    {0x49, 0x49, 0x84, 0x99, true},  {0x51, 0x51, 0x76, 0xA1, true},
    {0x52, 0x52, 0x92, 0xA2, true},  {0x53, 0x53, 0x93, 0xA3, true},
    {0x4C, 0x4C, 0x8F, 0x4C, false},
}};

// xterm's modifier bits: the parameter minus 1.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
// Meta is treated as Alt by PcCode.
constexpr int kMetaBit = 8;

// With several modifiers Alt picks the scan code ahead of Ctrl, and Ctrl ahead of Shift, while the
// state keeps them all: Ctrl+Shift+F1 is scan 0x5E with state 0x06.
PcKey PcCode(Base base, int modifiers) {
  const Codes& codes = kCodes[base];
  const bool alt = (modifiers & (kAltBit | kMetaBit)) != 0;
  const bool ctrl = (modifiers & kCtrlBit) != 0;
  const bool shift = (modifiers & kShiftBit) != 0;
  uint8_t state = codes.cursorBlock ? shift_state::kCursorBlock : 0;
  if (shift) state |= 0x02;
  if (ctrl) state |= 0x04;
  if (alt) state |= shift_state::kAlt;
  const uint8_t scan = alt     ? codes.alt
                       : ctrl  ? codes.ctrl
                       : shift ? codes.shift
                               : codes.plain;
  return PcKey{0, scan, state};
}

// The key with Alt, for a cursor or function key given without modifiers.
std::optional<PcKey> AltForm(const PcKey& key) {
  // Both the scan code and the state must be those of the plain key. A key that already has a
  // modifier, or a keypad corner without the cursor block flag, therefore finds nothing.
  for (size_t base = 0; base < kCodes.size(); ++base) {
    const Codes& codes = kCodes[base];
    const uint8_t plainState = codes.cursorBlock ? shift_state::kCursorBlock : 0;
    if (key.extended() && key.scan == codes.plain && key.shift == plainState) {
      return PcCode(static_cast<Base>(base), kAltBit);
    }
  }
  return std::nullopt;
}

// Stands for a sequence that was read whole but names no key here, so that its bytes are used up
// and do not turn into typed characters.
constexpr PcKey kUnknownKey{0, 0, 0};
constexpr PcKey kShiftTab{0, 0x0F, 0x02};
constexpr PcKey kEnter{13, 0, 0};

template <typename Code, size_t N>
std::optional<Base> Lookup(const std::pair<Code, Base> (&table)[N], Code code) {
  for (const auto& [known, base] : table) {
    if (known == code) return base;
  }
  return std::nullopt;
}

// The final byte of "ESC [ 1 ; m X" or "ESC O X" for the keys that have one.
constexpr std::pair<char, Base> kFinalKeys[] = {
    {'A', kUp},     {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'E', kCentre}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};
std::optional<Base> FinalKey(char final) { return Lookup(kFinalKeys, final); }

// The number of "ESC [ n ~" (VT220, xterm, rxvt, the Linux console).
constexpr std::pair<int, Base> kTildeKeys[] = {
    {1, kHome}, {7, kHome},   {2, kInsert},   {3, kDelete}, {4, kEnd},
    {8, kEnd},  {5, kPageUp}, {6, kPageDown}, {11, kF1},    {12, kF2},
    {13, kF3},  {14, kF4},    {15, kF5},      {17, kF6},    {18, kF7},
    {19, kF8},  {20, kF9},    {21, kF10},     {23, kF11},   {24, kF12},
};
// A number that was not given arrives as -1 and finds nothing.
std::optional<Base> TildeKey(int number) { return Lookup(kTildeKeys, number); }

// rxvt's cursor keys with Shift ("ESC [ a") and Ctrl ("ESC O a").
constexpr std::pair<char, Base> kRxvtArrows[] = {
    {'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}};
std::optional<Base> RxvtArrow(char final) { return Lookup(kRxvtArrows, final); }

// The keypad in application mode: "ESC O p" is 0 ... "ESC O y" is 9.
std::optional<PcKey> KeypadCharacter(char final) {
  static constexpr std::string_view kFinals = "jklmnopqrstuvwxyX";
  static constexpr std::string_view kCharacters = "*+,-./0123456789=";
  // The two strings run in parallel: 'p' is at place 6 of the first and '0' at place 6 of the
  // second. Case matters, as 'x' is 8 and 'X' is '='.
  const size_t place = kFinals.find(final);
  if (place == std::string_view::npos) return std::nullopt;
  return PcKey{static_cast<uint8_t>(kCharacters[place]), 0, 0};
}

// The PC key Alt gives with a typed character, or nothing.
std::optional<PcKey> AltKey(char character) {
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
  };
  // Each key once unshifted and once shifted, with its Alt scan code.
  struct Punctuation {
    char plain, shifted;
    uint8_t scan;
  };
  static constexpr Punctuation kPunctuation[] = {
      {'1', '!', 0x78}, {'2', '@', 0x79},     {'3', '#', 0x7A},   {'4', '$', 0x7B},
      {'5', '%', 0x7C}, {'6', '^', 0x7D},     {'7', '&', 0x7E},   {'8', '*', 0x7F},
      {'9', '(', 0x80}, {'0', ')', 0x81},     {'-', '_', 0x82},   {'=', '+', 0x83},
      {'[', '{', 0x1A}, {']', '}', 0x1B},     {';', ':', 0x27},   {'\'', '"', 0x28},
      {'`', '~', 0x29}, {'\\', '|', 0x2B},    {',', '<', 0x33},   {'.', '>', 0x34},
      {'/', '?', 0x35}, {'\b', '\x7F', 0x0E}, {'\r', '\r', 0x1C}, {'\t', '\t', 0xA5},
  };
  // Alt gives one scan code for both cases of a letter: x and X are both 0x2D.
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (character >= 'a' && character <= 'z') {
    return PcKey{0, kLetters[character - 'a'], shift_state::kAlt};
  }
  for (const Punctuation& key : kPunctuation) {
    if (character == key.plain || character == key.shifted) {
      return PcKey{0, key.scan, shift_state::kAlt};
    }
  }
  // Reached by ESC, the space and bytes from 0x80 up, among others; MatchEscape then reports the
  // ESC as a key of its own.
  return std::nullopt;
}

// The one or two numbers of a "ESC [" sequence. Keeping "not given" apart from 0 and 1 lets
// DecodeCsi accept "ESC [ Z" and refuse "ESC [ 1 Z".
struct Parameters {
  int first = -1;  // -1: not given
  int second = -1;
  bool valid = true;
};

Parameters ParseParameters(std::string_view text) {
  Parameters parameters;
  // Points at the number being read and moves to the second at the semicolon.
  int* field = &parameters.first;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (*field < 0) *field = 0;
      // Digits stop counting once the number reaches 1000, so it never exceeds 9999 and a long run
      // of digits cannot overflow the int.
      if (*field < 1000) *field = *field * 10 + (c - '0');
    } else if (c == ';' && field == &parameters.first) {
      // A first number left out before the semicolon counts as 1, so "ESC [ ; 5 A" reads like "ESC
      // [ 1 ; 5 A".
      if (*field < 0) *field = 1;
      field = &parameters.second;
    } else {
      // A second semicolon ends up here too, as does any intermediate or private marker such as
      // '?'.
      parameters.valid = false;
    }
  }
  return parameters;
}

// 2 becomes the Shift bit and 5 the Ctrl bit; 1 and "not given" (-1) mean no modifier.
int ModifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// A whole "ESC [ parameters final" sequence.
PcKey DecodeCsi(std::string_view parameterText, char final) {
  const Parameters p = ParseParameters(parameterText);
  if (!p.valid) return kUnknownKey;
  if (auto base = FinalKey(final)) {
    if (p.first > 1) return kUnknownKey;
    // "ESC [ P" alone is no key: F1 to F4 come this way only modified.
    if (*base >= kF1 && *base <= kF4 && p.first < 0) return kUnknownKey;
    // "ESC [ 1 ; 5 A" has second number 5, hence Ctrl, and gives Ctrl+Up with scan 0x8D.
    return PcCode(*base, ModifierBits(p.second));
  }
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@':
      // With '$', '^' and '@' the final byte itself is the modifier, so a second number is refused
      // there. "ESC [ 3 ^" and "ESC [ 3 ; 5 ~" both give Ctrl+Delete, scan 0x93.
      if (auto base = TildeKey(p.first); base && (final == '~' || p.second < 0)) {
        const int rxvt = final == '$'   ? kShiftBit
                         : final == '^' ? kCtrlBit
                         : final == '@' ? kCtrlBit | kShiftBit
                                        : 0;
        return PcCode(*base, final == '~' ? ModifierBits(p.second) : rxvt);
      }
      return kUnknownKey;
    case 'Z':
      return p.first < 0 ? kShiftTab : kUnknownKey;
    default:
      if (auto base = RxvtArrow(final); base && p.first < 0)
        return PcCode(*base, kShiftBit);
      return kUnknownKey;
  }
}

// "ESC O final", with the modifier digit of older xterms when given.
PcKey DecodeSs3(int modifier, char final) {
  // Comes first because these are the finals that may carry a modifier: "ESC O 5 P" is Ctrl+F1.
  // The keys below are accepted without one only.
  if (auto base = FinalKey(final)) return PcCode(*base, ModifierBits(modifier));
  if (modifier >= 0) return kUnknownKey;
  if (auto base = RxvtArrow(final)) return PcCode(*base, kCtrlBit);
  if (final == 'M') return kEnter;
  if (auto key = KeypadCharacter(final)) return *key;
  return kUnknownKey;
}

// A character that code page 437 lacks in its high half still counts as a key press, as the
// unknown key, and is not dropped.
PcKey CharacterKey(char32_t point) {
  if (point < 0x80) return PcKey{static_cast<uint8_t>(point), 0, 0};
  if (auto byte = UnicodeToCp437High(point)) return PcKey{*byte, 0, 0};
  return kUnknownKey;
}

void AddModified(std::vector<TerminfoKey>& names, const std::string& stem, Base base) {
  // kUP is Shift+Up; kUP2 ... kUP8 carry xterm's modifier parameter.
  names.push_back({"k" + stem, PcCode(base, kShiftBit)});
  // Parameter 2 is Shift again, so "kUP2" names the same key as "kUP"; 3 is Alt and 5 is Ctrl.
  for (int parameter = 2; parameter <= 8; ++parameter) {
    names.push_back(
        {"k" + stem + std::to_string(parameter), PcCode(base, ModifierBits(parameter))});
  }
}

}  // namespace

std::span<const TerminfoKey> TerminfoKeyNames() {
  // Built at the first call and kept until the program ends, so the span returned stays valid.
  static const std::vector<TerminfoKey> names = [] {
    std::vector<TerminfoKey> list;
    // kf1-kf12 plain, then Shift, Ctrl, Ctrl+Shift and Alt in blocks of 12.
    const int blocks[] = {0, kShiftBit, kCtrlBit, kCtrlBit | kShiftBit, kAltBit};
    for (int block = 0; block < 5; ++block) {
      for (int f = 0; f < 12; ++f) {
        // Block 1 starts at kf13, Shift+F1, and block 4 at kf49, Alt+F1.
        list.push_back({"kf" + std::to_string(block * 12 + f + 1),
                        PcCode(static_cast<Base>(kF1 + f), blocks[block])});
      }
    }
    const struct {
      const char* name;
      Base base;
    } plain[] = {
        {"kcuu1", kUp},     {"kcud1", kDown},   {"kcub1", kLeft}, {"kcuf1", kRight},
        {"khome", kHome},   {"kend", kEnd},     {"kpp", kPageUp}, {"knp", kPageDown},
        {"kich1", kInsert}, {"kdch1", kDelete}, {"kb2", kCentre},
    };
    for (const auto& key : plain) list.push_back({key.name, PcCode(key.base, 0)});
    // The keypad's corners are the keypad's keys, not the cursor block's.
    list.push_back({"ka1", PcKey{0, 0x47, 0}});
    list.push_back({"ka3", PcKey{0, 0x49, 0}});
    list.push_back({"kc1", PcKey{0, 0x4F, 0}});
    list.push_back({"kc3", PcKey{0, 0x51, 0}});
    list.push_back({"kcbt", kShiftTab});
    list.push_back({"kent", kEnter});
    // The scroll keys count as Shift with Up and Down, which repeats the meaning of kUP and kDN.
    list.push_back({"kri", PcCode(kUp, kShiftBit)});
    list.push_back({"kind", PcCode(kDown, kShiftBit)});
    const struct {
      const char* stem;
      Base base;
    } modified[] = {
        {"UP", kUp},     {"DN", kDown},   {"LFT", kLeft},   {"RIT", kRight},
        {"HOM", kHome},  {"END", kEnd},   {"PRV", kPageUp}, {"NXT", kPageDown},
        {"IC", kInsert}, {"DC", kDelete},
    };
    for (const auto& key : modified) AddModified(list, key.stem, key.base);
    return list;
  }();
  return names;
}

std::vector<KeySequence> TerminalKeySequences(
    const std::function<const char*(const char*)>& lookup) {
  std::vector<KeySequence> sequences;
  for (const TerminfoKey& name : TerminfoKeyNames()) {
    const char* text = lookup(name.name.c_str());
    // Entries must begin with ESC because the table is searched only for input that does. A lone
    // ESC is refused, since it would match at the start of all other sequences.
    if (text == nullptr || text[0] != kEsc || text[1] == '\0') continue;
    sequences.push_back({text, name.key});
  }
  // The Linux console's F1 to F5, which no other terminal sends.
  const char* linux[] = {"\x1B[[A", "\x1B[[B", "\x1B[[C", "\x1B[[D", "\x1B[[E"};
  // These need the table: the second '[' is a valid final byte, so the general parsing would stop
  // there and leave the letter behind as typed text.
  for (int f = 0; f < 5; ++f) {
    sequences.push_back({linux[f], PcCode(static_cast<Base>(kF1 + f), 0)});
  }
  return sequences;
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminalSequences, bool utf8)
    : sequences_(std::move(terminalSequences)), utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes) {
  // Next returns a key without erasing its bytes, so a buffer read to its end is emptied here
  // before it grows.
  if (next_ > 0 && next_ == buffer_.size()) {
    buffer_.clear();
    next_ = 0;
  }
  buffer_.append(bytes);
}

// complete says that what is in the buffer is to be decided as it stands, such as a lone ESC being
// the Escape key. Without it an unfinished sequence is left alone and nothing is returned.
std::optional<PcKey> KeyDecoder::Next(bool complete) {
  while (next_ < buffer_.size()) {
    const std::string_view rest = std::string_view(buffer_).substr(next_);
    const Match match =
        rest[0] == kEsc ? MatchEscape(rest, complete) : MatchCharacter(rest, complete);
    if (match.length == 0) break;
    next_ += match.length;
    // Bytes that give no key, such as broken UTF-8, are passed over and the search goes on.
    if (match.key) return match.key;
  }
  if (next_ > 0) {
    // Used bytes are erased once no further key can be had, not after each key; an unfinished tail
    // moves to the front for the next Feed.
    buffer_.erase(0, next_);
    next_ = 0;
  }
  return std::nullopt;
}

// Finds the longest listed sequence that the bytes start with. needMore is set when the bytes are
// so far the beginning of a longer one; with complete set it stays false, and the best match at
// hand has to do.
std::optional<size_t> KeyDecoder::KnownSequence(std::string_view bytes, bool complete,
                                                bool& needMore) const {
  std::optional<size_t> best;
  needMore = false;
  for (size_t i = 0; i < sequences_.size(); ++i) {
    const std::string& sequence = sequences_[i].bytes;
    if (bytes.starts_with(sequence)) {
      if (!best || sequence.size() > sequences_[*best].bytes.size()) best = i;
    } else if (!complete && std::string_view(sequence).starts_with(bytes)) {
      needMore = true;
    }
  }
  return best;
}

KeyDecoder::Match KeyDecoder::MatchEscape(std::string_view bytes, bool complete) const {
  bool needMore = false;
  // While a longer sequence is still possible even a full match is held back, or the shorter key
  // would be taken and the rest read as text.
  if (std::optional<size_t> known = KnownSequence(bytes, complete, needMore); !needMore) {
    if (known) return {sequences_[*known].bytes.size(), sequences_[*known].key};
  } else {
    return {};
  }
  const PcKey escape{27, 0, 0};
  if (bytes.size() == 1) return complete ? Match{1, escape} : Match{};
  const char second = bytes[1];
  if (second == '[') {
    // Parameters and intermediates; rxvt ends its modified keys with '$'.
    size_t end = 2;
    // '$' lies inside the range of parameter and intermediate bytes, so it has to be excluded by
    // name to end the sequence.
    while (end < bytes.size() && end < kLongestSequence && bytes[end] >= 0x20 &&
           bytes[end] <= 0x3F && bytes[end] != '$') {
      ++end;
    }
    // The count includes "ESC [". These 32 bytes are used up as one unknown key whether or not
    // complete is set, and whatever follows is read afresh.
    if (end == kLongestSequence) return {end, kUnknownKey};
    if (end == bytes.size()) {
      if (!complete) return {};
      // "ESC [" with nothing behind it is what Alt+[ sends, scan 0x1A.
      return end == 2 ? Match{2, AltKey('[')} : Match{end, kUnknownKey};
    }
    if (bytes[end] == '$') return {end + 1, DecodeCsi(bytes.substr(2, end - 2), '$')};
    const char final = bytes[end];
    if (final < 0x40 || final > 0x7E) {
      // The byte that cannot end the sequence is not used up: "ESC [ 1" followed by CR gives the
      // unknown key and then Enter.
      return end == 2 ? Match{2, AltKey('[')} : Match{end, kUnknownKey};
    }
    return {end + 1, DecodeCsi(bytes.substr(2, end - 2), final)};
  }
  if (second == 'O') {
    if (bytes.size() == 2) return complete ? Match{2, AltKey('O')} : Match{};
    size_t at = 2;
    int modifier = -1;
    // A digit from 1 to 9 here is a modifier, not a final byte, so one more byte must follow it.
    if (bytes[2] >= '1' && bytes[2] <= '9') {
      modifier = bytes[2] - '0';
      at = 3;
      if (bytes.size() == 3) return complete ? Match{3, kUnknownKey} : Match{};
    }
    const char final = bytes[at];
    if (final < 0x40 || final > 0x7E) {
      return at == 2 ? Match{2, AltKey('O')} : Match{at, kUnknownKey};
    }
    return {at + 1, DecodeSs3(modifier, final)};
  }
  // PuTTY and rxvt send Alt with a cursor or function key as ESC ahead of
  // the key's own sequence (one ESC ahead only: a run of them stays ESCs).
  if (second == kEsc && (bytes.size() < 3 || bytes[2] != kEsc)) {
    // Goes one level deep at most, because the byte after the second ESC is not another ESC.
    const Match key = MatchEscape(bytes.substr(1), complete);
    if (key.length == 0) return {};
    // For "ESC ESC [ A" the inner match is Up with length 3, so the result is Alt+Up, scan 0x98,
    // with length 4.
    if (std::optional<PcKey> alt = key.key ? AltForm(*key.key) : std::nullopt) {
      return {key.length + 1, *alt};
    }
    // The inner key has no Alt form, so the first ESC alone is used up and the rest is matched
    // again in the next round.
    return {1, escape};
  }
  if (std::optional<PcKey> alt = AltKey(second)) return {2, *alt};
  // The second byte stays in the buffer: ESC followed by a space gives Escape and then the space.
  return {1, escape};
}

KeyDecoder::Match KeyDecoder::MatchCharacter(std::string_view bytes,
                                             bool complete) const {
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  switch (first) {
    case 0:
      return {1, PcKey{0, 0x03, 0}};  // Ctrl+@
    case '\r':
      return {1, kEnter};
    case '\b':
    case 0x7F:
      // Terminals send either BS or DEL for Backspace; both become character 8.
      return {1, PcKey{8, 0, 0}};
    default:
      break;
  }
  // Other controls pass as their own character, so LF stays 10 and is not taken for Enter.
  if (first < 0x80) return {1, PcKey{first, 0, 0}};
  // Without UTF-8 a high byte is taken as the Unicode character of the same number: 0xE9 is é and
  // becomes 0x82.
  if (!utf8_) return {1, CharacterKey(first)};
  const auto character = Utf8Character(bytes);
  if (!character) return {1, std::nullopt};  // not UTF-8: this byte alone goes
  // With complete set, the first byte of an unfinished character is dropped without a key, and the
  // bytes after it are looked at on their own.
  if (character->first == 0) return complete ? Match{1, std::nullopt} : Match{};
  return {character->first, CharacterKey(character->second)};
}

}  // namespace sgpt
