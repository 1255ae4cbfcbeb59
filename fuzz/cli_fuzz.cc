// The front end's decision over arbitrary argument vectors: no crash, no hang,
// a status in the defined set. It runs in a scratch folder of its own, paths
// that could leave it are renamed, standard input is /dev/null and keys come
// from the input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "keystroke.h"
#include "output.h"

namespace {

// Keys from the fuzz input, then end of input.
class ScriptedKeys final : public verinum::KeySource {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
  std::optional<char> readKey(verinum::Output& console) override {
    if (!console.flush() || at_ >= keys_.size()) return std::nullopt;
    return keys_[at_++];
  }

 private:
  std::string keys_;
  std::size_t at_ = 0;
};

std::filesystem::path scratch;

void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

void setUp() {
  char folder[] = "/tmp/verinum-cli-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
  scratch = folder;
  std::atexit(removeScratch);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  close(null);
}

void clearScratch() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  std::ofstream("in.txt") << "9780070635463,isbn13\n978007063546*,isbn13\n1234567890*,uspsmo\nx\n";
}

// A path that stays inside the scratch folder and names no device.
std::string tame(std::string arg) {
  if (arg.find('/') != std::string::npos || arg == "." || arg == ".." || arg == "-") return "in.txt";
  return arg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scratch.empty()) setUp();
  clearScratch();
  // Arguments separated by NUL; after a second NUL in a row, the keys.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(std::string("\0\0", 2));
  const std::string argBytes = input.substr(0, split);
  const std::string keys = split == std::string::npos ? "" : input.substr(split + 2, 64);
  std::vector<std::string> args{"verinum"};
  std::size_t start = 0;
  while (start <= argBytes.size() && args.size() < 64) {
    const std::size_t end = std::min(argBytes.find('\0', start), argBytes.size());
    args.push_back(tame(argBytes.substr(start, end - start)));
    start = end + 1;
  }
  if (argBytes.empty()) args.resize(1);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const int null = open("/dev/null", O_WRONLY);
  verinum::ExitStatus status;
  {
    verinum::Output console(null);
    ScriptedKeys scripted(keys);
    verinum::Output err(null);
    status = verinum::run(verinum::Args(argv.data(), argv.size()), {console, err, scripted});
    err.flush();
    console.flush();
  }
  close(null);
  if (status != 0 && status != 1 && status != 2) std::abort();
  return 0;
}
