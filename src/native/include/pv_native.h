/* The native probe layer: plain C functions and records over procfs and sysfs. */
#ifndef PV_NATIVE_H
#define PV_NATIVE_H

#include "pv_hardware.h" /* fans, temperatures, graphics activity */
#include "pv_process.h"  /* process list, readings, sockets, presence, guarded signals */
#include "pv_shell.h"    /* a shell on a pseudo-terminal */

#endif
