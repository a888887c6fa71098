# Writes the header that tells the program which version it is: the project's version and, when it
# is built from a git checkout, the commit. Run at every build; the file is rewritten only when its
# text changes, so a build without a new commit compiles nothing again.
#
#   cmake -DOUT=<header> -DSOURCE=<source folder> -DVERSION=<x.y.z> [-DGIT=<git>] -P build-info.cmake
set(text "#pragma once\n#define PX_VERSION \"${VERSION}\"\n")
if(GIT)
  # Only the source folder's own checkout counts: sources unpacked inside another repository are
  # not that repository's commit.
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE topStatus OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE commitStatus OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(topStatus EQUAL 0 AND commitStatus EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE}" source)
    if(top STREQUAL source)
      string(APPEND text "#define PX_BUILD \"${commit}\"\n")
    endif()
  endif()
endif()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
