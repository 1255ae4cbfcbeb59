// The version of verinum: the one place it is written. CMake reads it for
// the project, its packages and the shared library; the tool's screens show
// it; a test checks the manual page and the Debian changelog against it.
#ifndef VERINUM_VERSION_H_
#define VERINUM_VERSION_H_

#define VERINUM_VERSION_MAJOR 1
#define VERINUM_VERSION_MINOR 1
#define VERINUM_VERSION_PATCH 0

#define VERINUM_VERSION_TEXT_(x) #x
#define VERINUM_VERSION_TEXT(x) VERINUM_VERSION_TEXT_(x)
/// The version as the tool's screens show it, "MAJOR.MINOR".
#define VERINUM_VERSION_STRING \
  VERINUM_VERSION_TEXT(VERINUM_VERSION_MAJOR) "." VERINUM_VERSION_TEXT(VERINUM_VERSION_MINOR)

#endif  // VERINUM_VERSION_H_
