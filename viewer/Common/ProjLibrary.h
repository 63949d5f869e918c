#pragma once
// The PROJ functions this folder calls, resolved from the library loaded at run time (see
// Common/ProjContext.h for why it is loaded so, and how it is set up). Used inside viewer/Common
// (the contexts and the judge of coordinate systems from files) and viewer/Tools.
#include <QString>

#include <proj.h>

struct ProjLibrary {
    decltype(&::proj_context_create) context_create = nullptr;
    decltype(&::proj_context_destroy) context_destroy = nullptr;
    decltype(&::proj_context_set_enable_network) context_set_enable_network = nullptr;
    decltype(&::proj_context_set_network_callbacks) context_set_network_callbacks = nullptr;
    decltype(&::proj_context_set_fileapi) context_set_fileapi = nullptr;
    decltype(&::proj_context_set_file_finder) context_set_file_finder = nullptr;
    decltype(&::proj_context_set_url_endpoint) context_set_url_endpoint = nullptr;
    decltype(&::proj_grid_cache_set_enable) grid_cache_set_enable = nullptr;
    decltype(&::proj_as_wkt) as_wkt = nullptr;
    decltype(&::proj_crs_get_geodetic_crs) crs_get_geodetic_crs = nullptr;
    decltype(&::proj_log_level) log_level = nullptr;
    decltype(&::proj_info) info = nullptr;
    decltype(&::proj_context_set_search_paths) context_set_search_paths = nullptr;
    decltype(&::proj_destroy) destroy = nullptr;
    decltype(&::proj_create) create = nullptr;
    decltype(&::proj_is_crs) is_crs = nullptr;
    decltype(&::proj_context_errno) context_errno = nullptr;
    decltype(&::proj_context_errno_string) context_errno_string = nullptr;
    decltype(&::proj_get_type) get_type = nullptr;
    decltype(&::proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj = nullptr;
    decltype(&::proj_normalize_for_visualization) normalize_for_visualization = nullptr;
    decltype(&::proj_errno_reset) errno_reset = nullptr;
    decltype(&::proj_trans_generic) trans_generic = nullptr;
    decltype(&::proj_errno) errno_ = nullptr;
    decltype(&::proj_get_source_crs) get_source_crs = nullptr;
    decltype(&::proj_crs_get_sub_crs) crs_get_sub_crs = nullptr;
    decltype(&::proj_get_name) get_name = nullptr;
    decltype(&::proj_crs_get_coordinate_system) crs_get_coordinate_system = nullptr;
    decltype(&::proj_cs_get_axis_count) cs_get_axis_count = nullptr;
    decltype(&::proj_cs_get_axis_info) cs_get_axis_info = nullptr;
    decltype(&::proj_get_id_auth_name) get_id_auth_name = nullptr;
    decltype(&::proj_get_id_code) get_id_code = nullptr;
    decltype(&::proj_identify) identify = nullptr;
    decltype(&::proj_list_get_count) list_get_count = nullptr;
    decltype(&::proj_list_get) list_get = nullptr;
    decltype(&::proj_list_destroy) list_destroy = nullptr;
    decltype(&::proj_int_list_destroy) int_list_destroy = nullptr;
    decltype(&::proj_is_equivalent_to_with_ctx) is_equivalent_to_with_ctx = nullptr;
    decltype(&::proj_create_from_database) create_from_database = nullptr;
    decltype(&::proj_as_proj_string) as_proj_string = nullptr;
    decltype(&::proj_crs_get_datum_forced) crs_get_datum_forced = nullptr;
    QString failure;  // why the library cannot be used; empty when it can

    bool usable() const { return failure.isEmpty(); }
};

// Loaded, and PROJ's default context set up, by the first caller. Thread-safe.
const ProjLibrary& projLibrary();
