/*
 * Feeds fixed strings to the path check, the device name check and the integer parser that update
 * lists go through, and compares each answer with the expected one. The functions are called
 * directly, so no files or server take part.
 */
#include <gtest/gtest.h>

#include "platform/os/Paths.h"
#include "support/StrToInt.h"
#include "update/list/EntryPath.h"

namespace tarn {
namespace {

TEST(EntryPath, KeepsOrdinaryRelativePaths) {
  // Dots inside a longer name are fine: "..y" and "z.." are not the component "..". Bytes above
  // 0x7F pass too.
  for (const char* path :
       {"a.dat", "data\\maps\\a b.dat", "x\\..y\\z..", "\xC3\xA9t\xC3\xA9.txt"}) {
    EXPECT_TRUE(IsSafeEntryPath(path)) << path;
  }
}

TEST(EntryPath, RefusesWhatCouldLeaveTheGameDirectory) {
  // Components are judged as written, not by where they lead: "a\\.." is refused although it
  // resolves to the folder itself.
  for (const char* path :
       {"", "\\etc\\passwd", "/etc/passwd", "..\\x", "a\\..\\..\\x", "a/../../x", "a\\..", "C:\\x",
        "c:x", "a\\\\b", "a\\", "a//b", "a\tb", "a\nb", "a\x7f", ".", "a\\.", ".\\a"}) {
    EXPECT_FALSE(IsSafeEntryPath(path)) << path;
  }
}

TEST(EntryPath, KnowsTheNamesWindowsOpensAsDevices) {
  for (const char* name : {"con", "NUL", "aux.dat", "prn.tar.gz", "com1", "LPT9.log", "nul .txt",
                           "com\xC2\xB9", "conin$", "CONOUT$.x"}) {
    EXPECT_TRUE(NamesWindowsDevice(name)) << name;
  }
  for (const char* name : {"", "cons", "null", "auxx.dat", "com", "com10", "lpt", "x.con",
                           "com\xC2\xB4", "con_", "conin"}) {
    EXPECT_FALSE(NamesWindowsDevice(name)) << name;
  }
}

// Only where such a name is a device: elsewhere a game may hold an "aux" folder.
TEST(EntryPath, RefusesDeviceNamesWhereTheyOpenDevices) {
  for (const char* path : {"con", "maps\\nul.dat", "aux\\x.dat", "a/COM3.bin"}) {
    EXPECT_EQ(IsSafeEntryPath(path), !DeviceNamesOpenDevices()) << path;
  }
}

TEST(StrToInt, DecimalThirtyTwoBitOnly) {
  EXPECT_EQ(StrToInt("0"), 0);
  EXPECT_EQ(StrToInt("-12"), -12);
  EXPECT_EQ(StrToInt("+7"), 7);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  // 2147483648 is one more than a 32-bit int holds, so it must throw rather than wrap.
  for (const char* bad : {"", "x", "1x", " 1", "2147483648", "0x10", "1.5", "+", "-"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  }
  try {
    StrToInt("abc");
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
  }
}

}  // namespace
}  // namespace tarn
