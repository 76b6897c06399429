/* zovadu: path helpers of the library's file handling. */
#ifndef ZOVADU_DCI_PATH_H
#define ZOVADU_DCI_PATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* Joins folder and name with one '/' (backslashes become '/'). buffer NULL:
 * a new heap buffer (free()). NULL after an error line when the joined
 * length exceeds size - 3. */
char *dci_get_absolute_path(char *buffer, int size, const char *folder, const char *name);

/* Points just behind the extension's '.', or NULL when there is none. */
const char *dci_get_extension(const char *path);

/* Compares two texts from their ends: 0 when equal, the length difference
 * when the lengths differ, else the difference of the last differing pair. */
int dci_ends_with(const char *a, const char *b);

#ifdef __cplusplus
}
#endif

#endif
