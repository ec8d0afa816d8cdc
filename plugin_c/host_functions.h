// The host's C functions this plugin calls, looked up at run time in the
// host library already loaded into the process, so the plugin links against
// no host library (and loads in hosts that lack the newer functions).
#ifndef VELOCITOR_C_HOST_FUNCTIONS_H
#define VELOCITOR_C_HOST_FUNCTIONS_H

#include "avisynth_c_prepared.h"

namespace velocitor_c {

struct HostFunctions {
    // Interface 6 and later: the plugin cannot run without any of them.
    avs_add_function_func add_function = nullptr;
    avs_new_c_filter_func new_c_filter = nullptr;
    avs_set_to_clip_func set_to_clip = nullptr;
    avs_release_clip_func release_clip = nullptr;
    avs_get_frame_func get_frame = nullptr;
    avs_get_audio_func get_audio = nullptr;
    avs_get_parity_func get_parity = nullptr;
    avs_clip_get_error_func clip_get_error = nullptr;
    avs_save_string_func save_string = nullptr;
    avs_set_var_func set_var = nullptr;
    avs_check_version_func check_version = nullptr;
    avs_release_video_frame_func release_video_frame = nullptr;

    // The reason for the environment's last failure: only read for a
    // message, so a host without it still runs the plugin.
    avs_get_error_func get_error = nullptr;

    // Frame properties, interface 8 and 9: null in an older host.
    avs_make_property_writable_func make_property_writable = nullptr;
    avs_get_frame_props_rw_func get_frame_props_rw = nullptr;
    avs_prop_set_int_func prop_set_int = nullptr;
    avs_prop_set_float_func prop_set_float = nullptr;
    avs_prop_set_data_func prop_set_data = nullptr;

    // Formats and frame planes, for blend_frames: every host has them; a
    // call asking for blending is refused where one lacks any.
    avs_is_planar_func is_planar = nullptr;
    avs_is_rgb_func is_rgb = nullptr;
    avs_num_components_func num_components = nullptr;
    avs_component_size_func component_size = nullptr;
    avs_get_pitch_p_func get_pitch_p = nullptr;
    avs_get_row_size_p_func get_row_size_p = nullptr;
    avs_get_height_p_func get_height_p = nullptr;
    avs_get_read_ptr_p_func get_read_ptr_p = nullptr;
    avs_get_write_ptr_p_func get_write_ptr_p = nullptr;
    avs_new_video_frame_a_func new_video_frame_a = nullptr;
    // Interface 8: a new frame with another frame's properties.
    avs_new_video_frame_p_func new_video_frame_p = nullptr;
    // The first function blending needs that the host lacks.
    const char* missingForBlending = nullptr;

    // The first required function the host lacks; null when it has them all.
    const char* missing = nullptr;

    bool HasFrameProperties() const {
        return make_property_writable && get_frame_props_rw && prop_set_int && prop_set_float && prop_set_data;
    }
};

// Looked up once, on first use, in the loaded host library.
const HostFunctions& Host();

}  // namespace velocitor_c

#endif  // VELOCITOR_C_HOST_FUNCTIONS_H
