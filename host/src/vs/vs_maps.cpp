// Maps: arguments, results and frame properties.
#include <cstring>
#include <string>

#include "vs_objects.h"

// Keeps a map as a list of keyed entries, where an entry's type tag says which of its value
// vectors is in use. The value getters pass through Lookup, which checks the map's error state,
// the key, the type and the index in that order. The value setters pass through Writable, which
// vets the key and prepares the entry that then takes the value. Nodes, frames and functions are
// held as counted references: getters hand out an extra one, and the consuming setters take over
// the caller's. FillMapEntries puts the functions into the API table.
int VSMap::Entry::Size() const {
    switch (type) {
        case ptInt: return static_cast<int>(ints.size());
        case ptFloat: return static_cast<int>(floats.size());
        case ptData: return static_cast<int>(data.size());
        // Video and audio share one vector here and for frames; the type tag alone tells them
        // apart.
        case ptVideoNode:
        case ptAudioNode: return static_cast<int>(nodes.size());
        case ptVideoFrame:
        case ptAudioFrame: return static_cast<int>(frames.size());
        case ptFunction: return static_cast<int>(functions.size());
        default: return 0;
    }
}

// A linear scan that compares keys exactly, case included. Keys stay unique because Writable,
// MapSetEmpty and CopyMap search before they add.
const VSMap::Entry* VSMap::Find(const std::string& key) const {
    for (const Entry& entry : entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

// The result points into the entries vector, so adding or erasing an entry can leave it dangling;
// finish with it first.
VSMap::Entry* VSMap::Find(const std::string& key) {
    for (Entry& entry : entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

namespace minivs::detail {

// Plain range comparisons keep the answer independent of the locale. "_a1" passes, while "1a"
// fails on its first character.
bool ValidKey(const char* key) {
    if (!key) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // An empty key stops here, because its terminator is neither a letter nor '_'. The loop below
    // can therefore start at key + 1 without passing the end.
    if (!letter(key[0]) && key[0] != '_') return false;
    for (const char* c = key + 1; *c; ++c)
        if (!letter(*c) && !digit(*c) && *c != '_') return false;
    return true;
}

namespace {

// Index kWholeArray reads a whole array, which may be empty.
constexpr int kWholeArray = -1;

// Finds the entry for a read and settles how failure is reported: through `error` if the caller
// gave one, otherwise by ending the process. The entry comes back only when no check failed, so
// getters need just a null test before using the vector that `typeFits` implies.
const VSMap::Entry* Lookup(const VSMap* map, const char* key, int index, bool (*typeFits)(int), int* error) {
    int failure = peSuccess;
    const VSMap::Entry* entry = nullptr;
    // The order decides which code is reported. A map in error answers peError even for a key that
    // was never set, and the type is compared before the index because Size() counts by type. With
    // three ints stored, index 3 gives peIndex.
    if (map->error) {
        failure = peError;
    } else if (!(entry = map->Find(key ? key : ""))) {
        failure = peUnset;
    } else if (!typeFits(entry->type)) {
        failure = peType;
    } else if (index != kWholeArray && (index < 0 || index >= entry->Size())) {
        failure = peIndex;
    }
    if (failure != peSuccess) {
        if (!error)
            Fatal(std::string("Property read unsuccessful due to ") +
                  (failure == peUnset ? "missing key" : "a wrong type, index or an error") +
                  " but no error output: " + (key ? key : "(null)"));
        *error = failure;
        return nullptr;
    }
    // Success is written too, so a caller can reuse one error variable without resetting it.
    if (error) *error = peSuccess;
    return entry;
}

bool IsInt(int type) { return type == ptInt; }
bool IsFloat(int type) { return type == ptFloat; }
bool IsData(int type) { return type == ptData; }
// Reads accept either media type, whereas Writable compares types exactly: a key holding video
// nodes refuses an appended audio node.
bool IsNode(int type) { return type == ptVideoNode || type == ptAudioNode; }
bool IsFrame(int type) { return type == ptVideoFrame || type == ptAudioFrame; }
bool IsFunction(int type) { return type == ptFunction; }

// The entry `key` ready to take a value of `type`, or null (an invalid key,
// or appending onto a key of another type). Any append mode but the two is
// misuse.
VSMap::Entry* Writable(VSMap* map, const char* key, int type, int append) {
    if (append != maReplace && append != maAppend) Fatal("Invalid append mode given when setting a map key");
    if (!ValidKey(key)) return nullptr;
    // The key is checked before this search, so a refused key leaves the map unchanged.
    VSMap::Entry* entry = map->Find(key);
    if (entry && append == maAppend && entry->type != type) return nullptr;
    if (!entry) {
        map->entries.push_back({});
        entry = &map->entries.back();
        entry->key = key;
    } else if (append == maReplace) {
        *entry = VSMap::Entry{};
        // The reset has dropped the old values, whatever their type, and released the references
        // among them. It also blanked the key, which must be written again; the entry keeps its
        // position, so key order does not change.
        entry->key = key;
    }
    entry->type = type;
    return entry;
}

int NodeKind(VSNode* node) { return NodeType(node) == mtAudio ? ptAudioNode : ptVideoNode; }
int FrameKind(const VSFrame* frame) { return frame->type == mtAudio ? ptAudioFrame : ptVideoFrame; }

// These functions are called through a table of C function pointers. Being noexcept, they end the
// process if an exception such as a failed allocation would leave them.
VSMap* VS_CC CreateMap() noexcept { return new VSMap(); }
void VS_CC FreeMap(VSMap* map) noexcept { delete map; }
void VS_CC ClearMap(VSMap* map) noexcept {
    map->entries.clear();
    map->error.reset();
}
// Merges src into dst: a key found in both is replaced whole, never appended to, and a new key
// goes to the end. Copied entries take references of their own. An error on either map stays where
// it is.
void VS_CC CopyMap(const VSMap* src, VSMap* dst) noexcept {
    for (const VSMap::Entry& entry : src->entries) {
        if (VSMap::Entry* existing = dst->Find(entry.key)) {
            *existing = entry;
        } else {
            dst->entries.push_back(entry);
        }
    }
}
// Drops the entries, so an error and earlier results do not stand side by side. The error then
// makes Lookup fail until ClearMap resets it; setting a key does not remove it.
void VS_CC MapSetError(VSMap* map, const char* message) noexcept {
    map->entries.clear();
    map->error = message ? message : "Error: no error specified";
}
const char* VS_CC MapGetError(const VSMap* map) noexcept { return map->error ? map->error->c_str() : nullptr; }
int VS_CC MapNumKeys(const VSMap* map) noexcept { return static_cast<int>(map->entries.size()); }
// The returned text belongs to the entry and lasts only until the map's entries change. A bad
// index ends the process, so callers bound it with MapNumKeys.
const char* VS_CC MapGetKey(const VSMap* map, int index) noexcept {
    if (index < 0 || index >= static_cast<int>(map->entries.size()))
        Fatal("mapGetKey: index " + std::to_string(index) + " out of range");
    return map->entries[static_cast<std::size_t>(index)].key.c_str();
}
// Returns 1 when a key was removed, the reverse of the setters here, where 1 means refusal.
int VS_CC MapDeleteKey(VSMap* map, const char* key) noexcept {
    for (auto it = map->entries.begin(); it != map->entries.end(); ++it) {
        if (it->key == key) {
            map->entries.erase(it);
            return 1;
        }
    }
    return 0;
}
// Tells a missing key (-1) from one that exists but holds nothing (0), as MapSetEmpty creates.
int VS_CC MapNumElements(const VSMap* map, const char* key) noexcept {
    const VSMap::Entry* entry = map->Find(key);
    return entry ? entry->Size() : -1;
}
int VS_CC MapGetType(const VSMap* map, const char* key) noexcept {
    const VSMap::Entry* entry = map->Find(key);
    return entry ? entry->type : ptUnset;
}
int VS_CC MapSetEmpty(VSMap* map, const char* key, int type) noexcept {
    // An existing key is refused, not emptied. The range test relies on ptUnset being the lowest
    // property type and ptAudioFrame the highest.
    if (!ValidKey(key) || map->Find(key) || type <= ptUnset || type > ptAudioFrame) return 1;
    map->entries.push_back({});
    map->entries.back().key = key;
    map->entries.back().type = type;
    return 0;
}

// A failed read gives 0, which is also a valid value, so `error` is what tells them apart.
std::int64_t VS_CC MapGetInt(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsInt, error);
    return entry ? entry->ints[static_cast<std::size_t>(index)] : 0;
}
int VS_CC MapGetIntSaturated(const VSMap* map, const char* key, int index, int* error) noexcept {
    const std::int64_t value = MapGetInt(map, key, index, error);
    // Clamps instead of cutting off high bits: 3000000000 becomes 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}
// Lends the entry's own storage, valid until that entry changes; its length comes from
// MapNumElements. An empty array succeeds but may yield a null pointer, so test `error`, not the
// pointer.
const std::int64_t* VS_CC MapGetIntArray(const VSMap* map, const char* key, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, kWholeArray, IsInt, error);
    return entry ? entry->ints.data() : nullptr;
}
int VS_CC MapSetInt(VSMap* map, const char* key, std::int64_t value, int append) noexcept {
    VSMap::Entry* entry = Writable(map, key, ptInt, append);
    if (!entry) return 1;
    entry->ints.push_back(value);
    return 0;
}
int VS_CC MapSetIntArray(VSMap* map, const char* key, const std::int64_t* values, int size) noexcept {
    // Refused before Writable runs, so the old values survive. A size of 0 is accepted and leaves
    // an empty entry.
    if (size < 0) return 1;
    VSMap::Entry* entry = Writable(map, key, ptInt, maReplace);
    if (!entry) return 1;
    entry->ints.assign(values, values + size);
    return 0;
}
double VS_CC MapGetFloat(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsFloat, error);
    return entry ? entry->floats[static_cast<std::size_t>(index)] : 0.0;
}
float VS_CC MapGetFloatSaturated(const VSMap* map, const char* key, int index, int* error) noexcept {
    return static_cast<float>(MapGetFloat(map, key, index, error));
}
const double* VS_CC MapGetFloatArray(const VSMap* map, const char* key, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, kWholeArray, IsFloat, error);
    return entry ? entry->floats.data() : nullptr;
}
int VS_CC MapSetFloat(VSMap* map, const char* key, double value, int append) noexcept {
    VSMap::Entry* entry = Writable(map, key, ptFloat, append);
    if (!entry) return 1;
    entry->floats.push_back(value);
    return 0;
}
int VS_CC MapSetFloatArray(VSMap* map, const char* key, const double* values, int size) noexcept {
    if (size < 0) return 1;
    VSMap::Entry* entry = Writable(map, key, ptFloat, maReplace);
    if (!entry) return 1;
    entry->floats.assign(values, values + size);
    return 0;
}
// The bytes are followed by a terminator but may contain zeros themselves; MapGetDataSize gives
// the true length.
const char* VS_CC MapGetData(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsData, error);
    return entry ? entry->data[static_cast<std::size_t>(index)].bytes.c_str() : nullptr;
}
int VS_CC MapGetDataSize(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsData, error);
    return entry ? static_cast<int>(entry->data[static_cast<std::size_t>(index)].bytes.size()) : -1;
}
int VS_CC MapGetDataTypeHint(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsData, error);
    return entry ? entry->data[static_cast<std::size_t>(index)].hint : dtUnknown;
}
int VS_CC MapSetData(VSMap* map, const char* key, const char* data, int size, int type, int append) noexcept {
    VSMap::Entry* entry = Writable(map, key, ptData, append);
    if (!entry) return 1;
    // A negative size means `data` is a terminated string to be measured. With an explicit size,
    // zeros inside are kept: "ab\0cd" with size 5 stores five bytes.
    const std::size_t length = size < 0 ? std::strlen(data) : static_cast<std::size_t>(size);
    entry->data.push_back({std::string(data, length), type});
    return 0;
}

