// AVSValue: the script value. Clips are reference counted, arrays are deep
// copies owned by the value, strings are held by pointer (the text must live
// in storage the environment owns, as with the real host).
//
// Type codes of type_: 'v' void, 'c' clip, 'b' bool, 'i' int, 'l' long,
// 'f' float, 'd' double, 's' string, 'a' array.
//
// Reading a value as a type it does not have is a plugin bug, so it is an
// AvisynthError here rather than a silent default.
#include "host_objects.h"

#include <limits>

using minihost::detail::AddRef;
using minihost::detail::Release;

void AVSValue::HostInitVoid() {
    type_ = 'v';
    array_size_ = 0;
    longlong_ = 0;
}

void AVSValue::HostInitClip(IClip* clip) {
    type_ = 'c';
    array_size_ = 0;
    AddRef(clip);
    clip_ = clip;
}

void AVSValue::HostInitBool(bool b) {
    HostInitVoid();
    type_ = 'b';
    boolean_ = b;
}

void AVSValue::HostInitInt(int i) {
    HostInitVoid();
    type_ = 'i';
    integer_ = i;
}

void AVSValue::HostInitLong(int64_t l) {
    HostInitVoid();
    type_ = 'l';
    longlong_ = l;
}

void AVSValue::HostInitFloat(float f) {
    HostInitVoid();
    type_ = 'f';
    floating_pt_ = f;
}

void AVSValue::HostInitDouble(double d) {
    HostInitVoid();
    type_ = 'd';
    double_pt_ = d;
}

void AVSValue::HostInitString(const char* s) {
    HostInitVoid();
    type_ = 's';
    string_ = s;
}

void AVSValue::HostInitArray(const AVSValue* values, int size) {
    if (size < 0 || size > std::numeric_limits<short>::max())
        throw AvisynthError("AVSValue: an array holds 0 to 32767 values");
    HostInitVoid();
    AVSValue* copy = size > 0 ? new AVSValue[size] : nullptr;
    for (int i = 0; i < size; ++i) copy[i] = values[i];
    type_ = 'a';
    array_size_ = static_cast<short>(size);
    array_ = copy;
}

void AVSValue::HostInitCopy(const AVSValue& other) {
    switch (other.type_) {
        case 'c': HostInitClip(other.clip_); break;
        case 'a': HostInitArray(other.array_, other.array_size_); break;
        case 'b': HostInitBool(other.boolean_); break;
        case 'i': HostInitInt(other.integer_); break;
        case 'l': HostInitLong(other.longlong_); break;
        case 'f': HostInitFloat(other.floating_pt_); break;
        case 'd': HostInitDouble(other.double_pt_); break;
        case 's': HostInitString(other.string_); break;
        default: HostInitVoid(); break;
    }
}

void AVSValue::HostDestroy() {
    if (type_ == 'c') Release(clip_);
    if (type_ == 'a') delete[] array_;
    HostInitVoid();
}

void AVSValue::HostAssign(const AVSValue& other) {
    if (this == &other) return;
    // Copy first: `other` may be an element of our own array.
    AVSValue copy(other);
    HostDestroy();
    type_ = copy.type_;
    array_size_ = copy.array_size_;
    longlong_ = 0;
    switch (copy.type_) {
        case 'c': clip_ = copy.clip_; break;
        case 'a': array_ = copy.array_; break;
        case 'b': boolean_ = copy.boolean_; break;
        case 'i': integer_ = copy.integer_; break;
        case 'l': longlong_ = copy.longlong_; break;
        case 'f': floating_pt_ = copy.floating_pt_; break;
        case 'd': double_pt_ = copy.double_pt_; break;
        case 's': string_ = copy.string_; break;
        default: break;
    }
    // The clip reference and the array now belong to *this.
    copy.HostInitVoid();
}

bool AVSValue::HostIsType(char type) const {
    switch (type) {
        case 'i': return type_ == 'i' || type_ == 'l';
        case 'f': return type_ == 'i' || type_ == 'l' || type_ == 'f' || type_ == 'd';
        default: return type_ == type;
    }
}

PClip AVSValue::HostAsClip() const {
    if (type_ == 'v') return PClip();
    if (type_ != 'c') throw AvisynthError("AVSValue::AsClip: the value is not a clip");
    return PClip(clip_);
}

bool AVSValue::HostAsBool(bool def) const {
    if (type_ == 'v') return def;
    if (type_ != 'b') throw AvisynthError("AVSValue::AsBool: the value is not a bool");
    return boolean_;
}

int AVSValue::HostAsInt(int def) const {
    if (type_ == 'v') return def;
    if (type_ == 'i') return integer_;
    if (type_ == 'l') return static_cast<int>(longlong_);
    throw AvisynthError("AVSValue::AsInt: the value is not an int");
}

int64_t AVSValue::HostAsLong(int64_t def) const {
    if (type_ == 'v') return def;
    if (type_ == 'i') return integer_;
    if (type_ == 'l') return longlong_;
    throw AvisynthError("AVSValue::AsLong: the value is not an int");
}

double AVSValue::HostAsDouble(double def) const {
    switch (type_) {
        case 'v': return def;
        case 'i': return integer_;
        case 'l': return static_cast<double>(longlong_);
        case 'f': return floating_pt_;
        case 'd': return double_pt_;
        default: throw AvisynthError("AVSValue::AsFloat: the value is not a number");
    }
}

const char* AVSValue::HostAsString(const char* def) const {
    if (type_ == 'v') return def;
    if (type_ != 's') throw AvisynthError("AVSValue::AsString: the value is not a string");
    return string_;
}

int AVSValue::HostArraySize() const { return type_ == 'a' ? array_size_ : 1; }

const AVSValue& AVSValue::HostElement(int index) const {
    if (type_ == 'a') {
        if (index < 0 || index >= array_size_) throw AvisynthError("AVSValue: array index out of range");
        return array_[index];
    }
    // A single value reads as an array of one, as in the real host.
    if (index != 0) throw AvisynthError("AVSValue: index other than 0 on a value that is not an array");
    return *this;
}
