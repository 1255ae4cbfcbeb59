// Start-up benchmark: runs /bin/true and a single-number check by each given
// verinum binary (typically the dynamic and the static build) N times,
// interleaved round by round, and prints median and fastest times.
//
//   startup_bench RUNS VERINUM...
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<std::string> args;
  std::vector<double> times = {};
};

// Starts argv with standard output on /dev/null, waits, and returns the wall time.
double runOnce(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS VERINUM...\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<Command> commands = {{{"/bin/true"}}};
  for (int i = 2; i < argc; ++i) commands.push_back({{argv[i], "-isbn13", "9780070635463"}});
  for (int run = 0; run < runs; ++run) {
    for (Command& c : commands) c.times.push_back(runOnce(c.args));
  }
  std::printf("%d runs each, commands interleaved\n", runs);
  std::printf("%-50s %10s %10s %10s\n", "command", "median us", "min us", "x true");
  const double base = median(commands[0].times);
  for (const Command& c : commands) {
    const double t = median(c.times);
    const std::string name = c.args.size() > 1 ? c.args[0] + " -isbn13 ..." : c.args[0];
    std::printf("%-50s %10.0f %10.0f %10.2f\n", name.c_str(), t * 1e6,
                *std::min_element(c.times.begin(), c.times.end()) * 1e6, t / base);
  }
  return 0;
}
