// The system layer's file views, against the plain reads that serve every input.
#include "system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "run_binary.h"

namespace verinum::test {
namespace {

TEST(MapForReading, ViewHoldsTheFileByteForByteAfterItsDescriptorCloses) {
  TempDir dir;
  // The explicit length keeps the NUL among the bytes; the megabyte that follows makes the view
  // span many pages.
  const std::string bytes = std::string("9780070635463,isbn13\r\n\0\x1a\xff", 26) + std::string(1 << 20, '7');
  dir.write("in.txt", bytes);
  const int fd = sys::openForReading(dir.file("in.txt").c_str());
  ASSERT_GE(fd, 0);
  std::optional<sys::MappedFile> view = sys::mapForReading(fd);
  // Closed before the first look at the bytes, as the view must not depend on the descriptor.
  ASSERT_TRUE(sys::closeFile(fd));
  ASSERT_TRUE(view.has_value());
  // Compared as a truth value, so a failure prints the sizes and not a megabyte of text.
  EXPECT_TRUE(view->bytes() == bytes) << "sizes " << view->bytes().size() << " and " << bytes.size();

  sys::MappedFile moved = std::move(*view);
  EXPECT_TRUE(moved.bytes() == bytes);
  // The source must let go of the view, or two objects would hold one mapping.
  EXPECT_TRUE(view->bytes().empty());
}

TEST(MapForReading, InputsWithoutAViewAreLeftToPlainReads) {
  TempDir dir;
  dir.write("empty.txt", "");
  const int empty = sys::openForReading(dir.file("empty.txt").c_str());
  ASSERT_GE(empty, 0);
  // A mapping of length zero is refused by the system.
  EXPECT_FALSE(sys::mapForReading(empty).has_value()) << "empty file";
  sys::closeFile(empty);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(sys::mapForReading(fds[0]).has_value()) << "pipe";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace verinum::test
