// Marks the library's interface for export from a shared build.
#ifndef VERINUM_EXPORT_H_
#define VERINUM_EXPORT_H_

#if defined(VERINUM_SHARED)
#if defined(_WIN32)
#if defined(VERINUM_BUILDING)
#define VERINUM_API __declspec(dllexport)
#else
#define VERINUM_API __declspec(dllimport)
#endif
#else
#define VERINUM_API __attribute__((visibility("default")))
#endif
#else
#define VERINUM_API
#endif

#endif  // VERINUM_EXPORT_H_
