/* Stand-in for the C plugin interface of the AviSynth+ frame server.
 *
 * It declares what a C-interface plugin uses, under the interface's own names
 * and signatures, so that a plugin compiles unchanged against this file or
 * against the real SDK header. Unlike the C++ interface, this one is binary by
 * nature: plugins and hosts exchange these structs directly, so their layouts
 * here are those of the real interface on 64-bit Windows and Linux, byte for
 * byte, and checked below. A plugin built against this file therefore runs in
 * the real host.
 *
 * The frame (AVS_VideoFrame), the property map (AVS_Map), the clip handle
 * (AVS_Clip) and the environment (AVS_ScriptEnvironment) are opaque: a plugin
 * never touches their fields (the real frame has `long` fields, whose size
 * differs between Windows and Linux).
 *
 * Build modes, as with the real header:
 *  - default: every host function is declared, to be linked against the host
 *    library;
 *  - AVSC_NO_DECLSPEC: every AVSC_API(type, name) declaration becomes a
 *    function-pointer type `name_func` instead, for a plugin that looks the
 *    host's functions up at run time; header-inline functions that would call
 *    the host are left out; on Windows the header adds a loader of the host
 *    library (AVS_Library, below), which asks its includer for <windows.h>
 *    and <stdlib.h> first unless EXTERNAL_AVS_C_API_LOADER is defined;
 *  - BUILDING_AVSCORE: the host library itself, which defines and exports
 *    the functions.
 *
 * Valid C (C99 with C11 _Static_assert) and C++. */
#ifndef VELOCITOR_STANDIN_AVISYNTH_C_H
#define VELOCITOR_STANDIN_AVISYNTH_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#  define AVSC_EXTERN_C extern "C"
#else
#  define AVSC_EXTERN_C
#endif

/* The only calling convention on x64; entry points are undecorated there. */
#if defined(_WIN32)
#  define AVSC_CC __cdecl
#else
#  define AVSC_CC
#endif

#if defined(_WIN32)
#  define AVSC_EXPORT AVSC_EXTERN_C __declspec(dllexport)
#  ifdef BUILDING_AVSCORE
#    define AVSC_IMPORT AVSC_EXTERN_C __declspec(dllexport)
#  else
#    define AVSC_IMPORT AVSC_EXTERN_C __declspec(dllimport)
#  endif
#else
#  define AVSC_EXPORT AVSC_EXTERN_C
#  ifdef BUILDING_AVSCORE
#    define AVSC_IMPORT AVSC_EXTERN_C __attribute__((visibility("default")))
#  else
#    define AVSC_IMPORT AVSC_EXTERN_C
#  endif
#endif

#ifdef AVSC_NO_DECLSPEC
#  define AVSC_API(ret, name) typedef ret(AVSC_CC* name##_func)
#else
#  define AVSC_API(ret, name) AVSC_IMPORT ret AVSC_CC name
#endif

#ifdef __cplusplus
#  define AVSC_INLINE inline
#else
#  define AVSC_INLINE static __inline
#endif

/* ---- Constants ---------------------------------------------------------- */

enum {
    AVS_SAMPLE_INT8 = 1 << 0,
    AVS_SAMPLE_INT16 = 1 << 1,
    AVS_SAMPLE_INT24 = 1 << 2,
    AVS_SAMPLE_INT32 = 1 << 3,
    AVS_SAMPLE_FLOAT = 1 << 4
};

/* The planes of a frame, for the avs_*_p accessors: planar RGB keeps G, B
 * and R where planar YUV keeps Y, U and V; packed formats have one plane,
 * asked for as 0. */
