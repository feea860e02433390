/*
 * Feeds byte strings to the terminal key decoder and checks which keys come out, when they come
 * and which bytes are dropped. Bytes go in through Add, silence is told to Timeout in
 * milliseconds, and finished keys are drained with Next, so the timing is exact and needs no
 * clock. Table-driven tests run each row on a fresh decoder; the others drive one step by step,
 * some with AwaitReplies and TakeReplies to keep the terminal's answers apart from typing. The key
 * table itself is walked too, so a key added there is checked without being listed here.
 */
#include "platform/frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/frontends/headless/headless.h"
#include "platform/keys.h"
#include "tests/support/text.h"

namespace lv::terminal {
namespace {

// The names are joined without a separator, so a comparison through this shows the order of the
// keys but not where one ends: "x" then "y" reads as "xy".
std::string Names(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) out += KeyName(key);
  return out;
}

using test::Printable;

// Feeds the bytes, lets the Esc delay pass, and returns every key decoded.
std::vector<Key> Decode(const std::string& bytes, int delay = kDefaultEscDelayMs) {
  KeyDecoder decoder(delay);
  // Taken as unsigned char, so that a byte such as 0xC3 arrives as 195 and not as a negative
  // number where char is signed.
  for (unsigned char c : bytes) decoder.Add(c);
  // Exactly the delay the decoder was built with: without this call a lone Esc would stay held and
  // no key would come out.
  decoder.Timeout(delay);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

struct Case {
  // A hex escape in a literal takes in every hex digit after it: "\x1bO" is Esc and O, but Esc
  // followed by A to F or a digit needs the literal split in two.
  std::string bytes;
  std::vector<Key> keys;
  const char* from;
};

TEST(KeyDecoder, TerminalDialects) {
  using namespace keys;
  // Rows with several sequences run them together with no pause, so each final byte has to close
  // its own sequence. A modifier is read and thrown away: 1;5A and 5D give plain Up and Left.
  const Case cases[] = {
      {"\x1bOP", {kF1}, "xterm"},
      {"\x1b[11~", {kF1}, "rxvt / VT220"},
      {"\x1b[[A", {kF1}, "Linux console"},
      {"\x1b[1;2P", {kF1}, "xterm Shift+F1"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}, "xterm normal cursor mode"},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}, "application cursor mode"},
      {"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[5D", {kUp, kDown, kRight, kLeft}, "modifiers folded"},
      {"\x1b[H\x1b[F", {kHome, kEnd}, "xterm"},
      {"\x1bOH\x1bOF", {kHome, kEnd}, "xterm application mode"},
      {"\x1b[1~\x1b[4~", {kHome, kEnd}, "Linux console, tmux, screen"},
      {"\x1b[7~\x1b[8~", {kHome, kEnd}, "rxvt"},
      {"\x1b[5~\x1b[6~", {kPgUp, kPgDn}, "VT220"},
      {"\x1b[5;5~\x1b[6;2~", {kPgUp, kPgDn}, "modifiers folded"},
      {"\x1b[3~\x1b[3;5~", {kDel, kDel}, "Delete"},
      {"\x1b[24~", {kF12}, "F12"},
      {"\x1bOM", {kEnter}, "keypad Enter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Decode(c.bytes)), Names(c.keys))
        << "With input " << Printable(c.bytes) << " (" << c.from << ")";
  }
}

TEST(KeyDecoder, PlainBytes) {
  using namespace keys;
  const Case cases[] = {
      {"a", {"a"}, "a letter"},
      {"\x7f", {kBackspace}, "Backspace as DEL"},
      {"\x08", {kBackspace}, "Backspace as BS"},
      {"\r", {kEnter}, "Enter as CR"},
      {"\n", {kEnter}, "Enter as LF"},
      {"\t", {kTab}, "Tab"},
      {"\x03", {"\x03"}, "Ctrl+C passes to the front end"},
      {"Ab1 ", {"A", "b", "1", " "}, "several"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Decode(c.bytes)), Names(c.keys)) << "With input " << Printable(c.bytes);
  }
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The letters around a sequence prove that nothing leaks. In the overlong row the decoder must
  // go on swallowing after it has given up on the sequence: stopping early would type the
  // remaining 1s and the ~ before the a.
  const Case cases[] = {
      {"x\x1b[99~y", {"x", "y"}, "unknown key number"},
      {"\x1b[?1;2c", {}, "device attributes reply"},
      {"\x1b[25;80R", {}, "cursor position reply (not F3)"},
      {"\x1b[<0;10;5M", {}, "SGR mouse report"},
      {"\x1b[27;5;13~", {}, "modifyOtherKeys"},
      {"\x1b[" + std::string(40, '1') + "~a", {"a"}, "overlong sequence"},
      {"\x1bOZ", {}, "unknown SS3 key"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Decode(c.bytes)), Names(c.keys))
        << "With input " << Printable(c.bytes) << " (" << c.from << ")";
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder;
  decoder.Add(0x1b);
  // Pending is true while bytes are held that are not yet a key, HasKey only once one is ready.
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(24);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Timeout(25);
  EXPECT_EQ(decoder.Next(), keys::kEsc);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.Next());
}

