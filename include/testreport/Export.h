// Export macro of the test report library: symbols are hidden unless marked.
#pragma once

#if defined(_WIN32)
#if defined(TESTREPORT_BUILDING)
#define TESTREPORT_API __declspec(dllexport)
#else
#define TESTREPORT_API __declspec(dllimport)
#endif
#else
#define TESTREPORT_API __attribute__((visibility("default")))
#endif
