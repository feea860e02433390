#include "platform/frontends/terminal/key_decoder.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace lv::terminal {
namespace {

// Longest escape sequence kept; longer ones are read to their end and dropped.
constexpr std::size_t kMaxSequence = 32;

struct KeyRow {
  std::string_view sequence;  // canonical form, without the leading Esc
  unsigned char scan;         // the PC scan code of the extended key
  std::string_view terminal;  // who sends it
};

// Every escape sequence the decoder knows, in canonical form (see CanonicalSequence), with the
// PC scan code it stands for. Modifier variants ("\x1b[1;5A" for Ctrl+Up) fold onto these rows.
constexpr KeyRow kKeyTable[] = {
    // Function keys.
    {"OP", 59, "xterm, VT100 (SS3 form); also tmux, screen"},
    {"OQ", 60, "xterm, VT100"},
    {"OR", 61, "xterm, VT100"},
    {"OS", 62, "xterm, VT100"},
    {"[P", 59, "xterm with modifiers (\\x1b[1;2P)"},
    {"[Q", 60, "xterm with modifiers"},
    {"[R", 61, "xterm with modifiers"},
    {"[S", 62, "xterm with modifiers"},
    {"[11~", 59, "rxvt, VT220 mode of xterm, PuTTY"},
    {"[12~", 60, "rxvt, VT220"},
    {"[13~", 61, "rxvt, VT220"},
    {"[14~", 62, "rxvt, VT220"},
    {"[[A", 59, "Linux console"},
    {"[[B", 60, "Linux console"},
    {"[[C", 61, "Linux console"},
    {"[[D", 62, "Linux console"},
    {"[[E", 63, "Linux console"},
    {"[15~", 63, "xterm, rxvt, tmux, screen"},
    {"[17~", 64, "xterm, rxvt, Linux console"},
    {"[18~", 65, "xterm, rxvt, Linux console"},
    {"[19~", 66, "xterm, rxvt, Linux console"},
    {"[20~", 67, "xterm, rxvt, Linux console"},
    {"[21~", 68, "xterm, rxvt, Linux console"},
    {"[23~", 133, "xterm, rxvt, Linux console"},
    {"[24~", 134, "xterm, rxvt, Linux console"},
    // Cursor keys: normal mode and application cursor mode (DECCKM).
    {"[A", 72, "ANSI, xterm normal cursor mode, Linux console"},
    {"[B", 80, "ANSI, xterm normal cursor mode, Linux console"},
    {"[C", 77, "ANSI, xterm normal cursor mode, Linux console"},
    {"[D", 75, "ANSI, xterm normal cursor mode, Linux console"},
    {"OA", 72, "application cursor mode (xterm, tmux, screen)"},
    {"OB", 80, "application cursor mode"},
    {"OC", 77, "application cursor mode"},
    {"OD", 75, "application cursor mode"},
    // Home, End and the editing keys.
    {"[H", 71, "xterm, VTE, kitty"},
    {"[F", 79, "xterm, VTE, kitty"},
    {"OH", 71, "xterm application mode"},
    {"OF", 79, "xterm application mode"},
    {"[1~", 71, "Linux console, tmux, screen, VT220"},
    {"[4~", 79, "Linux console, tmux, screen, VT220"},
    {"[7~", 71, "rxvt"},
    {"[8~", 79, "rxvt"},
    {"[2~", 82, "VT220 Insert: all"},
    {"[3~", 83, "VT220 Delete: all"},
    {"[5~", 73, "VT220 PgUp: all"},
    {"[6~", 81, "VT220 PgDn: all"},
    {"[Z", 15, "xterm Shift+Tab"},
    {"OM", 13, "keypad Enter in application keypad mode"},
};

bool IsDigitsAndSemicolons(std::string_view text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

std::vector<std::string_view> SplitParams(std::string_view body) {
  std::vector<std::string_view> params;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = body.find(';', start);
    if (semi == std::string_view::npos) {
      params.push_back(body.substr(start));
      return params;
    }
    params.push_back(body.substr(start, semi - start));
    start = semi + 1;
  }
}

}  // namespace

int ParseEscDelay(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelayMs;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000 || *value == '-' || *value == '+' || *value == ' ') {
    return kDefaultEscDelayMs;
  }
  return static_cast<int>(ms);
}

