# The scene library: the node core, the geometry, the node families, shading, the Direct3D
# engine, the 3D view and the tools are one archive. They call each other in both directions
# (a node draws into a view, the view walks nodes, the engine builds resources from meshes and
# materials), so they are one library whose folders include each other only in the order that
# tools/check-includes holds. New files in these folders need no change here.
set(scene_folders nodes geometry shading d3d/d3d11 view tools)
set(scene_sources "")
foreach(folder ${scene_folders})
  file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${folder}/*.cpp)
  list(APPEND scene_sources ${folder_sources})
endforeach()

find_package(PkgConfig REQUIRED)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)

add_library(vantor_scene STATIC ${scene_sources})
target_link_libraries(vantor_scene PUBLIC vantor_options vantor_core vantor_image vantor_data vantor_gui
  vantor_renderer vantor_platform_d3d11 vantor_platform_vfw vantor_platform_win32_ui vantor_platform_hmd
  vantor_platform_spacemouse PRIVATE PkgConfig::GLU)
# Under "-debug" effects are compiled from the source tree, so that shader edits need no package rebuild.
target_compile_definitions(vantor_scene PRIVATE
  VANTOR_SHADER_SOURCE_FOLDER="${CMAKE_CURRENT_LIST_DIR}/d3d/d3d11/shaders/")
