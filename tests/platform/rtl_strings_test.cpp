/*
 * Checks the text and file helpers: splitting and joining lines, reading whole files up to a
 * limit, replacing a file, and changing case or trimming. Text is handled as bytes, so zero bytes
 * and those above 127 survive. A failed read leaves the output empty.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/rtl/strings.h"
#include "tests/platform/rtl_tempdir.h"

using namespace rtl;
using Lines = std::vector<std::string>;

TEST(RtlStrings, SplitLinesAtEveryBreak) {
  struct Case {
    const char* text;
    Lines lines;
  };
  // A break ends a line and does not start another, so a final one adds no empty entry.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}}, // LF then CR: two breaks
      {"\n", {""}},
      {"x\r\r\n", {"x", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(RtlStrings, LoadLinesKeepsEightBitBytes) {
  RtlTempDir dir;
  // The length is passed because a plain C string would end at the zero byte after "z".
  dir.Write("mixed.txt", std::string("caf\xe9\r\nz\0y\nlast", 14));
  Lines lines;
  ASSERT_TRUE(LoadLines(dir / "mixed.txt", lines));
  EXPECT_EQ(lines, (Lines{"caf\xe9", std::string("z\0y", 3), "last"}));
  EXPECT_FALSE(LoadLines(dir / "missing.txt", lines));
  // The lines of the earlier load were still in here, so the failed call must have cleared them.
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(LoadLines(dir.path, lines)); // a folder is no file
  // Opening a pipe that has no writer would normally wait forever.
  ASSERT_EQ(mkfifo((dir / "pipe.map").c_str(), 0600), 0);
  EXPECT_FALSE(LoadLines(dir / "pipe.map", lines)); // and a pipe does not block
}

// A file larger than the reader's limit is refused by its size, before anything is read.
TEST(RtlStrings, ReadFileRefusesFilesOverItsLimit) {
  RtlTempDir dir;
  dir.Write("ten.txt", "0123456789");
  std::string data;
  // The limit is inclusive: ten bytes fail at 9 and pass at 10.
  EXPECT_FALSE(ReadFile(dir / "ten.txt", data, 9));
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(ReadFile(dir / "ten.txt", data, 10));
  EXPECT_EQ(data, "0123456789");
  // Sparse: 3 GB on paper, nothing on disk.
  dir.Write("huge.map", "");
  std::filesystem::resize_file(dir / "huge.map", uintmax_t(3) << 30);
  Lines lines;
  EXPECT_FALSE(LoadLines(dir / "huge.map", lines));
  EXPECT_FALSE(ReadFile(dir / "huge.map", data));
}

TEST(RtlStrings, WriteFileAtomicReplacesAndLeavesNoTemporary) {
  RtlTempDir dir;
  dir.Write("s.ini", "old");
  chmod((dir / "s.ini").c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomic(dir / "s.ini", "new contents"));
  EXPECT_EQ(dir.Read("s.ini"), "new contents");
  struct stat st;
  ASSERT_EQ(stat((dir / "s.ini").c_str(), &st), 0);
  // The replacement keeps the old file's permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.exists();
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(WriteFileAtomic(dir / "no/such/folder/x", "data"));
}

TEST(RtlStrings, CaseAndTrim) {
  // Only ASCII letters change; the byte 0xC4 stays as it is.
  EXPECT_EQ(LowerCase("AbC\xc4"), "abc\xc4");
  EXPECT_EQ(UpperCase("aBc"), "ABC");
  EXPECT_TRUE(SameText("Pos", "pOS"));
  EXPECT_FALSE(SameText("Pos", "Po"));
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
}