enum {
    AVS_DEFAULT_PLANE = 0,
    AVS_PLANAR_Y = 1 << 0,
    AVS_PLANAR_U = 1 << 1,
    AVS_PLANAR_V = 1 << 2,
    AVS_PLANAR_ALIGNED = 1 << 3,
    AVS_PLANAR_Y_ALIGNED = AVS_PLANAR_Y | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_U_ALIGNED = AVS_PLANAR_U | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_V_ALIGNED = AVS_PLANAR_V | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_A = 1 << 4,
    AVS_PLANAR_R = 1 << 5,
    AVS_PLANAR_G = 1 << 6,
    AVS_PLANAR_B = 1 << 7,
    AVS_PLANAR_A_ALIGNED = AVS_PLANAR_A | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_R_ALIGNED = AVS_PLANAR_R | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_G_ALIGNED = AVS_PLANAR_G | AVS_PLANAR_ALIGNED,
    AVS_PLANAR_B_ALIGNED = AVS_PLANAR_B | AVS_PLANAR_ALIGNED
};

/* Cache-hint queries and answers: the same numbers as the C++ interface's. */
enum {
    AVS_CACHE_AUDIO = 50,
    AVS_CACHE_GETCHILD_AUDIO_MODE = 202,
    AVS_CACHE_GETCHILD_AUDIO_SIZE = 203,
    AVS_CACHE_GETCHILD_COST = 220,
    AVS_CACHE_COST_ZERO = 221,
    AVS_CACHE_COST_UNIT = 222,
    AVS_CACHE_COST_LOW = 223,
    AVS_CACHE_COST_MED = 224,
    AVS_CACHE_COST_HI = 225,
    AVS_CACHE_GETCHILD_THREAD_MODE = 240,
    AVS_CACHE_THREAD_UNSAFE = 241,
    AVS_CACHE_THREAD_CLASS = 242,
    AVS_CACHE_THREAD_SAFE = 243,
    AVS_CACHE_THREAD_OWN = 244,
    AVS_CACHE_GETCHILD_ACCESS_COST = 260,
    AVS_CACHE_ACCESS_RAND = 261,
    AVS_CACHE_ACCESS_SEQ0 = 262,
    AVS_CACHE_ACCESS_SEQ1 = 263,
    AVS_CACHE_IS_CACHE_REQ = 500,
    AVS_CACHE_IS_CACHE_ANS = 501,
    AVS_CACHE_IS_MTGUARD_REQ = 502,
    AVS_CACHE_IS_MTGUARD_ANS = 503,
    AVS_CACHE_GET_MTMODE = 509
};

enum {
    AVS_MT_INVALID = 0,
    AVS_MT_NICE_FILTER = 1,
    AVS_MT_MULTI_INSTANCE = 2,
    AVS_MT_SERIALIZED = 3
};

enum {
    AVS_PROPTYPE_UNSET = 'u',
    AVS_PROPTYPE_INT = 'i',
    AVS_PROPTYPE_FLOAT = 'f',
    AVS_PROPTYPE_DATA = 's',
    AVS_PROPTYPE_CLIP = 'c',
    AVS_PROPTYPE_FRAME = 'v'
};

enum {
    AVS_GETPROPERROR_SUCCESS = 0,
    AVS_GETPROPERROR_UNSET = 1,
    AVS_GETPROPERROR_TYPE = 2,
    AVS_GETPROPERROR_ERROR = 3,
    AVS_GETPROPERROR_INDEX = 4
};

enum {
    AVS_PROPAPPENDMODE_REPLACE = 0,
    AVS_PROPAPPENDMODE_APPEND = 1,
    AVS_PROPAPPENDMODE_TOUCH = 2
};

/* ---- Types --------------------------------------------------------------- */

typedef unsigned char BYTE;

typedef struct AVS_Clip AVS_Clip;
typedef struct AVS_ScriptEnvironment AVS_ScriptEnvironment;
typedef struct AVS_VideoFrame AVS_VideoFrame;
typedef struct AVS_Map AVS_Map;

typedef struct AVS_VideoInfo {
    int width;
    int height;
    unsigned fps_numerator;
    unsigned fps_denominator;
    int num_frames;
    int pixel_type;
    int audio_samples_per_second;
    int sample_type;
    int64_t num_audio_samples;
    int nchannels;
    int image_type;
} AVS_VideoInfo;

