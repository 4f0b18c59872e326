# The OSTN15 grid that ships with the program (data/proj): copied into the program's
# system/proj folder beside the executables in the build tree, where the datum search paths
# find it. GRIDWELL_GRID_DIR is also the folder the datum tests read the grid from.
set(GRIDWELL_GRID_DIR "${CMAKE_SOURCE_DIR}/data/proj"
    CACHE PATH "Folder holding uk_os_OSTN15_NTv2_OSGBtoETRS.tif (installed and used by the tests)")

set(_gw_grid_outputs)
foreach(_gw_file uk_os_OSTN15_NTv2_OSGBtoETRS.tif uk_os_README.txt)
    set(_gw_out "${CMAKE_BINARY_DIR}/system/proj/${_gw_file}")
    add_custom_command(OUTPUT "${_gw_out}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${GRIDWELL_GRID_DIR}/${_gw_file}" "${_gw_out}"
        DEPENDS "${GRIDWELL_GRID_DIR}/${_gw_file}"
        COMMENT "Installing ${_gw_file} into system/proj")
    list(APPEND _gw_grid_outputs "${_gw_out}")
endforeach()
add_custom_target(gridwell_projgrid ALL DEPENDS ${_gw_grid_outputs})
foreach(_gw_target gridwell gridwell-cli)
    if(TARGET ${_gw_target})
        add_dependencies(${_gw_target} gridwell_projgrid)
    endif()
endforeach()