std::string CanonicalSequence(const std::string& sequence) {
  if (sequence.size() < 2) return {};
  if (sequence.size() == 3 && sequence[0] == '[' && sequence[1] == '[') return sequence;
  char intro = sequence[0];
  char final_byte = sequence.back();
  std::string_view body(sequence.data() + 1, sequence.size() - 2);
  if (body.empty()) return sequence;
  if (!IsDigitsAndSemicolons(body)) return {};
  std::vector<std::string_view> params = SplitParams(body);
  if (params.size() > 2) return {};
  if (final_byte == '~') {
    // "[n~" or "[n;m~": the key number, then a modifier.
    if (params[0].empty()) return {};
    return std::string(1, intro) + std::string(params[0]) + "~";
  }
  // A letter: "[1;mA" (xterm), or a lone modifier ("O5P", older xterm's "[5A").
  if (params.size() == 2 && !params[0].empty() && params[0] != "1") return {};
  return std::string{intro, final_byte};
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  seq_.clear();
  utf8_left_ = 0;
  code_point_ = 0;
}

void KeyDecoder::Finish() {
  std::string canonical = seq_.size() <= kMaxSequence ? CanonicalSequence(seq_) : std::string();
  Reset();
  for (const KeyRow& row : kKeyTable) {
    if (row.sequence == canonical) {
      if (row.scan == 13) {
        Emit("\r");
      } else {
        Emit(ExtendedKey(row.scan));
      }
      return;
    }
  }
  // Unknown sequences are dropped whole.
}

void KeyDecoder::Ground(unsigned char byte) {
  if (byte == 0x1b) {
    state_ = State::kEscape;
    seq_.clear();
  } else if (byte == 127 || byte == 8) {
    Emit(keys::kBackspace);
  } else if (byte == '\r' || byte == '\n') {
    Emit(keys::kEnter);
  } else if (byte < 0x80) {
    Emit(Key(1, static_cast<char>(byte)));
  } else if (byte >= 0xc2 && byte <= 0xdf) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x1fu;
    utf8_left_ = 1;
  } else if (byte >= 0xe0 && byte <= 0xef) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x0fu;
    utf8_left_ = 2;
  } else if (byte >= 0xf0 && byte <= 0xf4) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x07u;
    utf8_left_ = 3;
  }
  // Anything else (a stray continuation byte, an invalid lead byte) is dropped.
}

void KeyDecoder::Add(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      Ground(byte);
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        seq_ = "[";
      } else if (byte == 'O') {
        state_ = State::kSs3;
        seq_ = "O";
      } else if (byte == 0x1b) {
        // Esc pressed twice: the first one is complete, the second waits.
        Emit(keys::kEsc);
      } else {
        // Esc followed by an ordinary key (Alt+key on many terminals): both keys.
        Emit(keys::kEsc);
        Reset();
        Ground(byte);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && seq_ == "[" && byte == '[') {
        state_ = State::kLinuxFKey;
        seq_ += '[';
      } else if (byte >= 0x20 && byte <= 0x3f) {
        if (seq_.size() <= kMaxSequence) seq_ += static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7e) {
        if (seq_.size() <= kMaxSequence) {
          seq_ += static_cast<char>(byte);
        } else {
          seq_.clear();  // overlong: dropped
        }
        Finish();
      } else {
        // A control byte breaks the sequence off: drop it and take the byte afresh.
        Reset();
        Ground(byte);
      }
      return;
    case State::kLinuxFKey:
      seq_ += static_cast<char>(byte);
      Finish();
      return;
    case State::kUtf8:
      if ((byte & 0xc0u) != 0x80u) {
        Reset();
        Ground(byte);
        return;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3fu);
      if (--utf8_left_ == 0) {
        char32_t code_point = code_point_;
        Reset();
        if (code_point >= 0x80) {
          if (std::optional<std::uint8_t> code = cp437::FromUnicode(code_point)) {
            Emit(Key(1, static_cast<char>(*code)));
          }
        }
      }
      return;
  }
}

void KeyDecoder::Timeout(int ms) {
  if (state_ == State::kGround || ms < esc_delay_ms_) return;
  if (state_ == State::kEscape) Emit(keys::kEsc);
  Reset();
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace lv::terminal