/* A script value. Type letters: 'v' void, 'c' clip, 'b' bool, 'i' int,
 * 'f' float, 's' string, 'a' array, 'e' error, and from interface 11 'l'
 * (64-bit int) and 'd' (double). Strings are held by pointer: the text must
 * live in storage the host keeps (avs_save_string). */
typedef struct AVS_Value AVS_Value;
struct AVS_Value {
    short type;
    short array_size;
    union {
        void* clip;
        char boolean;
        int integer;
        float floating_pt;
        const char* string;
        const AVS_Value* array;
        int64_t longlong;
        double double_pt;
    } d;
};

/* A filter as the host sees it. avs_new_c_filter hands it out with `vi`
 * copied from the child; the plugin fills in the rest. */
typedef struct AVS_FilterInfo AVS_FilterInfo;
struct AVS_FilterInfo {
    AVS_Clip* child;
    AVS_VideoInfo vi;
    AVS_ScriptEnvironment* env;
    /* The returned frame hands its reference to the host. */
    AVS_VideoFrame*(AVSC_CC* get_frame)(AVS_FilterInfo*, int n);
    int(AVSC_CC* get_parity)(AVS_FilterInfo*, int n);
    /* 0 on success. */
    int(AVSC_CC* get_audio)(AVS_FilterInfo*, void* buf, int64_t start, int64_t count);
    int(AVSC_CC* set_cache_hints)(AVS_FilterInfo*, int cachehints, int frame_range);
    void(AVSC_CC* free_filter)(AVS_FilterInfo*);
    /* Set by a callback that failed, to a text that outlives the call. */
    const char* error;
    void* user_data;
};

/* The create function of a script function: `args` is an array in the order
 * of the parameter string, absent optional arguments void. */
typedef AVS_Value(AVSC_CC* AVS_ApplyFunc)(AVS_ScriptEnvironment*, AVS_Value args, void* user_data);

/* The 64-bit interface, identical on Windows and Linux. */
#if UINTPTR_MAX == UINT64_MAX
#  ifdef __cplusplus
#    define AVSC_LAYOUT_CHECK(condition) static_assert(condition, #condition)
#  else
#    define AVSC_LAYOUT_CHECK(condition) _Static_assert(condition, #condition)
#  endif
AVSC_LAYOUT_CHECK(sizeof(AVS_VideoInfo) == 48);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, width) == 0);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, height) == 4);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, fps_numerator) == 8);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, fps_denominator) == 12);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, num_frames) == 16);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, pixel_type) == 20);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, audio_samples_per_second) == 24);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, sample_type) == 28);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, num_audio_samples) == 32);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, nchannels) == 40);
AVSC_LAYOUT_CHECK(offsetof(AVS_VideoInfo, image_type) == 44);
AVSC_LAYOUT_CHECK(sizeof(AVS_Value) == 16);
AVSC_LAYOUT_CHECK(offsetof(AVS_Value, type) == 0);
AVSC_LAYOUT_CHECK(offsetof(AVS_Value, array_size) == 2);
AVSC_LAYOUT_CHECK(offsetof(AVS_Value, d) == 8);
AVSC_LAYOUT_CHECK(sizeof(((AVS_Value*)0)->d) == 8);
AVSC_LAYOUT_CHECK(sizeof(AVS_FilterInfo) == 120);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, child) == 0);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, vi) == 8);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, env) == 56);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, get_frame) == 64);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, get_parity) == 72);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, get_audio) == 80);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, set_cache_hints) == 88);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, free_filter) == 96);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, error) == 104);
AVSC_LAYOUT_CHECK(offsetof(AVS_FilterInfo, user_data) == 112);
#  undef AVSC_LAYOUT_CHECK
#endif

/* ---- Header-inline functions (not exported by the host) ------------------ */

