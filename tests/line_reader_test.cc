#include "line_reader.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace verinum {
namespace {

// The lines a LineReader with the given starting capacity finds in `bytes`,
// fed through a pipe in small writes.
std::vector<std::string> linesOf(const std::string& bytes, std::size_t capacity) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
      const std::size_t n = std::min<std::size_t>(7, bytes.size() - at);
      EXPECT_EQ(write(fds[1], bytes.data() + at, n), static_cast<ssize_t>(n));
    }
    close(fds[1]);
  });
  LineReader reader(fds[0], capacity);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  writer.join();
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsLinesWhateverTheBufferSize) {
  struct Case {
    std::string bytes;
    Lines want;
  };
  const std::string longLine(1000, '7');
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},  // no newline at the end
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},  // CRLF
      {"a\r", {"a"}},              // a carriage return last in the file
      {"a\rb\n\r\r\n", {"a\rb", "\r"}},
      {std::string("a\0b\n\xff\n", 6), {std::string("a\0b", 3), "\xff"}},
      {longLine + "\n" + longLine, {longLine, longLine}},
  };
  for (const std::size_t capacity : {2U, 3U, 16U, 4096U}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("capacity " + std::to_string(capacity) + ": " + c.bytes.substr(0, 20));
      EXPECT_EQ(linesOf(c.bytes, capacity), c.want);
    }
  }
}

TEST(LineReader, ReportsAReadError) {
  LineReader reader(-1);
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), EBADF);
}

TEST(LineReader, ReadErrorGivesNoFragmentOfALine) {
  // A pseudo-terminal's master reads the bytes written to it and then fails
  // with EIO once the other end is closed.
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  const std::string bytes = "9780070635463,isbn13\n97800706";
  ASSERT_EQ(write(slave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(slave);
  LineReader reader(master);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "9780070635463,isbn13");
  EXPECT_FALSE(reader.next(line));
  EXPECT_NE(reader.error(), 0);
  close(master);
}

}  // namespace
}  // namespace verinum
