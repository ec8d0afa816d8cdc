// Environment: new frames, copy-on-write, and frame properties.
//
// Property services exist from interface version 8 (MakePropertyWritable
// from 9). Every call is recorded, and on a host claiming an older version
// the call is refused with an AvisynthError: a plugin calling them there
// would jump through a vtable slot the real older host does not have.
#include "environment_state.h"
#include "host_objects.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <variant>

namespace minihost {

namespace {

constexpr int kPropertiesVersion = 8;
constexpr int kMakePropertyWritableVersion = 9;

using detail::FrameOf;

// Maps an element type to its position in the PropertyValues variant: int64_t to 0, double to 1,
// and whatever else to 2, the string list. Lookup, Store and the table in propGetType rely on this
// numbering, so a reordered variant needs all of them changed together.
template <class T>
constexpr std::size_t AlternativeOf() {
    if constexpr (std::is_same_v<T, int64_t>) return 0;
    if constexpr (std::is_same_v<T, double>) return 1;
    return 2;
}

}  // namespace

// Records the call and refuses it below the version that brought it.
#define VELOCITOR_PROPERTY_SERVICE(name, version)                                                      \
    do {                                                                                               \
        {                                                                                              \
            std::lock_guard<std::mutex> record_lock(impl_->records_mutex);                             \
            impl_->property_calls.push_back(name);                                                     \
        }                                                                                              \
        if (InterfaceVersion() < (version))                                                            \
            ThrowError("%s: frame properties need interface version %d, this host has version %d", name, \
                       (version), InterfaceVersion());                                                 \
    } while (false)

PVideoFrame __stdcall Environment::NewVideoFrame(const VideoInfo& vi, int align) {
    // Tested here as well as in ShapeOf, so that the message can name the offending size.
    if (vi.width < 0 || vi.height < 0) ThrowError("NewVideoFrame: negative frame size %dx%d", vi.width, vi.height);
    // No frame number is given, so FrameNumberOf throws for this frame. NewFrame returns an object
    // with a count of 0, and the handle built here becomes its first owner.
    return PVideoFrame(detail::NewFrame(detail::ShapeOf(vi), align, std::nullopt));
}

PVideoFrame __stdcall Environment::NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src, int align) {
    // The macro runs before the arguments are looked at, so a call that is then refused is still
    // on record. It stores the name as a bare pointer, so pass a string literal.
    VELOCITOR_PROPERTY_SERVICE("NewVideoFrameP", kPropertiesVersion);
    PVideoFrame frame = NewVideoFrame(vi, align);
    // A null prop_src and an empty handle are treated alike: the new frame starts with no
    // properties.
    const HostFrame* source = prop_src ? FrameOf(*prop_src) : nullptr;
    // This copies the whole map, so later changes to either frame's properties do not show in the
    // other.
    if (source) FrameOf(frame)->properties = source->properties;
    return frame;
}

// Gives the caller a frame whose pixels nobody else sees, and returns true only if a copy was
// needed. An empty handle is left alone and gives false.
bool __stdcall Environment::MakeWritable(PVideoFrame* pvf) {
    if (!pvf) ThrowError("MakeWritable: null frame handle");
    HostFrame* frame = FrameOf(*pvf);
    if (!frame) return false;
    // Two counts matter. refcount counts the handles on this frame object, while use_count counts
    // the frame objects on the buffer. After MakePropertyWritable has split a frame, refcount can
    // be 1 with use_count at 2, and writing would then change the other frame's picture.
    if (frame->refcount.load() == 1 && frame->pixels.use_count() == 1) return false;
    *pvf = PVideoFrame(detail::CopyFrame(*frame, detail::Pixels::Copy));
    return true;
}

const AVSMap* __stdcall Environment::getFramePropsRO(const PVideoFrame& frame) {
    VELOCITOR_PROPERTY_SERVICE("getFramePropsRO", kPropertiesVersion);
    HostFrame* f = FrameOf(frame);
    if (!f) ThrowError("getFramePropsRO: empty frame handle");
    // The pointer leads into the frame object itself, so it is valid only while some handle keeps
    // that frame alive.
    return &f->properties;
}

// Hands out the frame's own map without copying it, so a change shows through each handle on the
// same frame. Call MakePropertyWritable first when the frame may be shared.
AVSMap* __stdcall Environment::getFramePropsRW(PVideoFrame& frame) {
    VELOCITOR_PROPERTY_SERVICE("getFramePropsRW", kPropertiesVersion);
    HostFrame* f = FrameOf(frame);
    if (!f) ThrowError("getFramePropsRW: empty frame handle");
    return &f->properties;
}

int __stdcall Environment::propNumKeys(const AVSMap* map) {
    VELOCITOR_PROPERTY_SERVICE("propNumKeys", kPropertiesVersion);
    if (!map) ThrowError("propNumKeys: null map");
    return static_cast<int>(map->entries.size());
}

