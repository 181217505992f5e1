// A small hierarchical key/value store with the shape of the Windows registry API, kept
// in one text file per hive. Hives:
//   HKEY_CLASSES_ROOT   -> <user dir>/classes.hive   (COM registrations)
//   HKEY_CURRENT_USER   -> <user dir>/user.hive
//   HKEY_LOCAL_MACHINE  -> <machine dir>/machine.hive
// <user dir> is $XDG_CONFIG_HOME/qb318 (~/.config/qb318), <machine dir> /etc/qb318;
// $QB318_REGISTRY_DIR, when set, holds all three hives instead.
//
// Every change is a read-modify-write of the whole hive under an exclusive lock on
// "<hive>.lock", written to a temporary file and renamed over the hive, so writers in
// several processes never lose each other's changes and readers (which take no lock)
// see either the old or the new file. Nobody but the lock file's owner (and root) may open
// it, so no other user can hold the lock: one that others may open (earlier versions made the
// machine's so) is replaced by a private one before anything waits for it, and when that cannot
// be done the writer fails with RegLastErrorDetail() naming it and saying to remove it. A writer
// waits for the lock at most $QB318_LOCK_TIMEOUT seconds (30 when unset), then fails with
// ERROR_TIMEOUT and RegLastErrorDetail() names the lock file and the wait. A hive file that does
// not parse is never overwritten: every call on it fails with ERROR_REGISTRY_CORRUPT and
// RegLastErrorDetail() names the file and line.
//
// Names compare without regard to ASCII case and keep the case they were created with.
// Values hold REG_SZ (UTF-16 text) or REG_DWORD. Access masks are accepted and not
// enforced. A handle names a path: once its key is deleted, calls on it answer
// ERROR_KEY_DELETED. All functions may be called from any thread.
#pragma once

#include <string>

#include "wintypes/WinTypes.h"

#define QB_REGISTRY_API __attribute__((visibility("default")))

struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;

// Predefined root keys; always open, RegCloseKey on them does nothing.
QB_REGISTRY_API extern HKEY const HKEY_CLASSES_ROOT;
QB_REGISTRY_API extern HKEY const HKEY_CURRENT_USER;
QB_REGISTRY_API extern HKEY const HKEY_LOCAL_MACHINE;

enum : LSTATUS {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BAD_PATHNAME = 161,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADKEY = 1010,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_KEY_DELETED = 1018,
    ERROR_TIMEOUT = 1460,
    ERROR_UNSUPPORTED_TYPE = 1630,
};

enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_DWORD = 4,
};

enum : DWORD {
    REG_OPTION_NON_VOLATILE = 0,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// Key names: '\'-separated path below key; empty or null subKey means key itself; a
// trailing '\' is ignored; an empty component or a leading '\' gives ERROR_BAD_PATHNAME;
// a component over 255 units gives ERROR_INVALID_PARAMETER. Value names up to 16383
// units; null or "" is the default value.

// Opens subKey, creating it and any missing parents. *result is a new handle for
// RegCloseKey (null on failure); *disposition (optional) tells created or opened.
QB_REGISTRY_API LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD reserved, char16_t* keyClass,
    DWORD options, REGSAM access, const void* security, PHKEY result, DWORD* disposition);
// ERROR_FILE_NOT_FOUND (and *result null) when subKey does not exist.
QB_REGISTRY_API LSTATUS RegOpenKeyEx(
    HKEY key, const char16_t* subKey, DWORD options, REGSAM access, PHKEY result);
// ERROR_INVALID_HANDLE for a handle that is not open.
QB_REGISTRY_API LSTATUS RegCloseKey(HKEY key);

// REG_SZ: data holds UTF-16 units, size in bytes, a terminator (or anything after a zero
// unit) is not stored. REG_DWORD: size must be 4. Other types: ERROR_NOT_SUPPORTED.
QB_REGISTRY_API LSTATUS RegSetValueEx(
    HKEY key, const char16_t* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// *size in: capacity of data in bytes; out: bytes needed (REG_SZ with terminator). data
// null: only type and size are reported. Too small: ERROR_MORE_DATA. Missing value:
// ERROR_FILE_NOT_FOUND. size may be null only when data is.
QB_REGISTRY_API LSTATUS RegQueryValueEx(
    HKEY key, const char16_t* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Subkey index of key in name order. *nameLength in: capacity in units including the
// terminator; out: units without it. ERROR_MORE_DATA when too small, ERROR_NO_MORE_ITEMS
// past the end. Classes and write times are not kept: keyClass (when given) gets an
// empty text, *classLength 0; lastWriteTime is left alone.
QB_REGISTRY_API LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* nameLength,
    DWORD* reserved, char16_t* keyClass, DWORD* classLength, void* lastWriteTime);
// Value index of key in name order; name as for RegEnumKeyEx, data as for RegQueryValueEx
// (type, data and size optional).
QB_REGISTRY_API LSTATUS RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* nameLength,
    DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Deletes subKey, which must have no subkeys (ERROR_ACCESS_DENIED otherwise).
// ERROR_FILE_NOT_FOUND when it does not exist; ERROR_ACCESS_DENIED for a hive root.
QB_REGISTRY_API LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey);
// Deletes subKey with everything below it; with a null subKey, empties key (its values
// and subkeys) but keeps it.
QB_REGISTRY_API LSTATUS RegDeleteTree(HKEY key, const char16_t* subKey);
// ERROR_FILE_NOT_FOUND when the value does not exist.
QB_REGISTRY_API LSTATUS RegDeleteValue(HKEY key, const char16_t* valueName);

// Reads one value below key without keeping a handle; ERROR_UNSUPPORTED_TYPE when the
// value has another type. out is unchanged on failure.
QB_REGISTRY_API LSTATUS RegGetString(
    HKEY key, const char16_t* subKey, const char16_t* valueName, std::u16string& out);
QB_REGISTRY_API LSTATUS RegGetDword(HKEY key, const char16_t* subKey, const char16_t* valueName, DWORD& out);

// What went wrong in this thread's last failed call, for logs ("" when nothing to add).
QB_REGISTRY_API std::string RegLastErrorDetail();
// The file holding the hive of a predefined key, as currently configured ("" otherwise).
QB_REGISTRY_API std::string RegHiveFilePath(HKEY predefinedKey);
// Removes the file of a predefined key's hive, with its lock file and its folder when that is
// left empty, if the hive holds no key and no value: what uninstalling leaves of a store it
// emptied. A hive that holds anything is left as it is. ERROR_SUCCESS then too, and when there
// is no hive; ERROR_INVALID_HANDLE for another key.
QB_REGISTRY_API LSTATUS RegDeleteEmptyHive(HKEY predefinedKey);
