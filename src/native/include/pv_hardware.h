/* Fans, temperatures and graphics activity, read only, from the kernel's hwmon and DRM devices.
 *
 * A value the probe cannot obtain keeps its "unavailable" mark: NaN for numbers, -1 for the fan count and
 * 0 for the sensor counts. Nothing is ever written to a device.
 *
 * Where the readings come from (below the sysfs root, "/sys" on a live system):
 *   class/hwmon/hwmonN/fanM_input, fanM_max        fan speed and stated maximum, rpm
 *   class/hwmon/hwmonN/tempM_input, tempM_label    temperatures in millidegrees Celsius; the chip's
 *                                                  "name" and the label decide the sensor kind
 *   class/drm/cardN/device/gpu_busy_percent        graphics utilisation where the driver offers it
 * Drivers of the older layout keep these files in hwmonN/device/; both layouts are read.
 */
#ifndef PV_HARDWARE_H
#define PV_HARDWARE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PV_HARDWARE_MAX_FANS 10
#define PV_HARDWARE_MAX_SENSORS 128
#define PV_HARDWARE_MAX_ACCELERATORS 16
/* The temperature table is rebuilt at most this often (wall-clock seconds). */
#define PV_HARDWARE_RESCAN_SECONDS 300

/* Sensor kinds of the temperature table. */
#define PV_HARDWARE_KIND_PROCESSOR 1
#define PV_HARDWARE_KIND_GRAPHICS 2

/* The opaque probe handle: the sysfs root, a mutex that serialises reads and the cached temperature
 * table. Owned by the caller from pv_hardware_create to pv_hardware_destroy. */
typedef struct PVHardware PVHardware;

typedef struct PVHardwareReading {
    int32_t fanCount;                       /* 0...10, or -1 when not obtained */
    double fanRPM[PV_HARDWARE_MAX_FANS];    /* measured speed; NaN when not read or implausible */
    double fanMaxRPM[PV_HARDWARE_MAX_FANS]; /* stated maximum; NaN likewise */
    double cpuMaxC;                         /* highest plausible processor temperature; NaN when none */
    double gpuMaxC;                         /* the same for graphics sensors */
    double gpuUtilPercent;                  /* highest utilisation over the graphics devices; NaN */
    int32_t cpuSensorCount;                 /* plausible processor readings in this read */
    int32_t gpuSensorCount;                 /* plausible graphics readings in this read */
} PVHardwareReading;

/* A handle over the live system's sysfs ("/sys"). NULL only when allocation fails. */
PVHardware* pv_hardware_create(void);

/* A handle over another sysfs root (a crafted tree in tests). NULL for a NULL root, a root longer than
 * 1024 bytes, or when allocation fails. */
PVHardware* pv_hardware_create_at(const char* sys_root);

/* Ignores NULL. Must not run while a read on the same handle runs. */
void pv_hardware_destroy(PVHardware* handle);

/* One read. Writes the unavailable marks into the whole of `reading` first; a NULL handle leaves them
 * there. Reads on one handle are serialised by its mutex, so the handle may be shared by threads. */
void pv_hardware_read(PVHardware* handle, PVHardwareReading* reading);

/* The same read as if the wall clock showed `now` (seconds since 1970); the clock only decides when the
 * temperature table is rebuilt. */
void pv_hardware_read_at(PVHardware* handle, PVHardwareReading* reading, int64_t now);

/* Converts one sysfs attribute text, a decimal integer with an optional minus sign and optional trailing
 * white space ("45000\n"), into that integer divided by `divisor` (1000 turns millidegrees into degrees).
 * NaN for NULL, an empty or malformed text, more than 18 digits, or a divisor that is not a finite
 * number above 0. */
double pv_sysfs_decode(const char* bytes, size_t size, double divisor);

#ifdef __cplusplus
}
#endif

#endif