TEST(KeyDecoder, EscCombinations) {
  using namespace keys;
  // Esc before an ordinary character is two keys, but once [ has followed it the Esc belongs to
  // the sequence: cut short there, it gives neither an Esc nor a typed bracket.
  const Case cases[] = {
      {"\x1b", {kEsc}, "lone Esc"},
      {"\x1b\x1b", {kEsc, kEsc}, "Esc twice"},
      {"\x1bx", {kEsc, "x"}, "Alt+x"},
      {"\x1b\x1b[A", {kEsc, kUp}, "Esc, then Up"},
      {"\x1b[", {}, "an unfinished sequence is dropped at the delay"},
      {"\x1b[1;", {}, "unfinished with parameters"},
      {"\x1b[A\x1b", {kUp, kEsc}, "Up, then Esc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Decode(c.bytes)), Names(c.keys))
        << "With input " << Printable(c.bytes) << " (" << c.from << ")";
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsNeedsNoTimeout) {
  KeyDecoder decoder;
  for (unsigned char c : std::string("\x1b[")) decoder.Add(c);
  decoder.Timeout(10);  // less than the delay: still waiting
  EXPECT_FALSE(decoder.HasKey());
  // This second bracket lies in the range of final bytes (0x40 to 0x7E), yet must not end the
  // sequence: in the Linux console's form the letter after it does.
  decoder.Add('[');
  decoder.Add('B');
  // An absent key becomes an empty one, so a failure is reported as a mismatch instead of reading
  // an empty optional.
  EXPECT_EQ(KeyName(decoder.Next().value_or("")), KeyName(ExtendedKey(60)));  // F2, Linux console
  decoder.Add(0x1b);
  decoder.Add('[');
  decoder.Add('6');
  decoder.Add('~');
  EXPECT_EQ(KeyName(decoder.Next().value_or("")), KeyName(keys::kPgDn));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, ControlByteBreaksASequenceOff) {
  // The unfinished part is discarded, but the byte that broke it off still counts: Enter comes
  // out, and no [ or 1.
  EXPECT_EQ(Names(Decode("\x1b[1\r")), Names({keys::kEnter}));
}

TEST(KeyDecoder, EscDelayFromTheDecoder) {
  KeyDecoder decoder(100);
  decoder.Add(0x1b);
  // Well past the default delay, so a decoder that ignored its constructor argument would already
  // have given the Esc.
  decoder.Timeout(99);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Timeout(100);
  EXPECT_EQ(decoder.Next(), keys::kEsc);
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  // C3 A9 decodes as 3 << 6 | 0x29 = 0xE9, which code page 437 holds at 0x82. E0 83 A9 gives the
  // same 0xE9 from three bytes, so it has to be refused for its length, not its value. The last
  // row spells Up by its printed name, which works because both sides are compared through Names.
  const Case cases[] = {
      {"\xc3\xa9", {"\x82"}, "e acute is 130"},
      {"\xc3\xa4x", {"\x84", "x"}, "a umlaut is 132"},
      {"\xe2\x94\x8c", {"\xda"}, "box corner is 218"},
      {"\xe2\x96\x91", {"\xb0"}, "light shade is 176"},
      {"\xe2\x82\xac", {}, "the euro sign has no code: dropped"},
      {"\xf0\x9f\x98\x80", {}, "an emoji: dropped"},
      {"\xc3x", {"x"}, "a broken character is dropped"},
      {"\x80\xbfy", {"y"}, "stray continuation bytes are dropped"},
      {"\xe2\x94", {}, "unfinished at the delay: dropped"},
      {"\xe2\xc3\xa9", {"\x82"}, "a character cut short by another: the other is kept"},
      {"\xe0\x83\xa9z", {"z"}, "an overlong form of e acute is no character"},
      {"\xed\xa0\x80z", {"z"}, "nor is a surrogate"},
      {"\xe2\x1b[A", {"{Up}"}, "an escape sequence cuts a character short"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Decode(c.bytes)), Names(c.keys))
        << "With input " << Printable(c.bytes) << " (" << c.from << ")";
  }
}

TEST(KeyDecoder, CanonicalSequences) {
  // Sequences are given without their Esc. Before a ~ the first number names the key and stays
  // (5;3~ becomes 5~); before a letter the letter names it, so numbers go, but of two the first
  // must be 1: 2;5A is no key. An empty result means no key at all.
  const std::pair<std::string, std::string> cases[] = {
      {"[A", "[A"},     {"[1;5A", "[A"},  {"[5A", "[A"},  {"O5P", "OP"},
      {"[5;3~", "[5~"}, {"[24~", "[24~"}, {"[[A", "[[A"}, {"[2;5A", ""},
      {"[?25h", ""},    {"[1;2;3~", ""},  {"[;5~", ""},
  };
  for (const auto& [sequence, canonical] : cases) {
    EXPECT_EQ(CanonicalSequence(sequence), canonical) << "With input " << sequence;
  }
}

TEST(EscDelay, ParsedAsCursesDoes) {
  // The whole text must be a number: 10x gives the default, not 10. Zero is a value of its own,
  // and one above the range falls back to 25 instead of being clamped to 10000.
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25}, {"", 25},   {"100", 100},  {"0", 0},    {"10000", 10000},
      {"abc", 25},   {"-5", 25}, {"20000", 25}, {"10x", 25}, {" 5", 25},
  };
  for (const auto& [value, ms] : cases) {
    EXPECT_EQ(ParseEscDelay(value), ms) << "With ESCDELAY=" << (value ? value : "(unset)");
  }
}

}  // namespace
}  // namespace lv::terminal

