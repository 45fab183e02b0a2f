/* The running system's name and version, for the report's OPERATING SYSTEM row, written
 * into buf (at most cap - 1 bytes and a zero). The same text as the C++ sample's. */
#ifndef C_OPERATING_SYSTEM_H
#define C_OPERATING_SYSTEM_H

#include <stddef.h>

void operating_system_text(char* buf, size_t cap);

#endif
