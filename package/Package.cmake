# The packages, made by CPack (scripts/package puts them in dist/):
#
#   stargarden_VERSION-1_ARCH.deb                 everything `cmake --install` installs, in /usr
#   stargarden-plugins-VERSION-linux-ARCH.tar.gz  the six plugins and their 2.1 forms alone, for other hosts
#   stargarden-plugins-VERSION-windows-x64.zip    the Windows DLLs, when build-win64/plugins
#   stargarden-plugins-VERSION-windows-x86.zip    and build-win32/plugins hold them
#
# CPack runs package/Generators.cmake once per generator to choose its part.
set(CPACK_PACKAGE_NAME stargarden)
set(CPACK_PACKAGE_VENDOR "QZ StarGarden")
set(CPACK_PACKAGE_CONTACT "${STARGARDEN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FFGL video effects and a host that renders them")
set(CPACK_PACKAGE_DESCRIPTION
    "Six real-time video effects for live-visuals (VJ) hosts, each a FreeFrameGL
(FFGL) plugin in two forms, FFGL 1.5 and FFGL 2.1: a tunnel of rings, arrays
of boxes, screens and voxels, a fountain of screens and a field of spheres.
Most of them keep the last 128 input frames, so every ring, box or screen can
show the input as it was some frames ago.
.
The stargarden command renders any FFGL 1.x or 2.x effect, or a chain mixing
them, into a video or pictures on a headless OpenGL context, and plays one or
a chain live in a window with the parameters on a panel. The 1.5 plugins are
in /usr/lib/stargarden/plugins, the 2.1 forms in
/usr/lib/stargarden/plugins-ffgl2, for other FFGL hosts as well.")
set(CPACK_STRIP_FILES ON)
# cpack packs what is built (scripts/package builds first): without this it
# would make every target up to date first, half a minute on a busy machine.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/Generators.cmake)

# The Debian package: its dependencies from the binaries' own (dpkg-shlibdeps),
# and Mesa, whose EGL and drivers the GL libraries load at run time.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")

# The archives: the plugins in the archive's folder, their FFGL 2.1 forms in
# its ffgl2/ folder, with a note on where to put them, from components only
# CPack installs. A Windows zip is made when all the DLLs of its architecture
# are there when build/ is configured. Each archive holds one folder named as
# the archive.
string(TOLOWER "stargarden-plugins-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}"
       CPACK_STARGARDEN_LINUX_ARCHIVE)
get_property(ffgl2_plugins GLOBAL PROPERTY STARGARDEN_FFGL2_PLUGINS)
install(TARGETS ${STARGARDEN_EFFECT_PLUGINS} LIBRARY DESTINATION ${CPACK_STARGARDEN_LINUX_ARCHIVE}
        COMPONENT linux_plugins EXCLUDE_FROM_ALL)
install(TARGETS ${ffgl2_plugins} LIBRARY DESTINATION ${CPACK_STARGARDEN_LINUX_ARCHIVE}/ffgl2
        COMPONENT linux_plugins EXCLUDE_FROM_ALL)
install(FILES package/plugins-linux.txt DESTINATION ${CPACK_STARGARDEN_LINUX_ARCHIVE} RENAME README.txt
        COMPONENT linux_plugins EXCLUDE_FROM_ALL)
set(STARGARDEN_WINDOWS_PLUGINS_x64 ${CMAKE_SOURCE_DIR}/build-win64/plugins CACHE PATH "The x86_64 DLLs")
set(STARGARDEN_WINDOWS_PLUGINS_x86 ${CMAKE_SOURCE_DIR}/build-win32/plugins CACHE PATH "The i686 DLLs")
set(CPACK_STARGARDEN_WINDOWS_COMPONENTS)
foreach(arch x64 x86)
  set(folder ${STARGARDEN_WINDOWS_PLUGINS_${arch}})
  list(TRANSFORM STARGARDEN_EFFECT_PLUGINS REPLACE "(.+)" "${folder}/\\1.dll" OUTPUT_VARIABLE dlls)
  list(TRANSFORM ffgl2_plugins REPLACE "(.+)" "${folder}-ffgl2/\\1.dll" OUTPUT_VARIABLE ffgl2_dlls)
  set(missing)
  foreach(dll ${dlls} ${ffgl2_dlls})
    if(NOT EXISTS ${dll})
      list(APPEND missing ${dll})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(STATUS "No Windows ${arch} zip: no ${missing} (scripts/package builds them)")
    continue()
  endif()
  set(archive stargarden-plugins-${PROJECT_VERSION}-windows-${arch})
  install(FILES ${dlls} DESTINATION ${archive} COMPONENT windows_${arch} EXCLUDE_FROM_ALL)
  install(FILES ${ffgl2_dlls} DESTINATION ${archive}/ffgl2 COMPONENT windows_${arch} EXCLUDE_FROM_ALL)
  install(FILES package/plugins-windows.txt DESTINATION ${archive} RENAME README.txt COMPONENT windows_${arch}
          EXCLUDE_FROM_ALL)
  list(APPEND CPACK_STARGARDEN_WINDOWS_COMPONENTS windows_${arch})
  message(STATUS "Windows ${arch} zip from ${folder}")
endforeach()
if(CPACK_STARGARDEN_WINDOWS_COMPONENTS)
  list(APPEND CPACK_GENERATOR ZIP)
endif()

include(CPack)