AVSC_INLINE int avs_defined(AVS_Value v) { return v.type != 'v'; }
AVSC_INLINE int avs_is_clip(AVS_Value v) { return v.type == 'c'; }
AVSC_INLINE int avs_is_bool(AVS_Value v) { return v.type == 'b'; }
AVSC_INLINE int avs_is_int(AVS_Value v) { return v.type == 'i' || v.type == 'l'; }
AVSC_INLINE int avs_is_float(AVS_Value v) {
    return v.type == 'f' || v.type == 'd' || v.type == 'i' || v.type == 'l';
}
AVSC_INLINE int avs_is_string(AVS_Value v) { return v.type == 's'; }
AVSC_INLINE int avs_is_array(AVS_Value v) { return v.type == 'a'; }
AVSC_INLINE int avs_is_error(AVS_Value v) { return v.type == 'e'; }

AVSC_INLINE int avs_as_bool(AVS_Value v) { return v.d.boolean; }
/* A 64-bit value is truncated to its low 32 bits. */
AVSC_INLINE int avs_as_int(AVS_Value v) { return v.type == 'l' ? (int)v.d.longlong : v.d.integer; }
AVSC_INLINE const char* avs_as_string(AVS_Value v) {
    return avs_is_error(v) || avs_is_string(v) ? v.d.string : 0;
}
AVSC_INLINE double avs_as_float(AVS_Value v) {
    switch (v.type) {
        case 'i': return v.d.integer;
        case 'l': return (double)v.d.longlong;
        case 'd': return v.d.double_pt;
        default: return v.d.floating_pt;
    }
}
AVSC_INLINE const char* avs_as_error(AVS_Value v) { return avs_is_error(v) ? v.d.string : 0; }
AVSC_INLINE const AVS_Value* avs_as_array(AVS_Value v) { return v.d.array; }

/* A value that is not an array reads as an array of one: itself. */
AVSC_INLINE int avs_array_size(AVS_Value v) { return avs_is_array(v) ? v.array_size : 1; }
AVSC_INLINE AVS_Value avs_array_elt(AVS_Value v, int index) { return avs_is_array(v) ? v.d.array[index] : v; }

static const AVS_Value avs_void = {'v', 0, {0}};

AVSC_INLINE AVS_Value avs_new_value_bool(int v0) {
    AVS_Value v = avs_void;
    v.type = 'b';
    v.d.boolean = v0 == 0 ? 0 : 1;
    return v;
}
AVSC_INLINE AVS_Value avs_new_value_int(int v0) {
    AVS_Value v = avs_void;
    v.type = 'i';
    v.d.integer = v0;
    return v;
}
AVSC_INLINE AVS_Value avs_new_value_float(float v0) {
    AVS_Value v = avs_void;
    v.type = 'f';
    v.d.floating_pt = v0;
    return v;
}
AVSC_INLINE AVS_Value avs_new_value_string(const char* v0) {
    AVS_Value v = avs_void;
    v.type = 's';
    v.d.string = v0;
    return v;
}
/* The host throws the text without copying it: save it first. */
AVSC_INLINE AVS_Value avs_new_value_error(const char* v0) {
    AVS_Value v = avs_void;
    v.type = 'e';
    v.d.string = v0;
    return v;
}
AVSC_INLINE AVS_Value avs_new_value_array(AVS_Value* v0, int size) {
    AVS_Value v = avs_void;
    v.type = 'a';
    v.d.array = v0;
    v.array_size = (short)size;
    return v;
}

AVSC_INLINE int avs_has_video(const AVS_VideoInfo* p) { return p->width != 0; }
AVSC_INLINE int avs_has_audio(const AVS_VideoInfo* p) { return p->audio_samples_per_second != 0; }
AVSC_INLINE int avs_bytes_per_channel_sample(const AVS_VideoInfo* p) {
    switch (p->sample_type) {
        case AVS_SAMPLE_INT8: return 1;
        case AVS_SAMPLE_INT16: return 2;
        case AVS_SAMPLE_INT24: return 3;
        case AVS_SAMPLE_INT32: return 4;
        case AVS_SAMPLE_FLOAT: return 4;
        default: return 0;
    }
}
AVSC_INLINE int avs_bytes_per_audio_sample(const AVS_VideoInfo* p) {
    return p->nchannels * avs_bytes_per_channel_sample(p);
}
/* Like the real header's, with no guard against a zero frame rate. */
AVSC_INLINE int64_t avs_audio_samples_from_frames(const AVS_VideoInfo* p, int64_t frames) {
    return frames * p->audio_samples_per_second * p->fps_denominator / p->fps_numerator;
}

