// Turns the bytes a terminal sends for key presses into the machine's keys. A pure state
// machine: it is fed bytes and the time that passed since the last byte, and holds no clock of
// its own, so a test drives it without waiting.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace lv::terminal {

// How long a lone Esc waits for the rest of an escape sequence, in milliseconds.
inline constexpr int kDefaultEscDelayMs = 25;
// How long the rest of the terminal's answer to a question is waited for, in milliseconds
// since its last byte: an answer can come in pieces (over a slow link, through a multiplexer),
// and a piece must never be taken for keys.
inline constexpr int kReplyPatienceMs = 1000;

// The Esc delay given by the ESCDELAY variable (milliseconds, as curses reads it); the default
// when it is unset, empty, not a whole number or out of range (0..10000).
int ParseEscDelay(const char* value);

class KeyDecoder {
 public:
  explicit KeyDecoder(int esc_delay_ms = kDefaultEscDelayMs) : esc_delay_ms_(esc_delay_ms) {}

  // One byte from the terminal.
  void Add(unsigned char byte);
  // `ms` milliseconds passed since the last byte without another one. A lone Esc that has
  // waited the Esc delay becomes the Esc key; an unfinished sequence is dropped. While answers
  // are awaited, and for a sequence that is an answer's, the wait is kReplyPatienceMs instead.
  void Timeout(int ms);

  // True while bytes wait for more (an Esc, an unfinished sequence or UTF-8 character): the
  // caller should come back with Timeout() after at most DelayMs().
  bool Pending() const { return state_ != State::kGround; }
  int EscDelayMs() const { return esc_delay_ms_; }
  // The wait that applies to the bytes pending now.
  int DelayMs() const;

  // The terminal was asked questions (on) or its answers are no longer awaited (off: the last
  // one came, or the caller gave up on them). While on, an unfinished sequence waits for its
  // rest however long it takes up to kReplyPatienceMs, strings (OSC, DCS) are read as answers,
  // and finished sequences that are no key are kept for TakeReplies; a sequence begun then is
  // an answer to its end. The answer to the primary device attributes (CSI ? … c), which
  // terminals send last, turns it off.
  void AwaitReplies(bool on);
  bool AwaitingReplies() const { return awaiting_; }
  // The answers finished since the last call, each with its Esc, in the order they came.
  std::vector<std::string> TakeReplies();

  // The next decoded key, if any.
  std::optional<Key> Next();
  bool HasKey() const { return !keys_.empty(); }

 private:
  enum class State {
    kGround,
    kEscape,     // Pre: "\x1b" has just been read.
    kCsi,        // Inside "\x1b[" ...: parameters, then a final byte.
    kLinuxFKey,  // "\x1b[[": the Linux console's F1..F5, one letter follows.
    kSs3,        // "\x1b O" ...: optional parameters, then a final byte.
    kUtf8,       // Inside a multi-byte UTF-8 character.
    kString,     // An answer's string (OSC "\x1b]", DCS "\x1bP", …) up to ST or BEL.
    kStringEsc,  // An Esc inside a string: "\\" ends it (ST).
  };

  void Emit(Key key) { keys_.push_back(std::move(key)); }
  void Ground(unsigned char byte);
  // A byte of a character outside ASCII, read by the program's one UTF-8 rule.
  void Utf8(unsigned char byte);
  // Looks the finished sequence (without its Esc) up in the table and emits its key, if known.
  void Finish();
  // A finished answer: kept while answers are awaited, never a key.
  void FinishReply();
  void Reset();

  int esc_delay_ms_;
  State state_ = State::kGround;
  std::string seq_;   // the sequence so far, without the leading Esc
  std::string utf8_;  // kUtf8: the character's bytes so far
  bool awaiting_ = false;
  bool reply_ = false;  // the sequence pending is an answer's
  std::vector<std::string> replies_;
  std::deque<Key> keys_;
};

// One escape sequence that a terminal sends for a key, in canonical form (see
// CanonicalSequence) and without its leading Esc, and the terminals that send it.
struct KeySequence {
  std::string_view sequence;
  KeyId key;
  std::string_view terminal;
};

// Every sequence the decoder knows.
std::span<const KeySequence> KeySequences();

// The canonical form of a finished escape sequence (without its Esc) used by the key table:
// modifier parameters are folded away ("[1;5A" -> "[A", "[5;3~" -> "[5~", "O5P" -> "OP").
// Empty for a sequence with parameters the table never holds (private markers, several
// numbers before a letter other than the modifier form).
std::string CanonicalSequence(const std::string& sequence);

}  // namespace lv::terminal