const char* __stdcall Environment::propGetKey(const AVSMap* map, int index) {
    VELOCITOR_PROPERTY_SERVICE("propGetKey", kPropertiesVersion);
    if (!map) ThrowError("propGetKey: null map");
    if (index < 0 || static_cast<std::size_t>(index) >= map->entries.size())
        ThrowError("propGetKey: index %d out of bounds", index);
    // Keys come in the map's sorted order, not in the order they were set. The walk is linear, and
    // deleting a key moves the later ones down: after removing index 0, the old index 1 is found
    // at 0.
    auto it = map->entries.begin();
    std::advance(it, index);
    // Points into the map's own key, so it lasts until that key is deleted or the map goes away.
    return it->first.c_str();
}

int __stdcall Environment::propNumElements(const AVSMap* map, const char* key) {
    VELOCITOR_PROPERTY_SERVICE("propNumElements", kPropertiesVersion);
    if (!map || !key) ThrowError("propNumElements: null map or key");
    auto it = map->entries.find(key);
    // -1 means the key is absent, while 0 means it exists with an empty list, as
    // PROPAPPENDMODE_TOUCH creates it.
    if (it == map->entries.end()) return -1;
    return std::visit([](const auto& values) { return static_cast<int>(values.size()); }, it->second);
}

char __stdcall Environment::propGetType(const AVSMap* map, const char* key) {
    VELOCITOR_PROPERTY_SERVICE("propGetType", kPropertiesVersion);
    if (!map || !key) ThrowError("propGetType: null map or key");
    auto it = map->entries.find(key);
    if (it == map->entries.end()) return PROPTYPE_UNSET;
    // Indexed by the variant's alternative, so the order must match AlternativeOf.
    static constexpr char kTypes[] = {PROPTYPE_INT, PROPTYPE_FLOAT, PROPTYPE_DATA};
    return kTypes[it->second.index()];
}

namespace {

// The value at `index` of `key`, with the real host's error codes.
template <class T>
const T* Lookup(const AVSMap* map, const char* key, int index, int* error) {
    // The first failing test decides the code. For a key holding three integers, asking for a
    // double at index 5 reports GETPROPERROR_TYPE, not GETPROPERROR_INDEX.
    int code = GETPROPERROR_SUCCESS;
    const T* found = nullptr;
    if (!map || !key) {
        code = GETPROPERROR_ERROR;
    } else if (auto it = map->entries.find(key); it == map->entries.end()) {
        code = GETPROPERROR_UNSET;
    } else if (it->second.index() != AlternativeOf<T>()) {
        code = GETPROPERROR_TYPE;
    } else {
        const auto& values = std::get<AlternativeOf<T>()>(it->second);
        if (index < 0 || static_cast<std::size_t>(index) >= values.size())
            code = GETPROPERROR_INDEX;
        else
            found = &values[static_cast<std::size_t>(index)];
    }
    // Written on success too, so a caller can reuse one variable without clearing it between
    // reads.
    if (error) *error = code;
    return found;
}

}  // namespace

// A failed read returns a plain 0 or null, which could pass for a value. A caller that gave no
// error pointer could not tell, so it gets an exception instead.
#define VELOCITOR_REQUIRE_ERROR_OUTPUT(found, error, key)                                                  \
    if (!(found) && !(error))                                                                          \
        ThrowError("Property read unsuccessful but no error output: %s", (key) ? (key) : "(null key)")

int64_t __stdcall Environment::propGetInt(const AVSMap* map, const char* key, int index, int* error) {
    VELOCITOR_PROPERTY_SERVICE("propGetInt", kPropertiesVersion);
    const int64_t* value = Lookup<int64_t>(map, key, index, error);
    VELOCITOR_REQUIRE_ERROR_OUTPUT(value, error, key);
    // The 0 is ambiguous by itself: it is a stored zero or a failed read, and only the error code
    // separates them.
    return value ? *value : 0;
}

double __stdcall Environment::propGetFloat(const AVSMap* map, const char* key, int index, int* error) {
    VELOCITOR_PROPERTY_SERVICE("propGetFloat", kPropertiesVersion);
    const double* value = Lookup<double>(map, key, index, error);
    VELOCITOR_REQUIRE_ERROR_OUTPUT(value, error, key);
    return value ? *value : 0.0;
}

// The result points into the stored string. Replacing or deleting the key ends its life, and
// appending to the key may move the list's strings, so copy the text before changing the map.
const char* __stdcall Environment::propGetData(const AVSMap* map, const char* key, int index, int* error) {
    VELOCITOR_PROPERTY_SERVICE("propGetData", kPropertiesVersion);
    const std::string* value = Lookup<std::string>(map, key, index, error);
    VELOCITOR_REQUIRE_ERROR_OUTPUT(value, error, key);
    return value ? value->c_str() : nullptr;
}

