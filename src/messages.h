/*
 * Fixed message texts for file and pattern failures. Each begins and ends with a newline, so it
 * stands apart from other output and the code printing it need not add one.
 */
#ifndef VERINUM_MESSAGES_H_
#define VERINUM_MESSAGES_H_

#include <string_view>

namespace verinum {

inline constexpr std::string_view kUnableToOpen = "\nUnable to open file.\n";
inline constexpr std::string_view kUnableToRead = "\nUnable to read file.\n";
inline constexpr std::string_view kUnableToWrite = "\nUnable to write file.\n";
inline constexpr std::string_view kSameFile = "\nInput and output file are the same.\n";
inline constexpr std::string_view kInvalidPattern = "\nInvalid pattern: use digits and * only.\n";
inline constexpr std::string_view kUnreachablePattern = "\nNo number can be generated from this pattern.\n";

}  // namespace verinum

#endif  // VERINUM_MESSAGES_H_