/* ---- Host functions ------------------------------------------------------ */

/* 0 when the host's interface is at least `version`, -1 otherwise. */
AVSC_API(int, avs_check_version)(AVS_ScriptEnvironment*, int version);
/* The error of the environment's last failed call, or null. */
AVSC_API(const char*, avs_get_error)(AVS_ScriptEnvironment*);

/* 0, or -1 when the host refused the function. */
AVSC_API(int, avs_add_function)(AVS_ScriptEnvironment*, const char* name, const char* params, AVS_ApplyFunc apply,
                                void* user_data);
AVSC_API(int, avs_function_exists)(AVS_ScriptEnvironment*, const char* name);
/* An 'e' value when the call failed. `arg_names` may be null. */
AVSC_API(AVS_Value, avs_invoke)(AVS_ScriptEnvironment*, const char* name, AVS_Value args, const char** arg_names);

/* A copy the environment keeps alive; `length` -1 for the whole string. */
AVSC_API(char*, avs_save_string)(AVS_ScriptEnvironment*, const char* s, int length);
/* The host keeps the name, not the value: a string value must be saved. */
AVSC_API(int, avs_set_var)(AVS_ScriptEnvironment*, const char* name, AVS_Value val);
AVSC_API(int, avs_set_global_var)(AVS_ScriptEnvironment*, const char* name, AVS_Value val);
AVSC_API(AVS_Value, avs_get_var)(AVS_ScriptEnvironment*, const char* name);

AVSC_API(void, avs_copy_value)(AVS_Value* dest, AVS_Value src);
AVSC_API(void, avs_release_value)(AVS_Value);

/* Clip handles: each one holds a reference to its clip. */
AVSC_API(AVS_Clip*, avs_take_clip)(AVS_Value, AVS_ScriptEnvironment*);
AVSC_API(void, avs_set_to_clip)(AVS_Value*, AVS_Clip*);
AVSC_API(AVS_Clip*, avs_copy_clip)(AVS_Clip*);
AVSC_API(void, avs_release_clip)(AVS_Clip*);
AVSC_API(const char*, avs_clip_get_error)(AVS_Clip*);
AVSC_API(int, avs_get_version)(AVS_Clip*);
AVSC_API(const AVS_VideoInfo*, avs_get_video_info)(AVS_Clip*);
/* Null on failure, with the error in avs_clip_get_error. */
AVSC_API(AVS_VideoFrame*, avs_get_frame)(AVS_Clip*, int n);
AVSC_API(int, avs_get_parity)(AVS_Clip*, int n);
/* 0, or -1 on failure, with the error in avs_clip_get_error. */
AVSC_API(int, avs_get_audio)(AVS_Clip*, void* buf, int64_t start, int64_t count);
AVSC_API(int, avs_set_cache_hints)(AVS_Clip*, int cachehints, int frame_range);

/* The filter comes back with `(*fi)->vi` copied from `child`, and holds a
 * reference to the child in `(*fi)->child` when `store_child` is not 0. */
AVSC_API(AVS_Clip*, avs_new_c_filter)(AVS_ScriptEnvironment*, AVS_FilterInfo** fi, AVS_Value child, int store_child);

AVSC_API(AVS_VideoFrame*, avs_copy_video_frame)(AVS_VideoFrame*);
AVSC_API(void, avs_release_video_frame)(AVS_VideoFrame*);

/* The clip's format (pixel_type), as the host reads it. */
AVSC_API(int, avs_is_planar)(const AVS_VideoInfo* p);
AVSC_API(int, avs_is_rgb)(const AVS_VideoInfo* p);
/* 1 for Y, 4 with alpha (and RGB32/RGB64), 3 otherwise. */
AVSC_API(int, avs_num_components)(const AVS_VideoInfo* p);
/* Bytes of one sample: 1, 2 (10 to 16 bits) or 4 (float). */
AVSC_API(int, avs_component_size)(const AVS_VideoInfo* p);