VSNode* VS_CC MapGetNode(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsNode, error);
    if (!entry) return nullptr;
    VSNode* node = entry->nodes[static_cast<std::size_t>(index)].get();
    // The caller gets a reference of its own and must free it; the node then outlives the map if
    // need be.
    AddRef(node);
    return node;
}
int VS_CC MapConsumeNode(VSMap* map, const char* key, VSNode* node, int append) noexcept {
    // Adopted before anything can fail, so the caller's reference is used up even when the key is
    // refused and 1 is returned.
    NodeRef ref = NodeRef::Adopt(node);
    VSMap::Entry* entry = Writable(map, key, NodeKind(node), append);
    if (!entry) return 1;
    entry->nodes.push_back(std::move(ref));
    return 0;
}
int VS_CC MapSetNode(VSMap* map, const char* key, VSNode* node, int append) noexcept {
    // This extra reference is the one MapConsumeNode uses up, stored or not, so the caller's own
    // count is untouched either way.
    AddRef(node);
    return MapConsumeNode(map, key, node, append);
}
const VSFrame* VS_CC MapGetFrame(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsFrame, error);
    if (!entry) return nullptr;
    const VSFrame* frame = entry->frames[static_cast<std::size_t>(index)].get();
    // As with nodes, the caller owns this added reference.
    AddRef(frame);
    return frame;
}
int VS_CC MapConsumeFrame(VSMap* map, const char* key, const VSFrame* frame, int append) noexcept {
    // Taking ownership first also keeps the frame alive while FrameKind reads its media type.
    FrameRef ref = FrameRef::Adopt(frame);
    VSMap::Entry* entry = Writable(map, key, FrameKind(frame), append);
    if (!entry) return 1;
    entry->frames.push_back(std::move(ref));
    return 0;
}
int VS_CC MapSetFrame(VSMap* map, const char* key, const VSFrame* frame, int append) noexcept {
    AddRef(frame);
    return MapConsumeFrame(map, key, frame, append);
}
VSFunction* VS_CC MapGetFunction(const VSMap* map, const char* key, int index, int* error) noexcept {
    const VSMap::Entry* entry = Lookup(map, key, index, IsFunction, error);
    if (!entry) return nullptr;
    VSFunction* function = entry->functions[static_cast<std::size_t>(index)].get();
    AddRef(function);
    return function;
}
int VS_CC MapConsumeFunction(VSMap* map, const char* key, VSFunction* function, int append) noexcept {
    // Functions have a single property type, so unlike nodes and frames no kind has to be worked
    // out.
    FunctionRef ref = FunctionRef::Adopt(function);
    VSMap::Entry* entry = Writable(map, key, ptFunction, append);
    if (!entry) return 1;
    entry->functions.push_back(std::move(ref));
    return 0;
}
int VS_CC MapSetFunction(VSMap* map, const char* key, VSFunction* function, int append) noexcept {
    AddRef(function);
    return MapConsumeFunction(map, key, function, append);
}

}  // namespace

