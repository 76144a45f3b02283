# GLEW for the Windows build: Debian ships no mingw GLEW, so its glew source
# package is fetched once into the build folder (through a private deb-src
# list, leaving the machine's apt configuration alone) and src/glew.c is
# compiled statically into each plugin as GLEW::GLEW.
#
# STARGARDEN_GLEW_SOURCE: an unpacked glew source tree to use instead (another
# build folder's copy, so that two architectures fetch it once).
set(STARGARDEN_GLEW_SOURCE "" CACHE PATH "An unpacked Debian glew source tree (fetched when empty)")
set(glew_source "${STARGARDEN_GLEW_SOURCE}")
if(NOT glew_source)
  set(fetch ${CMAKE_BINARY_DIR}/glew-source)
  file(GLOB glew_source LIST_DIRECTORIES true ${fetch}/glew-*)
  if(NOT glew_source)
    message(STATUS "Fetching Debian's glew source package into ${fetch}")
    file(STRINGS /etc/os-release codename REGEX "^VERSION_CODENAME=")
    string(REPLACE "VERSION_CODENAME=" "" codename "${codename}")
    file(MAKE_DIRECTORY ${fetch}/parts ${fetch}/lists/partial ${fetch}/cache/archives/partial)
    file(WRITE ${fetch}/sources.list "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
                                     "http://deb.debian.org/debian ${codename} main\n")
    set(apt apt-get -q -o Dir::Etc::SourceList=${fetch}/sources.list -o Dir::Etc::SourceParts=${fetch}/parts
            -o Dir::State::Lists=${fetch}/lists -o Dir::Cache=${fetch}/cache -o APT::Sandbox::User=root)
    execute_process(COMMAND ${apt} update OUTPUT_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND ${apt} source glew WORKING_DIRECTORY ${fetch} OUTPUT_QUIET RESULT_VARIABLE failed)
    endif()
    file(GLOB glew_source LIST_DIRECTORIES true ${fetch}/glew-*)
    if(failed OR NOT glew_source)
      message(FATAL_ERROR "Could not fetch Debian's glew source package (apt-get source glew; needs dpkg-dev)")
    endif()
  endif()
endif()

enable_language(C)
add_library(glew_static STATIC ${glew_source}/src/glew.c)
target_include_directories(glew_static SYSTEM PUBLIC ${glew_source}/include)
target_compile_definitions(glew_static PUBLIC GLEW_STATIC GLEW_NO_GLU)
target_compile_options(glew_static PRIVATE -w)  # generated code, not ours to warn about
target_link_libraries(glew_static PUBLIC OpenGL::GL)
add_library(GLEW::GLEW ALIAS glew_static)
