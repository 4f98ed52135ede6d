# Build speed: ccache when installed, and precompiled system headers per target. Included by the
# root CMakeLists.txt (and by the rebuild check under tests/build). Neither changes what is built.

# ccache serves rebuilds and fresh clones of the same sources on this machine: paths below the
# source folder are hashed relative to it and the working folder is left out of the hash, so a
# clone in another folder hits what an earlier build filled.
find_program(ZEP_CCACHE ccache)
if(ZEP_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(ZEP_CCACHE_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=12G
      CCACHE_COMPILERCHECK=content
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${ZEP_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ZEP_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZEP_CCACHE_LAUNCHER})
endif()

option(ZEP_PCH "Precompile the common system headers of each target" ON)
set(ZEP_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/pch)

# zep_precompile(<target> core|widgets|test)
function(zep_precompile TARGET KIND)
  if(ZEP_PCH)
    target_precompile_headers(${TARGET} PRIVATE ${ZEP_PCH_DIR}/${KIND}_pch.h)
  endif()
endfunction()
