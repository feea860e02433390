#include "platform/frontends/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace lv::terminal {
namespace {

// Longest escape sequence kept; longer ones are read to their end and dropped.
constexpr std::size_t kMaxSequence = 32;
// Longest answer string kept (a colour is some 30 bytes); a longer one is dropped whole, and
// one that never ends gives up its hold on the input here.
constexpr std::size_t kMaxString = 512;
// Answers kept until taken.
constexpr std::size_t kMaxReplies = 16;

// Every escape sequence the decoder knows, in canonical form (see CanonicalSequence), with the
// key it stands for. Modifier variants ("\x1b[1;5A" for Ctrl+Up) fold onto these rows.
constexpr KeySequence kKeyTable[] = {
    // Function keys.
    {"OP", KeyId::kF1, "xterm, VT100 (SS3 form); also tmux, screen"},
    {"OQ", KeyId::kF2, "xterm, VT100"},
    {"OR", KeyId::kF3, "xterm, VT100"},
    {"OS", KeyId::kF4, "xterm, VT100"},
    {"[P", KeyId::kF1, "xterm with modifiers (\\x1b[1;2P)"},
    {"[Q", KeyId::kF2, "xterm with modifiers"},
    {"[R", KeyId::kF3, "xterm with modifiers"},
    {"[S", KeyId::kF4, "xterm with modifiers"},
    {"[11~", KeyId::kF1, "rxvt, VT220 mode of xterm, PuTTY"},
    {"[12~", KeyId::kF2, "rxvt, VT220"},
    {"[13~", KeyId::kF3, "rxvt, VT220"},
    {"[14~", KeyId::kF4, "rxvt, VT220"},
    {"[[A", KeyId::kF1, "Linux console"},
    {"[[B", KeyId::kF2, "Linux console"},
    {"[[C", KeyId::kF3, "Linux console"},
    {"[[D", KeyId::kF4, "Linux console"},
    {"[[E", KeyId::kF5, "Linux console"},
    {"[15~", KeyId::kF5, "xterm, rxvt, tmux, screen"},
    {"[17~", KeyId::kF6, "xterm, rxvt, Linux console"},
    {"[18~", KeyId::kF7, "xterm, rxvt, Linux console"},
    {"[19~", KeyId::kF8, "xterm, rxvt, Linux console"},
    {"[20~", KeyId::kF9, "xterm, rxvt, Linux console"},
    {"[21~", KeyId::kF10, "xterm, rxvt, Linux console"},
    {"[23~", KeyId::kF11, "xterm, rxvt, Linux console"},
    {"[24~", KeyId::kF12, "xterm, rxvt, Linux console"},
    // Cursor keys: normal mode and application cursor mode (DECCKM).
    {"[A", KeyId::kUp, "ANSI, xterm normal cursor mode, Linux console"},
    {"[B", KeyId::kDown, "ANSI, xterm normal cursor mode, Linux console"},
    {"[C", KeyId::kRight, "ANSI, xterm normal cursor mode, Linux console"},
    {"[D", KeyId::kLeft, "ANSI, xterm normal cursor mode, Linux console"},
    {"OA", KeyId::kUp, "application cursor mode (xterm, tmux, screen)"},
    {"OB", KeyId::kDown, "application cursor mode"},
    {"OC", KeyId::kRight, "application cursor mode"},
    {"OD", KeyId::kLeft, "application cursor mode"},
    // Home, End and the editing keys.
    {"[H", KeyId::kHome, "xterm, VTE, kitty"},
    {"[F", KeyId::kEnd, "xterm, VTE, kitty"},
    {"OH", KeyId::kHome, "xterm application mode"},
    {"OF", KeyId::kEnd, "xterm application mode"},
    {"[1~", KeyId::kHome, "Linux console, tmux, screen, VT220"},
    {"[4~", KeyId::kEnd, "Linux console, tmux, screen, VT220"},
    {"[7~", KeyId::kHome, "rxvt"},
    {"[8~", KeyId::kEnd, "rxvt"},
    {"[2~", KeyId::kInsert, "VT220 Insert: all"},
    {"[3~", KeyId::kDel, "VT220 Delete: all"},
    {"[5~", KeyId::kPgUp, "VT220 PgUp: all"},
    {"[6~", KeyId::kPgDn, "VT220 PgDn: all"},
    {"[Z", KeyId::kShiftTab, "xterm Shift+Tab"},
    {"OM", KeyId::kEnter, "keypad Enter in application keypad mode"},
};

// A private marker such as '?' or '<' fails here, which makes CanonicalSequence give up on the
// sequence.
bool IsDigitsAndSemicolons(std::string_view text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

// Empty fields are kept, so ";5" gives "" and "5". The result holds at least one entry, which lets
// the caller read params[0] unchecked. The entries are views into the caller's text.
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

std::span<const KeySequence> KeySequences() { return kKeyTable; }

int ParseEscDelay(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelayMs;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  // strtol accepts a leading blank or sign by itself, so the first character is tested too: "+25"
  // gives the default. "25ms" stops at the 'm', and a number too big for long comes back clamped
  // and fails the range test.
  if (*end != '\0' || ms < 0 || ms > 10000 || *value == '-' || *value == '+' || *value == ' ') {
    return kDefaultEscDelayMs;
  }
  return static_cast<int>(ms);
}

std::string CanonicalSequence(const std::string& sequence) {
  if (sequence.size() < 2) return {};
  // The second '[' would fail the digit test below, so the Linux console form has to leave here
  // unchanged.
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
    // The modifier is dropped and the key number kept: "[15;2~" becomes "[15~".
    return std::string(1, intro) + std::string(params[0]) + "~";
  }
  // A letter: "[1;mA" (xterm), or a lone modifier ("O5P", older xterm's "[5A").
  if (params.size() == 2 && !params[0].empty() && params[0] != "1") return {};
  // Braces build a string of these two characters; with parentheses the first would be taken as a
  // count.
  return std::string{intro, final_byte};
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  seq_.clear();
  utf8_.clear();
  reply_ = false;
}

int KeyDecoder::DelayMs() const {
  return awaiting_ || reply_ ? std::max(esc_delay_ms_, kReplyPatienceMs) : esc_delay_ms_;
}

void KeyDecoder::AwaitReplies(bool on) { awaiting_ = on; }

std::vector<std::string> KeyDecoder::TakeReplies() {
  std::vector<std::string> replies;
  replies.swap(replies_);
  return replies;
}

void KeyDecoder::FinishReply() {
  if ((awaiting_ || reply_) && replies_.size() < kMaxReplies) replies_.push_back("\x1b" + seq_);
  // The primary device attributes: terminals answer it last.
  if (seq_.starts_with("[?") && seq_.ends_with("c")) awaiting_ = false;
  Reset();
}

void KeyDecoder::Finish() {
  // Private markers ("?", ">") come only in answers, never in keys. Any other sequence may be
  // a key typed while answers were awaited: the table decides.
  if (seq_.starts_with("[?") || seq_.starts_with("[>")) {
    FinishReply();
    return;
  }
  std::string canonical = seq_.size() <= kMaxSequence ? CanonicalSequence(seq_) : std::string();
  for (const KeySequence& row : kKeyTable) {
    if (row.sequence == canonical) {
      Reset();
      Emit(KeyOf(row.key));
      return;
    }
  }
  // Unknown sequences are no keys: an answer, or dropped whole.
  FinishReply();
}

void KeyDecoder::Ground(unsigned char byte) {
  if (byte == 0x1b) {
    state_ = State::kEscape;
    seq_.clear();
    // Begun while answers are awaited: an answer to its end, however slowly it comes.
    reply_ = awaiting_;
  } else if (byte == 127 || byte == 8) {
    Emit(keys::kBackspace);
  } else if (byte == '\r' || byte == '\n') {
    Emit(keys::kEnter);
  } else if (byte < 0x80) {
    Emit(Key(1, static_cast<char>(byte)));
  } else {
    // The start of a character outside ASCII, if this byte can start one (a stray
    // continuation byte, an invalid lead byte is dropped).
    state_ = State::kUtf8;
    Utf8(byte);
  }
}

void KeyDecoder::Utf8(unsigned char byte) {
  utf8_ += static_cast<char>(byte);
  const cp437::Utf8Char c = cp437::DecodeUtf8At(utf8_, 0);
  if (c.code_point) {
    const std::optional<std::uint8_t> code = cp437::FromUnicode(*c.code_point);
    Reset();
    if (code) Emit(Key(1, static_cast<char>(*code)));  // what has no code is dropped
  } else if (!c.cut_short) {
    // No character: a byte that starts none is dropped; one that does not continue the
    // character begun drops what came before it and is taken afresh.
    const bool first = utf8_.size() == 1;
    Reset();
    if (!first) Ground(byte);
  }
  // Otherwise the character is not complete yet: the next byte continues it.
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
      } else if (reply_ && (byte == ']' || byte == 'P' || byte == '_' || byte == '^')) {
        // An answer's string (OSC, DCS, APC, PM). Otherwise Esc and these are Alt and a key.
        state_ = State::kString;
        seq_ = static_cast<char>(byte);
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
    case State::kString:
      if (byte == 0x1b) {
        state_ = State::kStringEsc;
      } else if (byte == 0x07) {
        FinishReply();  // BEL ends an OSC string as xterm has it
      } else if (seq_.size() < kMaxString) {
        seq_ += static_cast<char>(byte);
      } else {
        Reset();  // overlong: no answer of ours; what follows is read afresh
      }
      return;
    case State::kStringEsc:
      if (byte == '\\') {
        seq_ += "\x1b\\";
        FinishReply();
      } else {
        // Esc breaks the string off and begins a sequence of its own.
        const bool reply = reply_;
        Reset();
        state_ = State::kEscape;
        reply_ = reply;
        Add(byte);
      }
      return;
    case State::kLinuxFKey:
      seq_ += static_cast<char>(byte);
      Finish();
      return;
    case State::kUtf8:
      Utf8(byte);
      return;
  }
}

void KeyDecoder::Timeout(int ms) {
  if (state_ == State::kGround || ms < DelayMs()) return;
  if (state_ == State::kEscape) Emit(keys::kEsc);
  Reset();
}

// Keys come out in the order they were decoded.
std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace lv::terminal