// The functions above have internal linkage, so other source files reach them through this table.
void FillMapEntries(VSAPI& api) {
    api.createMap = CreateMap;
    api.freeMap = FreeMap;
    api.clearMap = ClearMap;
    api.copyMap = CopyMap;
    api.mapSetError = MapSetError;
    api.mapGetError = MapGetError;
    api.mapNumKeys = MapNumKeys;
    api.mapGetKey = MapGetKey;
    api.mapDeleteKey = MapDeleteKey;
    api.mapNumElements = MapNumElements;
    api.mapGetType = MapGetType;
    api.mapSetEmpty = MapSetEmpty;
    api.mapGetInt = MapGetInt;
    api.mapGetIntSaturated = MapGetIntSaturated;
    api.mapGetIntArray = MapGetIntArray;
    api.mapSetInt = MapSetInt;
    api.mapSetIntArray = MapSetIntArray;
    api.mapGetFloat = MapGetFloat;
    api.mapGetFloatSaturated = MapGetFloatSaturated;
    api.mapGetFloatArray = MapGetFloatArray;
    api.mapSetFloat = MapSetFloat;
    api.mapSetFloatArray = MapSetFloatArray;
    api.mapGetData = MapGetData;
    api.mapGetDataSize = MapGetDataSize;
    api.mapGetDataTypeHint = MapGetDataTypeHint;
    api.mapSetData = MapSetData;
    api.mapGetNode = MapGetNode;
    api.mapSetNode = MapSetNode;
    api.mapConsumeNode = MapConsumeNode;
    api.mapGetFrame = MapGetFrame;
    api.mapSetFrame = MapSetFrame;
    api.mapConsumeFrame = MapConsumeFrame;
    api.mapGetFunction = MapGetFunction;
    api.mapSetFunction = MapSetFunction;
    api.mapConsumeFunction = MapConsumeFunction;
}

}  // namespace minivs::detail