/* A frame's planes (AVS_PLANAR_Y ..., 0 for the first); size 0 and a null
 * pointer for a plane the format lacks. */
AVSC_API(int, avs_get_pitch_p)(const AVS_VideoFrame* p, int plane);
AVSC_API(int, avs_get_row_size_p)(const AVS_VideoFrame* p, int plane);
AVSC_API(int, avs_get_height_p)(const AVS_VideoFrame* p, int plane);
AVSC_API(const BYTE*, avs_get_read_ptr_p)(const AVS_VideoFrame* p, int plane);
/* Null unless the frame is writable (one reference, pixels not shared). */
AVSC_API(BYTE*, avs_get_write_ptr_p)(const AVS_VideoFrame* p, int plane);
AVSC_API(int, avs_is_writable)(const AVS_VideoFrame* p);

/* A new writable frame of the clip's format and size, the caller's
 * reference; null on failure, with the error in avs_get_error. */
AVSC_API(AVS_VideoFrame*, avs_new_video_frame_a)(AVS_ScriptEnvironment*, const AVS_VideoInfo* vi, int align);
/* Interface 8: the same, carrying a copy of prop_src's properties. */
AVSC_API(AVS_VideoFrame*, avs_new_video_frame_p)(AVS_ScriptEnvironment*, const AVS_VideoInfo* vi,
                                                 const AVS_VideoFrame* prop_src);

/* Frame properties: interface 8 and later, reliable from 9. */
AVSC_API(const AVS_Map*, avs_get_frame_props_ro)(AVS_ScriptEnvironment*, const AVS_VideoFrame* frame);
AVSC_API(AVS_Map*, avs_get_frame_props_rw)(AVS_ScriptEnvironment*, AVS_VideoFrame* frame);
AVSC_API(int, avs_prop_num_keys)(AVS_ScriptEnvironment*, const AVS_Map* map);
AVSC_API(char, avs_prop_get_type)(AVS_ScriptEnvironment*, const AVS_Map* map, const char* key);
AVSC_API(int64_t, avs_prop_get_int)(AVS_ScriptEnvironment*, const AVS_Map* map, const char* key, int index,
                                    int* error);
AVSC_API(double, avs_prop_get_float)(AVS_ScriptEnvironment*, const AVS_Map* map, const char* key, int index,
                                     int* error);
AVSC_API(const char*, avs_prop_get_data)(AVS_ScriptEnvironment*, const AVS_Map* map, const char* key, int index,
                                         int* error);
AVSC_API(int, avs_prop_set_int)(AVS_ScriptEnvironment*, AVS_Map* map, const char* key, int64_t i, int append);
AVSC_API(int, avs_prop_set_float)(AVS_ScriptEnvironment*, AVS_Map* map, const char* key, double d, int append);
AVSC_API(int, avs_prop_set_data)(AVS_ScriptEnvironment*, AVS_Map* map, const char* key, const char* d, int length,
                                 int append);
/* Interface 9: gives the frame handle its own property set, sharing the
 * pixels; 1 when *frame was replaced. */
AVSC_API(int, avs_make_property_writable)(AVS_ScriptEnvironment*, AVS_VideoFrame** frame);

/* A host of its own, for a program that drives the interface directly. */
AVSC_API(AVS_ScriptEnvironment*, avs_create_script_environment)(int version);
AVSC_API(void, avs_delete_script_environment)(AVS_ScriptEnvironment*);

/* ---- The loader (Windows, AVSC_NO_DECLSPEC) ------------------------------
 *
 * For a program that loads the host library itself: every function above as
 * a pointer, looked up in AviSynth.dll. The header declares none of the
 * Windows and C library names it uses: an includer declares HMODULE,
 * LoadLibraryA, GetProcAddress, FreeLibrary (<windows.h>), malloc and free
 * (<stdlib.h>) first, or defines EXTERNAL_AVS_C_API_LOADER to leave the
 * loader out. */
