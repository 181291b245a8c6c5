// Marks the names the shared library exports; everything else is built hidden.
#pragma once

#define ATSREPORT_API __attribute__((visibility("default")))

// BOOL results at the interface: 1 for success or yes, 0 for failure or no.
using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
