# Compiler options of Brickyard's own targets, set per target so that a project that adds
# Brickyard (add_subdirectory) keeps its own flags and Brickyard's never reach its targets.
function(brickyard_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A condition whose two branches are the same, or an else-if repeating an earlier test.
    target_compile_options(${target} PRIVATE -Wduplicated-branches -Wduplicated-cond)
    # GCC 12 takes std::string concatenation at -O3 for an overlapping memcpy (GCC bug 105651).
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
  if(BRICKYARD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A library of src/ (brickyard_layer() calls this): the options above, and the name
# Brickyard::NAME (by_engine is Brickyard::engine) for the build tree, the installed package and
# projects that add this one.
function(brickyard_library target)
  brickyard_options(${target})
  string(REGEX REPLACE "^by_" "" name "${target}")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(Brickyard::${name} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY BRICKYARD_LIBRARIES ${target})
endfunction()