#if defined(AVSC_NO_DECLSPEC) && defined(_WIN32) && !defined(EXTERNAL_AVS_C_API_LOADER)

/* Every function declared above, in declaration order. */
#  define AVSC_LIBRARY_FUNCTIONS(X) \
    X(avs_check_version) \
    X(avs_get_error) \
    X(avs_add_function) \
    X(avs_function_exists) \
    X(avs_invoke) \
    X(avs_save_string) \
    X(avs_set_var) \
    X(avs_set_global_var) \
    X(avs_get_var) \
    X(avs_copy_value) \
    X(avs_release_value) \
    X(avs_take_clip) \
    X(avs_set_to_clip) \
    X(avs_copy_clip) \
    X(avs_release_clip) \
    X(avs_clip_get_error) \
    X(avs_get_version) \
    X(avs_get_video_info) \
    X(avs_get_frame) \
    X(avs_get_parity) \
    X(avs_get_audio) \
    X(avs_set_cache_hints) \
    X(avs_new_c_filter) \
    X(avs_copy_video_frame) \
    X(avs_release_video_frame) \
    X(avs_is_planar) \
    X(avs_is_rgb) \
    X(avs_num_components) \
    X(avs_component_size) \
    X(avs_get_pitch_p) \
    X(avs_get_row_size_p) \
    X(avs_get_height_p) \
    X(avs_get_read_ptr_p) \
    X(avs_get_write_ptr_p) \
    X(avs_is_writable) \
    X(avs_new_video_frame_a) \
    X(avs_new_video_frame_p) \
    X(avs_get_frame_props_ro) \
    X(avs_get_frame_props_rw) \
    X(avs_prop_num_keys) \
    X(avs_prop_get_type) \
    X(avs_prop_get_int) \
    X(avs_prop_get_float) \
    X(avs_prop_get_data) \
    X(avs_prop_set_int) \
    X(avs_prop_set_float) \
    X(avs_prop_set_data) \
    X(avs_make_property_writable) \
    X(avs_create_script_environment) \
    X(avs_delete_script_environment)

typedef struct AVS_Library AVS_Library;
struct AVS_Library {
    HMODULE handle;
#  define AVSC_LIBRARY_MEMBER(name) name##_func name;
    AVSC_LIBRARY_FUNCTIONS(AVSC_LIBRARY_MEMBER)
#  undef AVSC_LIBRARY_MEMBER
};

/* Null when the library cannot be loaded or lacks any of the functions. */
AVSC_INLINE AVS_Library* avs_load_library(void) {
    AVS_Library* library = (AVS_Library*)malloc(sizeof(AVS_Library));
    if (library == NULL) return NULL;
    library->handle = LoadLibraryA("AviSynth");
    if (library->handle == NULL) {
        free(library);
        return NULL;
    }
    /* Through void (*)(void), the one function type any other converts to
     * without a warning. */
#  define AVSC_LIBRARY_LOOKUP(name) \
    library->name = (name##_func)(void (*)(void))GetProcAddress(library->handle, #name); \
    if (library->name == NULL) { \
        FreeLibrary(library->handle); \
        free(library); \
        return NULL; \
    }
    AVSC_LIBRARY_FUNCTIONS(AVSC_LIBRARY_LOOKUP)
#  undef AVSC_LIBRARY_LOOKUP
    return library;
}

AVSC_INLINE void avs_free_library(AVS_Library* library) {
    if (library == NULL) return;
    FreeLibrary(library->handle);
    free(library);
}

#  undef AVSC_LIBRARY_FUNCTIONS
#endif

#ifndef AVSC_NO_DECLSPEC
/* These call the host. */
AVSC_INLINE AVS_Clip* avs_as_clip(AVS_Value v, AVS_ScriptEnvironment* env) { return avs_take_clip(v, env); }
AVSC_INLINE AVS_Value avs_new_value_clip(AVS_Clip* v0) {
    AVS_Value v = avs_void;
    avs_set_to_clip(&v, v0);
    return v;
}
#endif

#endif /* VELOCITOR_STANDIN_AVISYNTH_C_H */