namespace lv {
namespace {

// Every named key has one name, one code and one script name, and comes back whole through the
// script reader and the terminal decoder.
TEST(KeyTable, EveryKeyRoundTrips) {
  // Kept outside the loop, so that a failed insert exposes a duplicate anywhere in the table.
  std::set<std::string> names, scripts;
  std::set<Key> codes;
  for (const KeyInfo& info : KeyTable()) {
    const Key key = KeyOf(info.id);
    SCOPED_TRACE(std::string(info.name));
    EXPECT_TRUE(names.insert(std::string(info.name)).second) << "one name";
    EXPECT_TRUE(scripts.insert(std::string(info.script)).second) << "one script name";
    EXPECT_TRUE(codes.insert(key).second) << "one code";
    EXPECT_EQ(IdOf(key), info.id);
    EXPECT_EQ(KeyName(key), "{" + std::string(info.name) + "}");

    const std::vector<ScriptItem> items = ParseScript("{" + std::string(info.script) + "}");
    // Fatal, because the next line indexes the first item.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(KeyName(items[0].key), KeyName(key)) << "script reader";

    // What a terminal sends for it: the character itself, or an escape sequence.
    std::vector<std::string> sent;
    // A key that is not extended is its own character; it may have escape sequences as well, and
    // then each form is tried.
    if (!IsExtended(key)) sent.push_back(key);
    for (const terminal::KeySequence& row : terminal::KeySequences()) {
      if (row.key == info.id) sent.push_back("\x1b" + std::string(row.sequence));
    }
    // Without this a key with no sequence would pass, since the loop below would have nothing to
    // run.
    ASSERT_FALSE(sent.empty()) << "a terminal can send it";
    for (const std::string& bytes : sent) {
      terminal::KeyDecoder decoder;
      for (unsigned char c : bytes) decoder.Add(c);
      // Needed for the Esc key, whose single byte is only decided by the delay.
      decoder.Timeout(terminal::kDefaultEscDelayMs);
      std::optional<Key> decoded = decoder.Next();
      // The message leaves out the first byte, the Esc of a sequence; for a one-character key that
      // leaves an empty text.
      ASSERT_TRUE(decoded.has_value()) << bytes.substr(1);
      EXPECT_EQ(KeyName(*decoded), KeyName(key)) << "terminal decoder, " << bytes.substr(1);
      EXPECT_FALSE(decoder.Next().has_value());
    }
  }
}

}  // namespace
}  // namespace lv

