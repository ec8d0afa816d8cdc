/*
 * Builds one table of host function pointers by exported name and hands that same table to every
 * caller. A missing function leaves its pointer null; for the required and the blending groups the
 * first absent name is also recorded, so registration or a blending call can be refused with it.
 */
#include "host_functions.h"

#include "host_library.h"

namespace velocitor_c {
namespace {

// A filled slot is not overwritten: with avs_get_audio and avs_set_var both absent, it keeps
// "avs_get_audio". A null `missing` marks a function the plugin can do without.
template <class Function>
void Resolve(const HostLibrary& library, Function& function, const char* name, const char** missing) {
    // The cast takes its type from the field, so a name paired with the wrong field still
    // compiles.
    function = reinterpret_cast<Function>(library.Find(name));
    if (!function && missing && !*missing) *missing = name;
}

HostFunctions ResolveAll() {
    // Lives only for the lookups; the pointers outlast it because the host itself stays loaded.
    const HostLibrary library;
    HostFunctions host;
    const char** required = &host.missing;
    Resolve(library, host.add_function, "avs_add_function", required);
    Resolve(library, host.new_c_filter, "avs_new_c_filter", required);
    Resolve(library, host.set_to_clip, "avs_set_to_clip", required);
    Resolve(library, host.release_clip, "avs_release_clip", required);
    Resolve(library, host.get_frame, "avs_get_frame", required);
    Resolve(library, host.get_audio, "avs_get_audio", required);
    Resolve(library, host.get_parity, "avs_get_parity", required);
    Resolve(library, host.clip_get_error, "avs_clip_get_error", required);
    Resolve(library, host.save_string, "avs_save_string", required);
    Resolve(library, host.set_var, "avs_set_var", required);
    Resolve(library, host.check_version, "avs_check_version", required);
    Resolve(library, host.release_video_frame, "avs_release_video_frame", required);
    Resolve(library, host.get_error, "avs_get_error", nullptr);

    // HasFrameProperties needs all five, so one absent turns frame properties off, not the plugin.
    Resolve(library, host.make_property_writable, "avs_make_property_writable", nullptr);
    Resolve(library, host.get_frame_props_rw, "avs_get_frame_props_rw", nullptr);
    Resolve(library, host.prop_set_int, "avs_prop_set_int", nullptr);
    Resolve(library, host.prop_set_float, "avs_prop_set_float", nullptr);
    Resolve(library, host.prop_set_data, "avs_prop_set_data", nullptr);

    const char** blending = &host.missingForBlending;
    Resolve(library, host.is_planar, "avs_is_planar", blending);
    Resolve(library, host.is_rgb, "avs_is_rgb", blending);
    Resolve(library, host.num_components, "avs_num_components", blending);
    Resolve(library, host.component_size, "avs_component_size", blending);
    Resolve(library, host.get_pitch_p, "avs_get_pitch_p", blending);
    Resolve(library, host.get_row_size_p, "avs_get_row_size_p", blending);
    Resolve(library, host.get_height_p, "avs_get_height_p", blending);
    Resolve(library, host.get_read_ptr_p, "avs_get_read_ptr_p", blending);
    Resolve(library, host.get_write_ptr_p, "avs_get_write_ptr_p", blending);
    Resolve(library, host.new_video_frame_a, "avs_new_video_frame_a", blending);
    // Not recorded when absent: Blend falls back to new_video_frame_a.
    Resolve(library, host.new_video_frame_p, "avs_new_video_frame_p", nullptr);
    return host;
}

}  // namespace

const HostFunctions& Host() {
    // Initialised once, even with several threads calling; a failed lookup is kept too, not
    // retried.
    static const HostFunctions host = ResolveAll();
    return host;
}

}  // namespace velocitor_c
