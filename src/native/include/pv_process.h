#ifndef PV_PROCESS_H
#define PV_PROCESS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
