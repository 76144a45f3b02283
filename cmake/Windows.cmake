# The Windows build (cmake/mingw-w64-*.cmake): the kit, the frame, the effects
# as DLLs, the Windows check host (what `stargarden check` runs a DLL with:
# the host's core, messages and checks) and the Windows test host. EGL, the
# rest of the stargarden host, the Linux tests, fuzzing and the benchmarks are
# Linux's.
add_subdirectory(ffgl)
add_subdirectory(frame)
foreach(folder ${STARGARDEN_EFFECT_FOLDERS})
  add_subdirectory(${folder})
endforeach()
foreach(library core child check)
  add_subdirectory(host/${library})
endforeach()
if(STARGARDEN_TESTS)
  enable_testing()
  add_subdirectory(tests/check/fixtures)  # checked from Linux under Wine (tests/windows)
  add_subdirectory(tests/windows)
endif()
