// The key pauses on a real terminal: a pseudo-terminal drives the binary.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "e2e.h"
#include "verinum/generator.h"

namespace verinum::test {
namespace {

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// verinum on the slave side of a pseudo-terminal whose both ends the test keeps.
class Terminal : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args) {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(dup(slave_)) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(VERINUM_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VERINUM_BINARY, argv.data());
      _exit(127);
    }
  }

  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  int occurrences(const std::string& text) const {
    int count = 0;
    for (std::size_t at = shown_.find(text); at != std::string::npos; at = shown_.find(text, at + 1)) ++count;
    return count;
  }

  // Reads what the program shows until `text` has appeared `times` times
  // (line ends as the terminal turns them, "\r\n", are given back as "\n").
  ::testing::AssertionResult waitFor(const std::string& text, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (occurrences(text) < times) {
      if (std::chrono::steady_clock::now() > deadline) {
        return ::testing::AssertionFailure() << "no \"" << text << "\" in \"" << shown_ << "\"";
      }
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return ::testing::AssertionFailure() << "terminal closed";
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') shown_ += buf[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  void press(char key) { ASSERT_EQ(write(master_, &key, 1), 1); }

  int waitExit() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      usleep(10000);
    }
    pid_ = -1;
    return status;
  }

  ::testing::AssertionResult inSingleKeyMode() {
    termios now{};
    tcgetattr(slave_, &now);
    if ((now.c_lflag & (ECHO | ICANON)) != 0) return ::testing::AssertionFailure() << "echo or line mode still on";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult modeRestored() {
    termios after{};
    tcgetattr(slave_, &after);
    if (!sameMode(before_, after)) return ::testing::AssertionFailure() << "terminal mode changed";
    return ::testing::AssertionSuccess();
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string shown_;
};

TEST_F(Terminal, HelpPauseReadsOneKeyWithoutEchoOrEnter) {
  start({"-help"});
  ASSERT_TRUE(waitFor("Press any key to continue..."));
  EXPECT_TRUE(inSingleKeyMode());
  press('k');
  ASSERT_TRUE(waitFor("verinum@example.org.\n\n"));
  const int status = waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(shown_, golden("help.txt"));  // no "k" in it
  EXPECT_TRUE(modeRestored());
}

TEST_F(Terminal, ModeIsRestoredWhenTheWaitIsInterrupted) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    shown_.clear();
    start({});
    ASSERT_TRUE(waitFor("Press any key to continue..."));
    ASSERT_TRUE(inSingleKeyMode());
    if (sig == SIGINT)
      press('\x03');  // Ctrl-C, as the terminal delivers it
    else
      kill(pid_, sig);
    const int status = waitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_TRUE(modeRestored());
    TearDown();
  }
}

TEST_F(Terminal, NumbersShownAreInTheOutputFileDuringTheWait) {
  TempDir dir;
  start({"-createNumMod10", "7992739*713", "-o", dir.file("out.txt")});
  ASSERT_TRUE(waitFor("See more combinations (Y/N)?\n\n"));
  std::string want;
  for (int i = 0; i < 10; ++i) want += "\n79927398713";
  EXPECT_EQ(dir.read("out.txt"), want);
  press('\x03');
  const int status = waitExit();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(dir.read("out.txt"), want);
  EXPECT_TRUE(modeRestored());
}

TEST_F(Terminal, PagingReadsOneKeyWithoutEchoOrEnter) {
  const std::string pattern = "5497*3922*29*233";
  start({"-createNumMod10", pattern});
  const std::string question = "See more combinations (Y/N)?\n\n";
  ASSERT_TRUE(waitFor(question));
  EXPECT_TRUE(inSingleKeyMode());
  press('y');
  ASSERT_TRUE(waitFor(question, 2));
  EXPECT_TRUE(inSingleKeyMode());
  press('n');
  const int status = waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Random rng;
  std::string want = "\n\nShowing first 10 combinations...\n\n";
  for (int i = 0; i < 20; ++i) {
    want += "\n" + createNumMod10(pattern, rng).value();
    if (i % 10 == 9) want += "\n\n" + question;
  }
  EXPECT_EQ(shown_, want);  // no "y" or "n" echoed
  EXPECT_TRUE(modeRestored());
}

}  // namespace
}  // namespace verinum::test
