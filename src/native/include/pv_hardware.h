#ifndef PV_HARDWARE_H
#define PV_HARDWARE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
