// Script values across the C interface.
#include "c_objects.h"

#include <cstring>
#include <exception>
#include <vector>

namespace minihost::c_interface {

const char* SavedCurrentError(Environment& env) {
    try {
        // Rethrowing lets the handlers below sort the exception by type. With no exception being
        // handled, this statement would end the program.
        throw;
    } catch (const AvisynthError& error) {
        // The pointer is passed on without a copy, so the text must outlive the exception;
        // ThrowError ensures this by saving its message first.
        return error.msg ? error.msg : "unknown error";
    } catch (const std::exception& error) {
        // The text of what() belongs to the exception object and has to be copied. Saving
        // allocates and may itself throw, hence the inner try with a literal to fall back on.
        try {
            return env.SaveString(error.what());
        } catch (...) {
            return "out of memory";
        }
    } catch (...) {
        return "unknown error";
    }
}

AVS_Value Borrow(const AVSValue& value) {
    AVS_Value view;
    // Copying bytes runs no copy constructor, so no reference is added, and the view is valid only
    // while value lives.
    std::memcpy(static_cast<void*>(&view), static_cast<const void*>(&value), sizeof view);
    return view;
}

AVSValue CopyToHost(const AVS_Value& value) {
    switch (value.type) {
        case 'c': return AVSValue(static_cast<IClip*>(value.d.clip));
        case 'b': return AVSValue(value.d.boolean != 0);
        case 'i': return AVSValue(value.d.integer);
        case 'l': return AVSValue(static_cast<int64_t>(value.d.longlong));
        case 'f': return AVSValue(value.d.floating_pt);
        case 'd': return AVSValue(value.d.double_pt);
        case 's': return AVSValue(value.d.string);
        case 'a': {
            std::vector<AVSValue> elements;
            // Nested arrays are converted by recursion; an array_size of zero or less gives an
            // empty array.
            for (int i = 0; i < value.array_size; ++i) elements.push_back(CopyToHost(value.d.array[i]));
            return AVSValue(elements.data(), static_cast<int>(elements.size()));
        }
        default: return AVSValue();
    }
}

AVS_Value CopyToC(const AVSValue& value) {
    AVS_Value copy = Borrow(value);
    if (copy.type == 'c') {
        detail::AddRef(static_cast<IClip*>(copy.d.clip));
    } else if (copy.type == 'a') {
        const int size = value.ArraySize();
        // Until this replacement, copy.d.array still points at value's own elements. The new block
        // is freed by delete[] in avs_release_value, so it must come from new[]. Strings keep
        // sharing their pointer.
        AVS_Value* elements = size > 0 ? new AVS_Value[size] : nullptr;
        for (int i = 0; i < size; ++i) elements[i] = CopyToC(value[i]);
        copy.d.array = elements;
    }
    return copy;
}

}  // namespace minihost::c_interface

using namespace minihost;

// Whatever v held before is overwritten without being released. The reference added here belongs
// to v, apart from the one the clip handle keeps.
void AVSC_CC avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) {
    v->type = 'c';
    v->array_size = 0;
    IClip* raw = clip ? static_cast<IClip*>(clip->clip.operator->()) : nullptr;
    detail::AddRef(raw);
    v->d.clip = raw;
}

void AVSC_CC avs_copy_value(AVS_Value* dest, AVS_Value src) {
    *dest = src;
    if (src.type == 'c') {
        detail::AddRef(static_cast<IClip*>(src.d.clip));
    } else if (src.type == 'a') {
        AVS_Value* elements = src.array_size > 0 ? new AVS_Value[src.array_size] : nullptr;
        // Each call overwrites its whole destination without reading it, so the fresh elements
        // need no initial value. For [1, [2, 3]] this makes two blocks of two elements each.
        for (int i = 0; i < src.array_size; ++i) avs_copy_value(&elements[i], src.d.array[i]);
        dest->d.array = elements;
    }
}

void AVSC_CC avs_release_value(AVS_Value v) {
    if (v.type == 'c') {
        detail::Release(static_cast<IClip*>(v.d.clip));
    } else if (v.type == 'a') {
        // Elements go first, since their clips and inner arrays are reachable only through this
        // block. v is a copy, so the caller's own struct still holds the old pointers afterwards.
        for (int i = 0; i < v.array_size; ++i) avs_release_value(v.d.array[i]);
        delete[] v.d.array;
    }
}
