# The layers of src/: what each folder may include. Read by the build (each library's include
# path holds only the folders it may include) and by the layering test (tests/layering).
#
# An entry "FOLDER:A,B" lets code under src/FOLDER write #include "A/..." and "B/...". A
# folder's entry covers its subfolders unless one has an entry of its own (the longest wins),
# so new subfolders (world/physics, voxel/lighting, ...) follow their parent. "*" is anything.
set(BRICKYARD_GAME_FOLDERS app config ads engagement voxel)
set(BRICKYARD_LAYERS
  "platform:platform"
  # The bounded JSON reader of every loader (nlohmann-json and the standard library).
  "json:json"
  "engine:platform,engine,json"
  "world:platform,world,json"
  "sandbox:platform,sandbox,json"
  "render:platform,render,engine,world"
  # The assembly of one game (types, services, script commands), the simulator that plays
  # games, and the command line on top: each floor sees the ones below it, never one above.
  "game:platform,engine,world,sandbox,json,app,config,ads,engagement,voxel,game"
  "simulator:platform,engine,sandbox,json,app,config,ads,game,simulator"
  "main:*")
foreach(game_folder ${BRICKYARD_GAME_FOLDERS})
  list(APPEND BRICKYARD_LAYERS "${game_folder}:platform,app,config,ads,engagement,voxel")
endforeach()
# Folders whose <...> includes must be the C++ standard library's: the contracts and the
# game's own code never see SQLite, SDL, GL, httplib, JSON or any other library.
set(BRICKYARD_STANDARD_LIBRARY_ONLY platform ${BRICKYARD_GAME_FOLDERS})

# The entry that rules `folder` (a path under src/, e.g. "world/physics"): sets `out_folder` to
# the entry's folder and `out_allowed` to its list, or both empty when no entry covers it.
function(brickyard_layer_of folder out_folder out_allowed)
  set(probe "${folder}")
  while(NOT probe STREQUAL "" AND NOT probe STREQUAL ".")
    foreach(entry ${BRICKYARD_LAYERS})
      string(FIND "${entry}" ":" colon)
      string(SUBSTRING "${entry}" 0 ${colon} entry_folder)
      if(entry_folder STREQUAL probe)
        math(EXPR after "${colon} + 1")
        string(SUBSTRING "${entry}" ${after} -1 allowed)
        string(REPLACE "," ";" allowed "${allowed}")
        set(${out_folder} "${probe}" PARENT_SCOPE)
        set(${out_allowed} "${allowed}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
    get_filename_component(probe "${probe}" DIRECTORY)
  endwhile()
  set(${out_folder} "" PARENT_SCOPE)
  set(${out_allowed} "" PARENT_SCOPE)
endfunction()

# An include directory holding only what `folder` may include. It is a tree of real folders
# with a link per header, not a link per folder: through a folder link, "platform/../engine/x.h"
# would resolve in the real src/ and reach any folder; in this tree ".." stays inside it.
# Headers are globbed with CONFIGURE_DEPENDS, so a new or removed header re-runs CMake.
function(brickyard_layer_include_dir folder out_dir)
  brickyard_layer_of("${folder}" rule allowed)
  if(rule STREQUAL "")
    message(FATAL_ERROR "src/${folder} has no entry in BRICKYARD_LAYERS (cmake/layers.cmake)")
  endif()
  set(src "${PROJECT_SOURCE_DIR}/src")
  if(allowed STREQUAL "*")
    set(${out_dir} "${src}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" "_" name "${rule}")
  set(dir "${PROJECT_BINARY_DIR}/layers/${name}")
  get_property(built GLOBAL PROPERTY "brickyard_layer_built_${name}")
  if(NOT built)
    set_property(GLOBAL PROPERTY "brickyard_layer_built_${name}" TRUE)
    file(REMOVE_RECURSE "${dir}")
    foreach(allowed_folder ${allowed})
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${src}/${allowed_folder}"
           "${src}/${allowed_folder}/*.h")
      foreach(header ${headers})
        get_filename_component(header_dir "${dir}/${allowed_folder}/${header}" DIRECTORY)
        file(MAKE_DIRECTORY "${header_dir}")
        file(CREATE_LINK "${src}/${allowed_folder}/${header}" "${dir}/${allowed_folder}/${header}" SYMBOLIC)
      endforeach()
    endforeach()
  endif()
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()

# Compiles `target` with the include path of `folder`'s layer. The library publishes no include
# directory: a library built on it must not see what this one may see.
# Every library of src/ comes through here, so each also gets its options and its Brickyard::
# name (brickyard_library, cmake/options.cmake).
function(brickyard_layer target folder)
  brickyard_layer_include_dir("${folder}" dir)
  target_include_directories(${target} PRIVATE "${dir}")
  brickyard_library(${target})
endfunction()
