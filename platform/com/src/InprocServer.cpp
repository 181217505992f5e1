/*
 * Writes and removes the registry entries through which a class is created from a shared object.
 * Registering stores the display name under the class key and the module's resolved path under its
 * InprocServer32 subkey, where CoGetClassObject looks for it. Unregistering deletes the class
 * key's tree, but first checks that the stored path is the calling module's own. The text and the
 * outcome of the last unregistration are kept per thread, so they must be read on the thread that
 * made the call, before its next one.
 */
#include "com/InprocServer.h"

#include <string>

#include "registry/Registry.h"
#include "text/Utf.h"

namespace {

thread_local std::string t_unregisterProblem;
thread_local ComUnregisterOutcome t_unregisterOutcome = ComUnregisterOutcome::kFailed;

// Returns an empty string when the id cannot be formatted; both callers treat that as a failure.
// The formatted text is task memory, so it is copied and then freed here.
std::u16string classKey(REFCLSID clsid)
{
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(clsid, &text)))
        return {};
    std::u16string key = u"CLSID\\" + std::u16string(text);
    CoTaskMemFree(text);
    return key;
}

LSTATUS setText(HKEY key, const char16_t* name, const std::u16string& value)
{
    // The size counts the terminating zero.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        DWORD((value.size() + 1) * sizeof(char16_t)));
}

// A null threadingModel writes no such value, which is how the class key itself is written. The
// key is closed whether or not the values could be set.
LSTATUS writeKey(const std::u16string& path, const std::u16string& value, const char16_t* threadingModel)
{
    HKEY key = nullptr;
    LSTATUS s = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (s != ERROR_SUCCESS)
        return s;
    s = setText(key, nullptr, value);
    if (s == ERROR_SUCCESS && threadingModel)
        s = setText(key, u"ThreadingModel", threadingModel);
    RegCloseKey(key);
    return s;
}

// Deletes parent\name and everything below it: enumerate subkey 0 and delete it until the
// enumeration ends, then the key itself.
LSTATUS deleteTree(HKEY parent, const std::u16string& name)
{
    HKEY key = nullptr;
    LSTATUS s = RegOpenKeyEx(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (s != ERROR_SUCCESS)
        return s;
    for (;;) {
        char16_t child[256];
        // Set again on each pass because the call overwrites it with the name's length. 255 leaves
        // one place in the buffer for the terminating zero.
        DWORD length = 255;
        s = RegEnumKeyEx(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (s != ERROR_SUCCESS)
            break;
        s = deleteTree(key, child);
        if (s != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    // Running out of subkeys is the normal end of the loop. A status other than these two keeps
    // the key itself, though children deleted before it stay deleted.
    if (s != ERROR_NO_MORE_ITEMS && s != ERROR_BADKEY)
        return s;
    return RegDeleteKey(parent, name.c_str());
}

} // namespace

HRESULT ComRegisterInprocServer(
    REFCLSID clsid, const char16_t* displayName, const void* addressInModule, const char16_t* threadingModel)
{
    const std::u16string key = classKey(clsid);
    const std::u16string path = CoModulePathFromAddress(addressInModule);
    if (key.empty() || path.empty() || !displayName)
        return SELFREG_E_CLASS;
    if (writeKey(key, displayName, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    if (writeKey(key + u"\\InprocServer32", path, threadingModel) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT ComUnregisterInprocServer(REFCLSID clsid, const void* addressInModule)
{
    t_unregisterProblem.clear();
    // Set before the first check, so a return that names no other outcome reports a failure and
    // not the previous call's result.
    t_unregisterOutcome = ComUnregisterOutcome::kFailed;
    const std::u16string key = classKey(clsid);
    const std::u16string path = CoModulePathFromAddress(addressInModule);
    if (key.empty() || path.empty()) {
        t_unregisterProblem = "the class or the module's path is unknown";
        return SELFREG_E_CLASS;
    }
    const std::string keyText = qb::text::utf16ToUtf8(key);
    std::u16string named;
    HKEY probe = nullptr;
    // Opened just to tell an absent class from an unreadable one; the two give different outcomes.
    const LSTATUS opened = RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &probe);
    if (opened != ERROR_SUCCESS) {
        const std::string detail = RegLastErrorDetail();
        const bool absent = opened == ERROR_FILE_NOT_FOUND;
        t_unregisterProblem = keyText
            + (absent ? " is not registered" : " cannot be read" + (detail.empty() ? "" : ": " + detail));
        t_unregisterOutcome = absent ? ComUnregisterOutcome::kNotRegistered : ComUnregisterOutcome::kFailed;
        return SELFREG_E_CLASS;
    }
    RegCloseKey(probe);
    // Another install's copy of the module registered the class last: the class is that one's. So
    // is one whose registration names no module (no text): it is not this one's to remove.
    const LSTATUS read = RegGetString(HKEY_CLASSES_ROOT, (key + u"\\InprocServer32").c_str(), nullptr, named);
    // No InprocServer32 key, or a value that is not text, is not a read failure: it means that no
    // module is named, which the next check handles.
    if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND && read != ERROR_UNSUPPORTED_TYPE) {
        const std::string detail = RegLastErrorDetail();
        t_unregisterProblem = keyText + " cannot be read" + (detail.empty() ? "" : ": " + detail);
        return SELFREG_E_CLASS;
    }
    // Compared as text. Both sides come from CoModulePathFromAddress when ComRegisterInprocServer
    // wrote the entry.
    if (read != ERROR_SUCCESS || named != path) {
        t_unregisterProblem = keyText + " stays registered to "
            + (named.empty() ? std::string("no module") : qb::text::utf16ToUtf8(named));
        t_unregisterOutcome = ComUnregisterOutcome::kRegisteredElsewhere;
        return SELFREG_E_CLASS;
    }
    if (deleteTree(HKEY_CLASSES_ROOT, key) != ERROR_SUCCESS) {
        const std::string detail = RegLastErrorDetail();
        t_unregisterProblem = keyText + " cannot be deleted" + (detail.empty() ? "" : ": " + detail);
        return SELFREG_E_CLASS;
    }
    t_unregisterOutcome = ComUnregisterOutcome::kUnregistered;
    return S_OK;
}

std::string ComUnregisterProblem()
{
    return t_unregisterProblem;
}

ComUnregisterOutcome ComUnregisterLastOutcome()
{
    return t_unregisterOutcome;
}
