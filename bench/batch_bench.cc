// Batch-mode benchmark: makes a deterministic file of mixed "Number,Type"
// lines and times verinum against wc -l and cat on it, alternating the
// commands round by round: -j 1, 2, 4 and every processor available, to
// the null device and to a regular file, beside wc -l, cat of the input and
// cat writing the same report to a file. Prints medians, throughput, ratios
// and peak memory; with LONG_LINE_BYTES also the peak memory of one line that
// long fed through a pipe. Run it under taskset to give it fewer processors.
//
//   batch_bench VERINUM [LINES] [ROUNDS] [FOLDER] [LONG_LINE_BYTES]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// Runs argv with standard input from `stdinPath` (or a pipe fed by `feed`)
// and standard output to `stdoutPath`, and times it.
Sample runOnce(const std::vector<std::string>& args, const std::string& stdoutPath,
               const std::function<void(int)>& feed = nullptr) {
  int pipeFds[2] = {-1, -1};
  if (feed && pipe(pipeFds) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    if (feed) {
      dup2(pipeFds[0], STDIN_FILENO);
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (feed) {
    close(pipeFds[0]);
    feed(pipeFds[1]);
    close(pipeFds[1]);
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

unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

// One line of `bytes` digits through a pipe: peak memory of a line that
// cannot be held.
void longLine(const std::string& verinum, long bytes) {
  const auto feed = [bytes](int fd) {
    const std::string block(1 << 20, '7');
    for (long left = bytes; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<long>(left, static_cast<long>(block.size())));
      if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) return;
      left -= static_cast<long>(n);
    }
    static_cast<void>(write(fd, ",bankcrd\n", 9));
  };
  const Sample s = runOnce({verinum, "-i", "-"}, "/dev/null", feed);
  std::printf("one line of %ld bytes through a pipe: %.1f s, peak %ld KiB\n", bytes, s.seconds, s.maxRssKiB);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s VERINUM [LINES] [ROUNDS] [FOLDER] [LONG_LINE_BYTES]\n", argv[0]);
    return 2;
  }
  const std::string verinum = argv[1];
  const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  const std::string folder = argc > 4 ? argv[4] : "/tmp";
  const long longLineBytes = argc > 5 ? std::atol(argv[5]) : 0;
  const std::string input = folder + "/verinum-bench-" + std::to_string(lines) + ".txt";
  const std::string report = folder + "/verinum-bench-report.txt";
  const std::string copy = folder + "/verinum-bench-stdout.txt";
  makeFile(input, lines);
  const long bytes = fileSize(input);
  runOnce({verinum, "-i", input, "-j", "1"}, report);  // the report, for cat to write
  const long reportBytes = fileSize(report);

  const unsigned all = processors();
  std::vector<unsigned> jobs = {1, 2, 4};
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [all](unsigned j) { return j >= all; }), jobs.end());
  jobs.push_back(all);
  std::vector<Command> commands = {
      {"wc -l", {"wc", "-l", input}, "/dev/null"},
      {"cat FILE > /dev/null", {"cat", input}, "/dev/null"},
      {"cat REPORT > file", {"cat", report}, copy},
  };
  for (const unsigned j : jobs) {
    const std::string n = std::to_string(j);
    commands.push_back({"verinum -j " + n + " > /dev/null", {verinum, "-i", input, "-j", n}, "/dev/null"});
    commands.push_back({"verinum -j " + n + " > file", {verinum, "-i", input, "-j", n}, copy});
  }
  commands.push_back({"verinum -o file > /dev/null", {verinum, "-i", input, "-o", report + ".o"}, "/dev/null"});
  for (int round = 0; round < rounds; ++round) {
    for (Command& c : commands) {
      const Sample s = runOnce(c.args, c.stdoutPath);
      c.times.push_back(s.seconds);
      c.maxRssKiB = std::max(c.maxRssKiB, s.maxRssKiB);
    }
  }
  std::printf("input: %ld lines, %.1f MB, report %.1f MB, %u processors, %d rounds, commands alternating\n", lines,
              static_cast<double>(bytes) / 1e6, static_cast<double>(reportBytes) / 1e6, all, rounds);
  std::printf("%-30s %10s %8s %14s %10s %8s %8s %8s %12s\n", "command", "median ms", "min ms", "lines/s", "MB/s",
              "x wc -l", "x cat", "x -j 1", "peak KiB");
  const double wc = median(commands[0].times);
  const double catReport = median(commands[2].times);
  const double null1 = median(commands[3].times);
  const double file1 = median(commands[4].times);
  for (const Command& c : commands) {
    const double t = median(c.times);
    const bool toFile = c.stdoutPath == copy;
    std::printf("%-30s %10.1f %8.1f %14.0f %10.1f %8.2f ", c.name.c_str(), t * 1e3, fastest(c.times) * 1e3,
                static_cast<double>(lines) / t, static_cast<double>(bytes) / 1e6 / t, t / wc);
    if (toFile) {
      std::printf("%8.2f ", t / catReport);
    } else {
      std::printf("%8s ", "");
    }
    if (c.name.rfind("verinum -j", 0) == 0) {
      std::printf("%8.2f ", (toFile ? file1 : null1) / t);
    } else {
      std::printf("%8s ", "");
    }
    std::printf("%12ld\n", c.maxRssKiB);
  }
  std::printf("(x cat: time / cat writing the same report to a file; x -j 1: speed-up over -j 1 to the same place)\n");
  std::remove(input.c_str());
  std::remove(report.c_str());
  std::remove((report + ".o").c_str());
  std::remove(copy.c_str());
  if (longLineBytes > 0) longLine(verinum, longLineBytes);
  return 0;
}
