/*
 * Implements Windows-style registry calls on top of hives kept as files. A handle is only a hive
 * id and a path, so no tree stays in memory between calls: reading calls load the whole hive
 * through openForRead, and changing calls pass a closure to modifyKey, which runs it inside a
 * locked load, change and store. Both look the handle's path up again, so a handle can outlive its
 * key and then reports ERROR_KEY_DELETED. The set of open handles is shared by the threads under a
 * mutex, while the error detail is kept per thread.
 */
#include "registry/Registry.h"

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Hive.h"
#include "HiveFile.h"

using qb::registry::HiveId;
using qb::registry::Key;
using qb::registry::Value;
using Path = std::vector<std::u16string>;

// What an HKEY points to. The path runs from the hive root and is empty for the root itself; it is
// never changed once the handle is made.
struct RegKeyHandle {
    HiveId hive;
    Path path;
};

namespace {

// The entries must stand in the order of HiveId, since the HKEY_ constants below index this array
// by it. The assertion checks the count, not the order.
RegKeyHandle g_roots[] = { { HiveId::Classes, {} }, { HiveId::User, {} }, { HiveId::Machine, {} } };
static_assert(std::size(g_roots) == size_t(HiveId::Count));

std::mutex g_handlesMutex;
// Callers hold g_handlesMutex while they use the set.
std::unordered_set<HKEY>& openHandles()
{
    static std::unordered_set<HKEY> handles;
    return handles;
}

// Explains the calling thread's last failure where the file layer gave a reason. Calls that may
// fill it clear it first, so an old text does not outlive the next such call; RegCloseKey leaves
// it alone.
thread_local std::string t_detail;

bool isPredefined(HKEY key)
{
    return key >= g_roots && key < g_roots + std::size(g_roots);
}

// Copies the handle's target so that a concurrent RegCloseKey cannot pull it away.
LSTATUS resolve(HKEY key, RegKeyHandle& out)
{
    std::lock_guard lock(g_handlesMutex);
    // Looked up by address before anything is read through it, so a null, closed or made-up handle
    // is refused without being dereferenced.
    if (!isPredefined(key) && !openHandles().count(key))
        return ERROR_INVALID_HANDLE;
    out = *key;
    return ERROR_SUCCESS;
}

// The handle belongs to the open set from here on, and RegCloseKey frees it.
HKEY newHandle(HiveId hive, Path path)
{
    HKEY h = new RegKeyHandle { hive, std::move(path) };
    std::lock_guard lock(g_handlesMutex);
    openHandles().insert(h);
    return h;
}

// Splits at backslashes and allows one trailing one: "A\B\" gives A and B, while "\A", "A\\B" and
// "\" alone have an empty part and give ERROR_BAD_PATHNAME. Null and "" give an empty path, which
// means the key itself. On failure out may hold the parts read so far.
LSTATUS splitPath(const char16_t* subKey, Path& out)
{
    out.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::u16string_view s(subKey);
    if (s.back() == u'\\')
        s.remove_suffix(1);
    for (;;) {
        const size_t sep = s.find(u'\\');
        const std::u16string_view part = s.substr(0, sep);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > qb::registry::kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        out.emplace_back(part);
        if (sep == std::u16string_view::npos)
            break;
        s.remove_prefix(sep + 1);
    }
    // Limits only this relative path. A handle at depth 500 with 20 more parts passes here, and
    // modifyHive then refuses the tree of depth 520.
    return out.size() > qb::registry::kMaxDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Follows the first count parts; a count of 0 gives root itself, and a missing part gives null.
Key* find(Key& root, const Path& path, size_t count)
{
    Key* key = &root;
    for (size_t i = 0; i < count && key; ++i)
        key = key->child(path[i]);
    return key;
}
Key* find(Key& root, const Path& path)
{
    return find(root, path, path.size());
}

std::u16string valueName(const char16_t* name)
{
    return name ? std::u16string(name) : std::u16string();
}

// Loads the handle's hive read-only and finds its key: ERROR_KEY_DELETED when it is gone.
struct ReadView {
    // key points at root or at a node that root owns, so a view must stay in place for as long as
    // key is used.
    Key root;
    Key* key = nullptr;
};
LSTATUS openForRead(HKEY handle, ReadView& view)
{
    RegKeyHandle target;
    if (LSTATUS s = resolve(handle, target); s != ERROR_SUCCESS)
        return s;
    if (LSTATUS s = qb::registry::readHive(target.hive, view.root, t_detail); s != ERROR_SUCCESS)
        return s;
    // A hive without a file loads as an empty tree: a root handle still finds its key there, and a
    // handle with a path gets ERROR_KEY_DELETED.
    view.key = find(view.root, target.path);
    return view.key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Runs change on the handle's key inside a locked read-modify-write of its hive.
LSTATUS modifyKey(HKEY handle, const std::function<LSTATUS(Key& root, Key& key, bool& changed)>& change)
{
    RegKeyHandle target;
    if (LSTATUS s = resolve(handle, target); s != ERROR_SUCCESS)
        return s;
    // change runs with the hive's lock held. A call from inside it that changes the same hive
    // would open the lock file a second time and wait for its own process until the timeout.
    return qb::registry::modifyHive(
        target.hive,
        [&](Key& root, bool& changed) {
            Key* key = find(root, target.path);
            return key ? change(root, *key, changed) : ERROR_KEY_DELETED;
        },
        t_detail);
}

// Sizes are in bytes and include a text's terminator: "MemAPI" needs (6 + 1) * 2 = 14. With a
// capacity of 10, size becomes 14, data stays untouched and the result is ERROR_MORE_DATA; without
// data the call only reports the size.
LSTATUS copyData(const Value& v, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = v.type;
    const DWORD needed = v.type == REG_DWORD ? 4 : DWORD((v.text.size() + 1) * sizeof(char16_t));
    if (!size)
        return ERROR_SUCCESS;
    // Kept before size is overwritten, because the needed size is reported even when the buffer is
    // too small.
    const DWORD capacity = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < needed)
        return ERROR_MORE_DATA;
    if (v.type == REG_DWORD) {
        std::memcpy(data, &v.number, 4);
    } else {
        std::memcpy(data, v.text.data(), v.text.size() * sizeof(char16_t));
        std::memset(data + v.text.size() * sizeof(char16_t), 0, sizeof(char16_t));
    }
    return ERROR_SUCCESS;
}

// Lengths are in characters, counting the terminator on the way in but not on the way out: "CLSID"
// needs 6 and reports 5. Unlike copyData, a buffer that is too small leaves length as it was.
LSTATUS copyName(const std::u16string& name, char16_t* buffer, DWORD* length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Finds the child a path names below key, with its parent; ERROR_FILE_NOT_FOUND if absent.
LSTATUS findChild(Key& key, const Path& rel, Key*& parent, Key*& child)
{
    // rel must not be empty, or size() - 1 would wrap around. With a single part the parent is key
    // itself.
    parent = find(key, rel, rel.size() - 1);
    child = parent ? parent->child(rel.back()) : nullptr;
    return child ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace

HKEY const HKEY_CLASSES_ROOT = &g_roots[size_t(HiveId::Classes)];
HKEY const HKEY_CURRENT_USER = &g_roots[size_t(HiveId::User)];
HKEY const HKEY_LOCAL_MACHINE = &g_roots[size_t(HiveId::Machine)];

namespace {
// RegCreateKeyEx and RegOpenKeyEx: the same walk, with or without creating.
LSTATUS openKey(HKEY key, const char16_t* subKey, bool create, PHKEY result, DWORD* disposition)
{
    t_detail.clear();
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Path rel;
    if (LSTATUS s = splitPath(subKey, rel); s != ERROR_SUCCESS)
        return s;
    // Resolved here for the new handle's path; modifyKey or openForRead resolves the key again,
    // and fails if it was closed in between.
    RegKeyHandle target;
    if (LSTATUS s = resolve(key, target); s != ERROR_SUCCESS)
        return s;
    bool created = false;
    LSTATUS status;
    if (create) {
        status = modifyKey(key, [&](Key&, Key& base, bool& changed) {
            Key* k = &base;
            for (const auto& name : rel) {
                // Below a newly made key every further part is new too, so created after the last
                // part tells whether the named key is new. An empty path makes nothing, and the
                // hive is then not written.
                k = &k->childOrNew(name, &created);
                changed = changed || created;
            }
            return ERROR_SUCCESS;
        });
    } else {
        ReadView view;
        status = openForRead(key, view);
        if (status == ERROR_SUCCESS && !find(*view.key, rel))
            status = ERROR_FILE_NOT_FOUND;
    }
    if (status != ERROR_SUCCESS)
        return status;
    Path full = target.path;
    full.insert(full.end(), rel.begin(), rel.end());
    *result = newHandle(target.hive, std::move(full));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD, char16_t*, DWORD, REGSAM, const void*,
    PHKEY result, DWORD* disposition)
{
    return openKey(key, subKey, true, result, disposition);
}

LSTATUS RegOpenKeyEx(HKEY key, const char16_t* subKey, DWORD, REGSAM, PHKEY result)
{
    return openKey(key, subKey, false, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key)
{
    if (isPredefined(key))
        return ERROR_SUCCESS;
    {
        std::lock_guard lock(g_handlesMutex);
        if (!openHandles().erase(key))
            return ERROR_INVALID_HANDLE;
    }
    // Only the thread whose erase succeeded gets here, and resolve copies under the mutex, so no
    // other call still reads through the pointer.
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, const char16_t* name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    t_detail.clear();
    Value v;
    v.name = valueName(name);
    v.type = type;
    if (v.name.size() > qb::registry::kMaxValueNameLength || (!data && size > 0))
        return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD) {
        if (size != 4)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&v.number, data, 4);
    } else if (type == REG_SZ) {
        // An odd last byte is dropped: 7 bytes give 3 characters.
        v.text.resize(size / sizeof(char16_t));
        if (size >= sizeof(char16_t))
            std::memcpy(v.text.data(), data, v.text.size() * sizeof(char16_t));
        // The text ends at the first terminator, so it is stored without one whether or not size
        // counted it; copyData adds it back.
        if (const size_t zero = v.text.find(u'\0'); zero != std::u16string::npos)
            v.text.resize(zero);
    } else {
        return ERROR_NOT_SUPPORTED;
    }
    return modifyKey(key, [&](Key&, Key& k, bool& changed) {
        // A missing value starts as an empty slot whose type 0 matches neither accepted type, so
        // it counts as changed. Setting an equal value again writes no file, but a new spelling of
        // the name does.
        Value& slot = k.values[qb::registry::foldName(v.name)];
        changed
            = slot.name != v.name || slot.type != v.type || slot.text != v.text || slot.number != v.number;
        slot = std::move(v);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueEx(HKEY key, const char16_t* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    t_detail.clear();
    ReadView view;
    if (LSTATUS s = openForRead(key, view); s != ERROR_SUCCESS)
        return s;
    const Value* v = view.key->value(valueName(name));
    return v ? copyData(*v, type, data, size) : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, char16_t* keyClass,
    DWORD* classLength, void*)
{
    t_detail.clear();
    ReadView view;
    if (LSTATUS s = openForRead(key, view); s != ERROR_SUCCESS)
        return s;
    // The index counts in the order of the lower-cased names, in a tree loaded afresh for each
    // call. Deleting entry 0 moves entry 1 to 0, so a loop that deletes as it goes should keep
    // asking for index 0 or run from the end.
    if (index >= view.key->children.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = std::next(view.key->children.begin(), index);
    if (LSTATUS s = copyName(it->second->name, name, nameLength); s != ERROR_SUCCESS)
        return s;
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValue(
    HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    t_detail.clear();
    ReadView view;
    if (LSTATUS s = openForRead(key, view); s != ERROR_SUCCESS)
        return s;
    if (index >= view.key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = std::next(view.key->values.begin(), index)->second;
    if (LSTATUS s = copyName(v.name, name, nameLength); s != ERROR_SUCCESS)
        return s;
    // The name is already copied if this reports ERROR_MORE_DATA. nameLength then holds the length
    // without terminator, for example 5 for "Count", and must be set back to the buffer's size
    // before a retry.
    return copyData(v, type, data, size);
}

LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey)
{
    t_detail.clear();
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    Path rel;
    if (LSTATUS s = splitPath(subKey, rel); s != ERROR_SUCCESS)
        return s;
    RegKeyHandle target;
    if (LSTATUS s = resolve(key, target); s != ERROR_SUCCESS)
        return s;
    // A hive's root has no parent to be erased from, and findChild needs at least one part.
    if (rel.empty() && target.path.empty())
        return ERROR_ACCESS_DENIED;
    return modifyKey(key, [&](Key& root, Key& base, bool& changed) {
        Key* parent;
        Key* child;
        // "" names the handle's own key, which is then looked up from the root.
        const LSTATUS s
            = rel.empty() ? findChild(root, target.path, parent, child) : findChild(base, rel, parent, child);
        if (s != ERROR_SUCCESS)
            return s;
        // A key with subkeys is refused; RegDeleteTree removes those too.
        if (!child->children.empty())
            return LSTATUS(ERROR_ACCESS_DENIED);
        // The map is keyed by the folded name. Erasing destroys the child, so it must not be used
        // afterwards.
        parent->children.erase(qb::registry::foldName(child->name));
        changed = true;
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteTree(HKEY key, const char16_t* subKey)
{
    t_detail.clear();
    Path rel;
    if (LSTATUS s = splitPath(subKey, rel); s != ERROR_SUCCESS)
        return s;
    return modifyKey(key, [&](Key&, Key& base, bool& changed) {
        // Without a subkey the handle's own key is emptied but stays, so the handle remains
        // usable. A key that was already empty causes no write.
        if (rel.empty()) {
            changed = !base.children.empty() || !base.values.empty();
            base.children.clear();
            base.values.clear();
            return LSTATUS(ERROR_SUCCESS);
        }
        Key* parent;
        Key* child;
        if (const LSTATUS s = findChild(base, rel, parent, child); s != ERROR_SUCCESS)
            return s;
        parent->children.erase(qb::registry::foldName(child->name));
        changed = true;
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteValue(HKEY key, const char16_t* name)
{
    t_detail.clear();
    return modifyKey(key, [&](Key&, Key& k, bool& changed) {
        changed = k.values.erase(qb::registry::foldName(valueName(name))) > 0;
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {
// Finds the subkey and its value in one load of the hive, with no handle to open and close in
// between. out is set only on success, and a value of another type is refused rather than
// converted.
LSTATUS getValue(HKEY key, const char16_t* subKey, const char16_t* name, DWORD type, Value& out)
{
    t_detail.clear();
    Path rel;
    if (LSTATUS s = splitPath(subKey, rel); s != ERROR_SUCCESS)
        return s;
    ReadView view;
    if (LSTATUS s = openForRead(key, view); s != ERROR_SUCCESS)
        return s;
    const Key* k = find(*view.key, rel);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    const Value* v = k->value(valueName(name));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (v->type != type)
        return ERROR_UNSUPPORTED_TYPE;
    out = *v;
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegGetString(HKEY key, const char16_t* subKey, const char16_t* name, std::u16string& out)
{
    Value v;
    const LSTATUS s = getValue(key, subKey, name, REG_SZ, v);
    if (s == ERROR_SUCCESS)
        out = std::move(v.text);
    return s;
}

LSTATUS RegGetDword(HKEY key, const char16_t* subKey, const char16_t* name, DWORD& out)
{
    Value v;
    const LSTATUS s = getValue(key, subKey, name, REG_DWORD, v);
    if (s == ERROR_SUCCESS)
        out = v.number;
    return s;
}

std::string RegLastErrorDetail()
{
    return t_detail;
}

std::string RegHiveFilePath(HKEY predefinedKey)
{
    // Any other handle gives an empty string and is not dereferenced, so a closed one does no harm
    // here.
    return isPredefined(predefinedKey) ? qb::registry::hivePath(predefinedKey->hive) : std::string();
}

LSTATUS RegDeleteEmptyHive(HKEY predefinedKey)
{
    t_detail.clear();
    if (!isPredefined(predefinedKey))
        return ERROR_INVALID_HANDLE;
    return qb::registry::deleteEmptyHive(predefinedKey->hive, t_detail);
}
