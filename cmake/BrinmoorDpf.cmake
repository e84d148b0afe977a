# SPDX-License-Identifier: ISC
# DPF comes from Debian's dpf-source package. It is never edited in place: at configure time the
# installed tree is copied into the build folder, our small patch set (cmake/dpf-patches, applied
# in name order) is applied to the copy, and the plug-in is built from that copy.

set(DPF_ROOT "/usr/share/dpf" CACHE PATH "Installed DPF tree (Debian package dpf-source)")
if(NOT EXISTS "${DPF_ROOT}/distrho/DistrhoPlugin.hpp" OR NOT EXISTS "${DPF_ROOT}/cmake/DPF-plugin.cmake")
  message(FATAL_ERROR "DPF not found at ${DPF_ROOT}: install Debian's dpf-source or set DPF_ROOT")
endif()

find_program(BRINMOOR_PATCH_PROGRAM patch REQUIRED)
file(GLOB BRINMOOR_DPF_PATCHES "${CMAKE_CURRENT_LIST_DIR}/dpf-patches/*.patch")
list(SORT BRINMOOR_DPF_PATCHES)

set(BRINMOOR_DPF_COPY "${CMAKE_BINARY_DIR}/dpf")
set(_dpf_stamp_text "${DPF_ROOT}")
foreach(_p IN LISTS BRINMOOR_DPF_PATCHES)
  file(SHA256 "${_p}" _h)
  string(APPEND _dpf_stamp_text ";${_h}")
endforeach()
file(GLOB_RECURSE _dpf_files LIST_DIRECTORIES false "${DPF_ROOT}/distrho/src/*.cpp" "${DPF_ROOT}/distrho/src/*.hpp")
foreach(_f IN LISTS _dpf_files)
  file(TIMESTAMP "${_f}" _t "%s" UTC)
  string(APPEND _dpf_stamp_text ";${_t}")
endforeach()
string(SHA256 _dpf_stamp "${_dpf_stamp_text}")

set(_stamp_file "${CMAKE_BINARY_DIR}/dpf.stamp")
set(_old_stamp "")
if(EXISTS "${_stamp_file}")
  file(READ "${_stamp_file}" _old_stamp)
endif()

if(NOT _old_stamp STREQUAL _dpf_stamp OR NOT EXISTS "${BRINMOOR_DPF_COPY}/CMakeLists.txt")
  file(REMOVE_RECURSE "${BRINMOOR_DPF_COPY}")
  file(COPY "${DPF_ROOT}/" DESTINATION "${BRINMOOR_DPF_COPY}")
  foreach(_p IN LISTS BRINMOOR_DPF_PATCHES)
    get_filename_component(_pname "${_p}" NAME)
    # An already-patched tree (for example a DPF that carries the fix upstream) is reported, not
    # patched twice; a patch that neither applies nor is present stops the configure.
    execute_process(COMMAND "${BRINMOOR_PATCH_PROGRAM}" -p1 --dry-run --forward --silent -i "${_p}"
      WORKING_DIRECTORY "${BRINMOOR_DPF_COPY}" RESULT_VARIABLE _dry OUTPUT_QUIET ERROR_QUIET)
    if(_dry EQUAL 0)
      execute_process(COMMAND "${BRINMOOR_PATCH_PROGRAM}" -p1 --forward --silent -i "${_p}"
        WORKING_DIRECTORY "${BRINMOOR_DPF_COPY}" RESULT_VARIABLE _res)
      if(NOT _res EQUAL 0)
        message(FATAL_ERROR "DPF patch ${_pname} failed to apply to ${BRINMOOR_DPF_COPY}")
      endif()
      message(STATUS "DPF patch applied: ${_pname}")
    else()
      execute_process(COMMAND "${BRINMOOR_PATCH_PROGRAM}" -p1 --dry-run --reverse --silent -i "${_p}"
        WORKING_DIRECTORY "${BRINMOOR_DPF_COPY}" RESULT_VARIABLE _rev OUTPUT_QUIET ERROR_QUIET)
      if(_rev EQUAL 0)
        message(WARNING "DPF at ${DPF_ROOT} already contains ${_pname}; not applied again")
      else()
        message(FATAL_ERROR "DPF patch ${_pname} does not apply to ${DPF_ROOT}: "
          "this DPF is neither the expected 1.6 tree nor one that already has the fix")
      endif()
    endif()
  endforeach()
  file(WRITE "${_stamp_file}" "${_dpf_stamp}")
endif()

add_subdirectory("${BRINMOOR_DPF_COPY}" "${CMAKE_BINARY_DIR}/dpf-build" EXCLUDE_FROM_ALL)

# DPF 1.6's CMake helper has no CLAP target; this builds one from the same private helpers the
# other formats use.
function(brinmoor_add_clap NAME DGL_LIBRARY)
  find_package(Threads REQUIRED)
  dpf__add_module("${NAME}-clap")
  dpf__add_plugin_main("${NAME}-clap" "clap")
  dpf__add_ui_main("${NAME}-clap" "clap" "${DGL_LIBRARY}")
  dpf__set_module_export_list("${NAME}-clap" "clap")
  target_link_libraries("${NAME}-clap" PRIVATE "${NAME}-dsp" "${NAME}-ui" Threads::Threads)
  set_target_properties("${NAME}-clap" PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin/$<0:>"
    ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/obj/clap/$<0:>"
    OUTPUT_NAME "${NAME}"
    PREFIX ""
    SUFFIX ".clap")
endfunction()

# The plug-in linked statically into a test program, driven through DPF's own PluginExporter.
function(brinmoor_add_static_plugin NAME DGL_LIBRARY)
  add_library("${NAME}-static" STATIC "${DPF_ROOT_DIR}/distrho/DistrhoPluginMain.cpp")
  dpf__set_target_defaults("${NAME}-static")
  target_compile_definitions("${NAME}-static" PUBLIC DISTRHO_PLUGIN_TARGET_STATIC)
  target_link_libraries("${NAME}-static" PUBLIC "${NAME}-dsp")
  target_include_directories("${NAME}-static" PUBLIC "${DPF_ROOT_DIR}/distrho" "${DPF_ROOT_DIR}/distrho/src")
endfunction()
