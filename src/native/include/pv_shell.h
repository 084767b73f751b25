#ifndef PV_SHELL_H
#define PV_SHELL_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
