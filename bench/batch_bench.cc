// Batch-mode benchmark: makes a deterministic file of mixed "Number,Type"
// lines and times verinum against wc -l and cat on it, alternating the
// commands round by round. Prints medians, throughput and peak memory.
//
//   batch_bench VERINUM [LINES] [ROUNDS] [FOLDER]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "verinum/verinum.h"

namespace {

struct Kind {
  const char* keyword;
  std::size_t length;
  bool tenAsX;
};

constexpr Kind kKinds[] = {{"imei", 15, false},   {"issn", 8, true},     {"isbn10", 10, true},
                           {"isbn13", 13, false}, {"upc", 12, false},    {"ean", 13, false},
                           {"uspsmo", 11, false}, {"routing", 9, false}, {"bankcrd", 16, false}};

// One line in eight is malformed or a query; the rest are valid or carry one
// wrong digit, half and half.
std::string makeLine(std::mt19937_64& rng) {
  const Kind& kind = kKinds[rng() % std::size(kKinds)];
  std::string number;
  for (std::size_t i = 0; i < kind.length; ++i) number += static_cast<char>('0' + rng() % 10);
  switch (rng() % 16) {
    case 0: number.back() = '*'; break;                // query
    case 1: number.pop_back(); break;                  // too short
    case 2: return number + "," + kind.keyword + "X";  // unknown keyword
    case 3: return number;                             // no comma
    default: break;
  }
  return number + "," + kind.keyword;
}

void makeFile(const std::string& path, long lines) {
  std::mt19937_64 rng(20261222);
  std::string chunk;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::exit(1);
  for (long i = 0; i < lines; ++i) {
    chunk += makeLine(rng);
    chunk += '\n';
    if (chunk.size() > (1 << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), out);
  std::fclose(out);
}

struct Sample {
  double seconds;
  long maxRssKiB;
};

// Runs argv with standard output to `stdoutPath`, and times it.
Sample runOnce(const std::vector<std::string>& args, const std::string& stdoutPath) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

struct Command {
  std::string name;
  std::vector<std::string> args;
  std::string stdoutPath;
  std::vector<double> times = {};
  long maxRssKiB = 0;
};

long fileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s VERINUM [LINES] [ROUNDS] [FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string verinum = argv[1];
  const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  const std::string folder = argc > 4 ? argv[4] : "/tmp";
  const std::string input = folder + "/verinum-bench-" + std::to_string(lines) + ".txt";
  const std::string report = folder + "/verinum-bench-report.txt";
  const std::string copy = folder + "/verinum-bench-stdout.txt";
  makeFile(input, lines);
  const long bytes = fileSize(input);

  std::vector<Command> commands = {
      {"wc -l", {"wc", "-l", input}, "/dev/null"},
      {"cat", {"cat", input}, "/dev/null"},
      {"verinum > /dev/null", {verinum, "-i", input}, "/dev/null"},
      {"verinum > file", {verinum, "-i", input}, copy},
      {"verinum -o file > /dev/null", {verinum, "-i", input, "-o", report}, "/dev/null"},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Command& c : commands) {
      const Sample s = runOnce(c.args, c.stdoutPath);
      c.times.push_back(s.seconds);
      c.maxRssKiB = std::max(c.maxRssKiB, s.maxRssKiB);
    }
  }
  std::printf("input: %ld lines, %.1f MB, %d rounds, commands alternating\n", lines, static_cast<double>(bytes) / 1e6,
              rounds);
  std::printf("%-30s %10s %8s %14s %10s %10s %12s\n", "command", "median ms", "min ms", "lines/s", "MB/s", "x wc -l",
              "peak KiB");
  const double wc = median(commands[0].times);
  for (const Command& c : commands) {
    const double t = median(c.times);
    std::printf("%-30s %10.1f %8.1f %14.0f %10.1f %10.2f %12ld\n", c.name.c_str(), t * 1e3, fastest(c.times) * 1e3,
                static_cast<double>(lines) / t, static_cast<double>(bytes) / 1e6 / t, t / wc, c.maxRssKiB);
  }
  std::printf("file / null: %.2f   -o file / null: %.2f\n", median(commands[3].times) / median(commands[2].times),
              median(commands[4].times) / median(commands[2].times));
  std::remove(input.c_str());
  std::remove(report.c_str());
  std::remove(copy.c_str());
  return 0;
}
