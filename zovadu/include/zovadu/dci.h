/* zovadu: library frame - start-up, shut-down, clock source, key-store forwarders. */
#ifndef ZOVADU_DCI_H
#define ZOVADU_DCI_H

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The clock the certificate and KDM checks read: seconds since 1970-01-01 UTC. */
typedef time_t (*dci_time_callback)(void);

/* Checks the crypto library's version (ends the process with status 255 on a
 * mismatch), then on the first call loads its tables, sets up the time zone and
 * installs dci_date_now_utc as the clock. Returns 0. */
int dci_init(void);

/* Marks the library uninitialised and wipes the content-key wrapping key
 * (key_storage_set_wrapping_key); dci_init may be called again afterwards. */
void dci_cleanup(void);

/* 1 after dci_init, 0 before it and after dci_cleanup. */
int dci_is_initialized(void);

void dci_set_time_callback(dci_time_callback cb);
dci_time_callback dci_get_time_callback(void);

/* Forwarders to the content-key store (key_storage.h). */
int dci_set_key_dir(const char *dir);
int dci_load_key(unsigned char key[16], const char *key_id);

/* Compares the run-time version text with the built-against one; on a
 * difference (or a NULL run-time text) writes the alert to stderr and ends
 * the process with status 255. */
void dci_check_version_text(const char *built, const char *running);

#ifdef __cplusplus
}
#endif

#endif
