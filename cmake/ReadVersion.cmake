# Reads the project version from the public header, where hosts read it too,
# into kestrel_version ("MAJOR.MINOR.PATCH"). Included before project().
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/kestrel.h version_lines
     REGEX "^#define KESTREL_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(part MAJOR MINOR PATCH STRING)
  if(NOT version_lines MATCHES "KESTREL_VERSION_${part} \"?([0-9.]+)")
    message(FATAL_ERROR "include/kestrel.h lacks KESTREL_VERSION_${part}")
  endif()
  set(version_${part} ${CMAKE_MATCH_1})
endforeach()
set(kestrel_version ${version_MAJOR}.${version_MINOR}.${version_PATCH})
if(NOT version_STRING STREQUAL kestrel_version)
  message(FATAL_ERROR "include/kestrel.h: KESTREL_VERSION_STRING \"${version_STRING}\" is not ${kestrel_version}")
endif()
