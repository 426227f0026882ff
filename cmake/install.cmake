# What `cmake --install` puts under the prefix:
# - the game (bin/brickyard) and its data where the game looks for it (share/brickyard, found
#   relative to the executable), a menu entry and its icon;
# - the engine and the game as libraries for other CMake projects: the static libraries, the
#   headers of src/ (include/brickyard) and the package `find_package(Brickyard)` reads, whose
#   targets are Brickyard::NAME and whose Brickyard_ASSETS_DIR names the installed data.
include(CMakePackageConfigHelpers)

install(TARGETS brickyard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brickyard
        PATTERN "*.py" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brickyard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brickyard.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

get_property(brickyard_libraries GLOBAL PROPERTY BRICKYARD_LIBRARIES)
install(TARGETS ${brickyard_libraries} EXPORT BrickyardTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brickyard)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brickyard
        FILES_MATCHING PATTERN "*.h")
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Brickyard)
install(EXPORT BrickyardTargets NAMESPACE Brickyard:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrickyardConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/BrickyardConfig.cmake INSTALL_DESTINATION ${package_dir}
                              PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BrickyardConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BrickyardConfig.cmake ${PROJECT_BINARY_DIR}/BrickyardConfigVersion.cmake
        DESTINATION ${package_dir})
