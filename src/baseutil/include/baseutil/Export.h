// Export macro of the base utility library: symbols are hidden unless marked.
#pragma once

#if defined(_WIN32)
#if defined(BASEUTIL_BUILDING)
#define BASEUTIL_API __declspec(dllexport)
#else
#define BASEUTIL_API __declspec(dllimport)
#endif
#else
#define BASEUTIL_API __attribute__((visibility("default")))
#endif
