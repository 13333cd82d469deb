# What `cmake --install` puts under the prefix, for hosts that take the
# library as a package (find_package or pkg-config):
#   lib/libBrontalZelSDK.so*                    the library, with soname and version
#   include/BrontalZelSDK/                      the umbrella header and the headers it includes
#   share/BrontalZelSDK/                        the resources (MRAID script, close button)
#   lib/cmake/BrontalZelSDK/                    the CMake package: BrontalZelSDK::BrontalZelSDK
#   lib/pkgconfig/brontalzelsdk.pc              the pkg-config file
# Every path in the package is relative to where it lies, so the tree works
# under whatever prefix `cmake --install --prefix` gives, and when moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(bz_include_subdir ${CMAKE_INSTALL_INCLUDEDIR}/BrontalZelSDK)
set(bz_resources_subdir ${CMAKE_INSTALL_DATADIR}/BrontalZelSDK)
set(bz_package_subdir ${CMAKE_INSTALL_LIBDIR}/cmake/BrontalZelSDK)
set(bz_umbrella ${CMAKE_SOURCE_DIR}/src/BrontalZelSDK.h)

# The installed library finds its resources from its own folder.
file(RELATIVE_PATH bz_resources_from_library
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_PREFIX}/${bz_resources_subdir})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/platform/foundation/Bundle.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "BZ_INSTALLED_RESOURCES_FROM_LIBRARY=\"${bz_resources_from_library}\"")

# The library: the include folder a host sees is the installed one.
target_include_directories(BrontalZelSDK INTERFACE $<INSTALL_INTERFACE:${bz_include_subdir}>)
target_compile_features(BrontalZelSDK INTERFACE cxx_std_20)
install(TARGETS BrontalZelSDK EXPORT BrontalZelSDKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${bz_resources_subdir})

# The public headers: the closure of the umbrella header, listed at build
# time (again whenever one of them changes), copied with their folders so
# their includes resolve from the installed include folder. Nothing else of
# src/ (a private header), and nothing of tests/, is installed.
if(EXISTS ${bz_umbrella})
  set(bz_header_list ${CMAKE_BINARY_DIR}/BrontalZelSDK-headers.txt)
  add_custom_command(OUTPUT ${bz_header_list}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src
      -DUMBRELLA=${bz_umbrella} -DOUTPUT=${bz_header_list} -DDEPFILE=${bz_header_list}.d
      -P ${CMAKE_SOURCE_DIR}/cmake/PublicHeaders.cmake
    DEPENDS ${bz_umbrella} ${CMAKE_SOURCE_DIR}/cmake/PublicHeaders.cmake
    DEPFILE ${bz_header_list}.d
    COMMENT "Listing the public headers")
  add_custom_target(bz_public_headers ALL DEPENDS ${bz_header_list})
  install(CODE "
    file(STRINGS \"${bz_header_list}\" bz_headers)
    foreach(bz_header IN LISTS bz_headers)
      get_filename_component(bz_folder \"\${bz_header}\" DIRECTORY)
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${bz_include_subdir}/\${bz_folder}\" TYPE FILE
        FILES \"${CMAKE_SOURCE_DIR}/src/\${bz_header}\")
    endforeach()")
else()
  message(WARNING "src/BrontalZelSDK.h is missing: the install carries no headers")
endif()

# The CMake package. nlohmann-json is a public dependency: the public
# configuration objects carry JSON values (nlohmann::json), so a host
# compiles against its headers (header-only: nothing more to link). The
# other libraries are inside the shared library and stay private.
install(EXPORT BrontalZelSDKTargets NAMESPACE BrontalZelSDK:: DESTINATION ${bz_package_subdir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/BrontalZelSDKConfig.cmake.in
  ${CMAKE_BINARY_DIR}/BrontalZelSDKConfig.cmake INSTALL_DESTINATION ${bz_package_subdir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/BrontalZelSDKConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/BrontalZelSDKConfig.cmake ${CMAKE_BINARY_DIR}/BrontalZelSDKConfigVersion.cmake
  DESTINATION ${bz_package_subdir})

# The pkg-config file, its prefix found from its own place.
set(bz_pkgconfig_subdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH bz_prefix_from_pkgconfig
  ${CMAKE_INSTALL_PREFIX}/${bz_pkgconfig_subdir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" bz_prefix_from_pkgconfig "${bz_prefix_from_pkgconfig}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/brontalzelsdk.pc.in ${CMAKE_BINARY_DIR}/brontalzelsdk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brontalzelsdk.pc DESTINATION ${bz_pkgconfig_subdir})

# scripts/test builds examples/consumer against the installed tree and runs
# it against this server: the package checked as a host would use it.
add_executable(bz_consumer_ad_server ${CMAKE_SOURCE_DIR}/tests/package/ConsumerAdServer.cpp)
target_link_libraries(bz_consumer_ad_server PRIVATE bz_testsupport)
