#ifndef VERINUM_EXIT_STATUS_H_
#define VERINUM_EXIT_STATUS_H_

namespace verinum {

/// The statuses the program ends with.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitUsage = 1,        ///< No arguments, or an argument the run cannot use.
  kExitVersion = 2,      ///< The version screen was shown.
  kExitFailure = 2,      ///< A file could not be opened, read or written.
  kExitInvalidData = 3,  ///< With -strict: a number was not valid.
};

}  // namespace verinum

#endif  // VERINUM_EXIT_STATUS_H_