namespace lv::terminal {
namespace {

// The start-up answers fed in pieces, with the time between them told to the decoder as the
// device tells it: whatever the gaps, the answers come out whole and nothing of them is a key.
TEST(KeyDecoderAnswers, SplitAnswersAreNeverKeys) {
  const std::string answers =
      "\x1b[6;13;6t\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\\x1b[?64;1;2;4;6;9;15;18;21;22c";
  // Cut after these bytes: inside each answer, right after an Esc, inside the string's ST.
  const std::vector<std::size_t> cuts = {1, 2, 5, 10, 11, 15, 40, 41, 43, 50, answers.size() - 1};
  // The gaps lie on both sides of the 25 ms Esc delay. Cuts 1 and 10 fall right after an Esc,
  // where a gap of 25 or more would otherwise turn it into the Esc key.
  for (int gap : {0, 10, 24, 25, 26, 50, 90, 150, 200}) {
    KeyDecoder decoder;
    decoder.AwaitReplies(true);
    decoder.Add('x');  // typed meanwhile
    // Carried on from cut to cut, so each byte is fed once.
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      for (; from < cut; ++from) decoder.Add(static_cast<unsigned char>(answers[from]));
      decoder.Timeout(gap);
    }
    for (; from < answers.size(); ++from) decoder.Add(static_cast<unsigned char>(answers[from]));
    decoder.Add('y');
    decoder.Timeout(gap);
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
    EXPECT_EQ(Names(keys), "xy") << "gaps of " << gap << " ms";
    std::string replies;
    for (const std::string& reply : decoder.TakeReplies()) replies += reply;
    // Every byte of the answers must be handed over, in order; how they are divided into replies
    // is left open.
    EXPECT_EQ(Printable(replies), Printable(answers)) << "gaps of " << gap << " ms";
    EXPECT_FALSE(decoder.AwaitingReplies()) << "the device attributes came: nothing more awaited";
  }
}

// The answer's wait ended with an answer unfinished: its rest, when it comes, is dropped as an
// answer, however late, and the keys after it are keys again; a lone Esc is the Esc key once
// the answer's patience is over.
TEST(KeyDecoderAnswers, AnAnswerFinishedLateIsDroppedNotTyped) {
  KeyDecoder decoder;
  decoder.AwaitReplies(true);
  for (char c : std::string("\x1b[?64;1;")) decoder.Add(static_cast<unsigned char>(c));
  // Ending the wait must not forget the piece already held, or the rest of it would be typed.
  decoder.AwaitReplies(false);  // the question's wait is over
  decoder.Timeout(200);
  EXPECT_TRUE(decoder.Pending()) << "an answer's piece waits longer than the Esc delay";
  // The first two bytes finish the held answer and vanish with it; the 1 after them is typing.
  for (char c : std::string("4c1")) decoder.Add(static_cast<unsigned char>(c));
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
  EXPECT_EQ(Names(keys), "1");

  // Once nothing is awaited, Esc and a key are Alt+key as ever, and a lone Esc waits only the
  // Esc delay.
  decoder.Add(0x1b);
  decoder.Timeout(kDefaultEscDelayMs);
  decoder.Add(0x1b);
  // Esc P also opens a device control string, so this pair would be ambiguous during a wait. Now
  // it is two keys, three with the Esc released before.
  decoder.Add('P');
  keys.clear();
  while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
  EXPECT_EQ(keys.size(), 3u);

  // An answer that never ends gives the input back after its patience.
  decoder.AwaitReplies(true);
  for (char c : std::string("\x1b]4;130;rgb:af")) decoder.Add(static_cast<unsigned char>(c));
  decoder.Timeout(kReplyPatienceMs - 1);
  EXPECT_TRUE(decoder.Pending());
  // The patience runs out even though answers are still awaited; otherwise the z below would be
  // swallowed as more of the colour string.
  decoder.Timeout(kReplyPatienceMs);
  EXPECT_FALSE(decoder.Pending());
  decoder.AwaitReplies(false);
  decoder.Add('z');
  EXPECT_EQ(KeyName(*decoder.Next()), "z");
}

// Keys typed while the answers are awaited are keys: the table still decides.
TEST(KeyDecoderAnswers, KeysTypedWhileAnswersAreAwaited) {
  KeyDecoder decoder;
  decoder.AwaitReplies(true);
  // The last sequence begins like the cell size answer, Esc [ 6 ; and only its final byte, ~
  // instead of t, makes it Page Down.
  for (char c : std::string("\x1b[A\x1bOP\x1b[6;5~")) decoder.Add(static_cast<unsigned char>(c));
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
  // Compared as keys, not names, so the boundaries between them count here.
  EXPECT_EQ(keys, (std::vector<Key>{KeyOf(KeyId::kUp), KeyOf(KeyId::kF1), KeyOf(KeyId::kPgDn)}));
  EXPECT_TRUE(decoder.TakeReplies().empty());
}

}  // namespace
}  // namespace lv::terminal
