# What `cmake --install build --prefix P` puts in P:
#
#   bin/stargarden                    the command
#   lib/stargarden/plugins/QZ*.so     the pack's six plugins
#   lib/stargarden/plugins-ffgl2/     their FFGL 2.1 forms (QZTunnel2.so, …), those built
#   lib/stargarden/windows/           the Windows check hosts (stargarden-check-win64.exe), those built
#   share/doc/stargarden/             README.md, docs/gallery.png (where the README
#                                     links it), copyright, changelog.Debian.gz
#   share/man/man1/stargarden.1.gz    the manual page, from --help (with help2man)
#
# The plugins' folder: FFGL has no common plugin folder on Linux, and every host
# lets its user add folders, so the plugins stay in the package's own folder, as
# Debian keeps a program's private libraries (/usr/lib/PACKAGE); the command
# finds it from its own location (bin/../lib/stargarden/plugins), so any prefix
# works. Test plugins and benchmarks have no install rule.
#
# The release archives' components are installed only by CPack (package/Package.cmake).
set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/stargarden)
install(TARGETS stargarden RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${STARGARDEN_EFFECT_PLUGINS} LIBRARY DESTINATION ${STARGARDEN_INSTALL_PLUGIN_DIR})
get_property(ffgl2_plugins GLOBAL PROPERTY STARGARDEN_FFGL2_PLUGINS)
set(ffgl2_folder ${STARGARDEN_INSTALL_PLUGIN_DIR}-ffgl2)  # beside plugins/, where the command looks
install(TARGETS ${ffgl2_plugins} LIBRARY DESTINATION ${ffgl2_folder})
install(FILES README.md package/copyright DESTINATION ${doc})
# The Windows check hosts `check` runs DLLs with under Wine, where the Windows
# builds made them before build/ was configured (scripts/package builds them first).
foreach(bits 64 32)
  set(host ${CMAKE_SOURCE_DIR}/build-win${bits}/stargarden-check-win${bits}.exe)
  if(EXISTS ${host})
    install(FILES ${host} DESTINATION ${STARGARDEN_INSTALL_WINDOWS_DIR})
    list(APPEND installed_windows_hosts ${STARGARDEN_INSTALL_WINDOWS_DIR}/stargarden-check-win${bits}.exe)
  endif()
endforeach()
install(FILES docs/gallery.png DESTINATION ${doc}/docs)

# Who answers for the package: its Maintainer field and the changelog's signature.
set(STARGARDEN_MAINTAINER "QZ StarGarden developers <stargarden@example.org>" CACHE STRING
    "The packages' maintainer, as Name <address>")

# Debian wants its changelog and manual pages compressed with gzip -9n (no
# name or time stamp in the file).
set(dir ${CMAKE_BINARY_DIR}/package)
configure_file(package/changelog.Debian.in ${dir}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${dir}/changelog.Debian.gz
                   COMMAND gzip -9nkf ${dir}/changelog.Debian
                   DEPENDS ${dir}/changelog.Debian)
set(documents ${dir}/changelog.Debian.gz)
install(FILES ${dir}/changelog.Debian.gz DESTINATION ${doc})

find_program(HELP2MAN help2man)
if(HELP2MAN)
  add_custom_command(OUTPUT ${dir}/stargarden.1.gz
                     COMMAND ${HELP2MAN} --no-info --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
                             "--name=renders FFGL video effects offline and plays them live"
                             --include=${CMAKE_SOURCE_DIR}/package/stargarden.h2m
                             --output=${dir}/stargarden.1 $<TARGET_FILE:stargarden>
                     COMMAND gzip -9nf ${dir}/stargarden.1
                     DEPENDS stargarden package/stargarden.h2m VERBATIM)
  list(APPEND documents ${dir}/stargarden.1.gz)
  install(FILES ${dir}/stargarden.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page (scripts/setup installs it)")
endif()
add_custom_target(installed_documents ALL DEPENDS ${documents})

# The files an install holds, relative to its prefix, for the tests.
list(TRANSFORM STARGARDEN_EFFECT_PLUGINS REPLACE "(.+)" "${STARGARDEN_INSTALL_PLUGIN_DIR}/\\1.so"
     OUTPUT_VARIABLE STARGARDEN_INSTALLED_FILES)
list(TRANSFORM ffgl2_plugins REPLACE "(.+)" "${ffgl2_folder}/\\1.so" OUTPUT_VARIABLE installed_ffgl2)
list(APPEND STARGARDEN_INSTALLED_FILES ${installed_ffgl2} ${installed_windows_hosts})
list(APPEND STARGARDEN_INSTALLED_FILES ${CMAKE_INSTALL_BINDIR}/stargarden ${doc}/README.md ${doc}/copyright
     ${doc}/changelog.Debian.gz ${doc}/docs/gallery.png)
if(HELP2MAN)
  list(APPEND STARGARDEN_INSTALLED_FILES ${CMAKE_INSTALL_MANDIR}/man1/stargarden.1.gz)
endif()
