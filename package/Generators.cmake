# Read by cpack before each generator: the .deb holds the default install, the
# .tar.gz the Linux plugins, each .zip one Windows architecture's DLLs.
if(CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)  # the components install into their own folder
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL linux_plugins)
  set(CPACK_ARCHIVE_LINUX_PLUGINS_FILE_NAME ${CPACK_STARGARDEN_LINUX_ARCHIVE})
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL ${CPACK_STARGARDEN_WINDOWS_COMPONENTS})
  foreach(arch x64 x86)
    string(TOUPPER ${arch} ARCH)
    set(CPACK_ARCHIVE_WINDOWS_${ARCH}_FILE_NAME stargarden-plugins-${CPACK_PACKAGE_VERSION}-windows-${arch})
  endforeach()
endif()
