# The installable CMake package "kiv". Each thing a host can use is a
# component with its own exported targets file (kiv-<component>-targets.cmake,
# targets named kiv::<EXPORT_NAME>); one config file, generated from
# cmake/kivConfig.cmake.in, loads the components a host names:
#   find_package(kiv CONFIG REQUIRED COMPONENTS gate_conformance)
# Every component installs the config and version files too, so
# `cmake --install <build> --component <component>` gives a usable package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KIV_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kiv)

# kiv_package_component(<component> TARGETS <target>...): installs the targets
# (libraries and their HEADERS file sets) and their export set as <component>.
function(kiv_package_component component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS")
  install(TARGETS ${arg_TARGETS} EXPORT kiv-${component}-targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${component})
  install(EXPORT kiv-${component}-targets NAMESPACE kiv:: DESTINATION ${KIV_PACKAGE_DIR}
          COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY KIV_PACKAGE_COMPONENTS ${component})
endfunction()

# The prefix a pkg-config file names, relative to the folder it is installed
# in (pkg-config's ${pcfiledir}, lib/pkgconfig/../..), so the files give the
# copy they were installed with whatever --prefix the install used, and never
# another copy under the configured prefix. An absolute CMAKE_INSTALL_LIBDIR
# leaves nothing to be relative to: the configured prefix is written then.
# Likewise the include folder, when absolute, is written as it stands.
function(kiv_pkgconfig_dirs)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(prefix "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(prefix "\${pcfiledir}/${up}")
  endif()
  set(KIV_PC_PREFIX "${prefix}" PARENT_SCOPE)
  foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
      set(KIV_PC_${kind} "${CMAKE_INSTALL_${kind}}" PARENT_SCOPE)
    else()
      set(KIV_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# kiv_package_library(<component> <target>): a shared library with its C
# header as a component, and a pkg-config file <target>.pc for hosts built
# without CMake, its prefix relative to its own folder (kiv_pkgconfig_dirs).
function(kiv_package_library component target)
  kiv_package_component(${component} TARGETS ${target})
  kiv_pkgconfig_dirs()
  set(pc ${PROJECT_BINARY_DIR}/package/${target}.pc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/pkgconfig/${target}.pc.in ${pc} @ONLY)
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${component})
endfunction()

# Writes the config and version files; called once, after every component.
function(kiv_package_finish)
  get_property(components GLOBAL PROPERTY KIV_PACKAGE_COMPONENTS)
  set(KIV_PACKAGE_COMPONENT_LIST "${components}")
  set(dir ${PROJECT_BINARY_DIR}/package)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kivConfig.cmake.in
                                ${dir}/kivConfig.cmake INSTALL_DESTINATION ${KIV_PACKAGE_DIR})
  write_basic_package_version_file(${dir}/kivConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  foreach(component IN LISTS components)
    install(FILES ${dir}/kivConfig.cmake ${dir}/kivConfigVersion.cmake
            DESTINATION ${KIV_PACKAGE_DIR} COMPONENT ${component})
  endforeach()
endfunction()