// Counts bytes without the closing NUL. Data may hold NUL bytes inside, so use this size rather
// than strlen on the result of propGetData.
int __stdcall Environment::propGetDataSize(const AVSMap* map, const char* key, int index, int* error) {
    VELOCITOR_PROPERTY_SERVICE("propGetDataSize", kPropertiesVersion);
    const std::string* value = Lookup<std::string>(map, key, index, error);
    VELOCITOR_REQUIRE_ERROR_OUTPUT(value, error, key);
    return value ? static_cast<int>(value->size()) : 0;
}

int __stdcall Environment::propDeleteKey(AVSMap* map, const char* key) {
    VELOCITOR_PROPERTY_SERVICE("propDeleteKey", kPropertiesVersion);
    if (!map || !key) ThrowError("propDeleteKey: null map or key");
    // Deleting an absent key is no error; it just returns 0.
    return map->entries.erase(key) > 0 ? 1 : 0;
}

namespace {

// 0 on success, 1 when the key holds values of another type (append, touch).
template <class T>
int Store(AVSMap* map, const char* key, T value, int append) {
    auto it = map->entries.find(key);
    // Replacing ignores what the key held before, so it is the one mode that can change a key's
    // type.
    if (append == PROPAPPENDMODE_REPLACE) {
        // The braces make a list of one element. With parentheses, an int64_t of 5 would be taken
        // as a length and give five zeros.
        map->entries[key] = PropertyValues(std::in_place_index<AlternativeOf<T>()>, std::vector<T>{std::move(value)});
        return 0;
    }
    if (it == map->entries.end()) {
        // An absent key first gets an empty list of the right type, for both remaining modes.
        it = map->entries.emplace(key, PropertyValues(std::in_place_index<AlternativeOf<T>()>)).first;
    } else if (it->second.index() != AlternativeOf<T>()) {
        return 1;
    }
    // Touch stops short of this. For example, touching a new key as integer leaves 0 elements,
    // appending 7 makes it 1, and appending a string then returns 1 from the type test and changes
    // nothing.
    if (append == PROPAPPENDMODE_APPEND) std::get<AlternativeOf<T>()>(it->second).push_back(std::move(value));
    return 0;
}

bool ValidAppendMode(int append) {
    return append == PROPAPPENDMODE_REPLACE || append == PROPAPPENDMODE_APPEND || append == PROPAPPENDMODE_TOUCH;
}

}  // namespace

// Expands to two bare if statements and names its arguments more than once, so use it as a
// statement of its own with arguments free of side effects.
#define VELOCITOR_CHECK_STORE(service, map, key, append)                                     \
    if (!(map) || !(key) || !*(key)) ThrowError("%s: null map or empty key", service);       \
    if (!ValidAppendMode(append)) ThrowError("%s: invalid append mode %d", service, append)

int __stdcall Environment::propSetInt(AVSMap* map, const char* key, int64_t i, int append) {
    VELOCITOR_PROPERTY_SERVICE("propSetInt", kPropertiesVersion);
    VELOCITOR_CHECK_STORE("propSetInt", map, key, append);
    return Store<int64_t>(map, key, i, append);
}

int __stdcall Environment::propSetFloat(AVSMap* map, const char* key, double d, int append) {
    VELOCITOR_PROPERTY_SERVICE("propSetFloat", kPropertiesVersion);
    VELOCITOR_CHECK_STORE("propSetFloat", map, key, append);
    return Store<double>(map, key, d, append);
}

int __stdcall Environment::propSetData(AVSMap* map, const char* key, const char* d, int length, int append) {
    VELOCITOR_PROPERTY_SERVICE("propSetData", kPropertiesVersion);
    VELOCITOR_CHECK_STORE("propSetData", map, key, append);
    // A null pointer is accepted only with length 0, which stores an empty string. A length of -1
    // would mean measuring the text, so it is refused here.
    if (!d && length != 0) ThrowError("propSetData: null data for key %s", key);
    // A negative length reads up to the NUL; otherwise exactly that many bytes are kept, including
    // NUL bytes.
    std::string data = d ? (length < 0 ? std::string(d) : std::string(d, static_cast<std::size_t>(length))) : "";
    return Store<std::string>(map, key, std::move(data), append);
}

bool __stdcall Environment::MakePropertyWritable(PVideoFrame* pvf) {
    VELOCITOR_PROPERTY_SERVICE("MakePropertyWritable", kMakePropertyWritableVersion);
    if (!pvf || !FrameOf(*pvf)) ThrowError("MakePropertyWritable: empty frame handle");
    // Unlike MakeWritable, the buffer's use count plays no part, since properties belong to the
    // frame object. The split shares the pixels, so a later MakeWritable still copies them while
    // both frames live.
    HostFrame* frame = FrameOf(*pvf);
    // The only handle: its properties are already its own.
    if (frame->refcount.load() == 1) return false;
    *pvf = PVideoFrame(detail::CopyFrame(*frame, detail::Pixels::Share));
    return true;
}

}  // namespace minihost
