#include "platform/frontends/window/x11_title.h"

#include <gtest/gtest.h>

namespace lv::x11 {
namespace {

// WM_NAME holds Latin-1: the title's characters as they are where Latin-1 has them, the nearest
// where it has not, and broken UTF-8 never passed on as bytes of another meaning.
TEST(X11Title, Latin1ForTheWindowManagersThatReadOnlyWmName) {
  const struct {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"lvsimu", "lvsimu"},
      {"lvsimu \u2014 CAF\u00c9.DBF", "lvsimu - CAF\xc9.DBF"},
      {"\u00e9\u00ff\u0100", "\xe9\xff?"},
      {"a\xc3", "a?"},                 // cut off in a character
      {"\x80z", "?z"},                 // a stray continuation byte
      {"\xf0\x9f\x98\x80", "?"},       // beyond the BMP
      {"\xc3\xa9\xc0\xa9", "\xe9??"},  // an overlong form is no character
  };
  for (const auto& c : cases) EXPECT_EQ(Latin1Title(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
}  // namespace lv::x11
