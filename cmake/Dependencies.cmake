# The five families' libraries, all from the distribution (scripts/setup).
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsDependencies.cmake)
  return()
endif()
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)

find_path(MSPACK_INCLUDE_DIR mspack.h)
find_library(MSPACK_LIBRARY mspack)
if(NOT MSPACK_INCLUDE_DIR OR NOT MSPACK_LIBRARY)
  message(FATAL_ERROR "libmspack not found: run scripts/setup")
endif()
add_library(kestrel_dep_mspack INTERFACE)
target_include_directories(kestrel_dep_mspack SYSTEM INTERFACE ${MSPACK_INCLUDE_DIR})
target_link_libraries(kestrel_dep_mspack INTERFACE ${MSPACK_LIBRARY})

# The UnRAR library ships without its header; scripts/setup unpacks the
# header of the installed version into third_party/.
set(UNRAR_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/unrar-source)
find_library(UNRAR_LIBRARY unrar)
if(NOT UNRAR_LIBRARY)
  message(FATAL_ERROR "The UnRAR library is not installed: run scripts/setup")
endif()
if(NOT EXISTS ${UNRAR_SOURCE_DIR}/dll.hpp)
  message(FATAL_ERROR "The UnRAR library's header is missing from ${UNRAR_SOURCE_DIR}: run scripts/setup")
endif()
# Away from Windows the header spells the Windows types itself when told so.
set(KESTREL_UNRAR_SYSTEM_TYPES ${CMAKE_BINARY_DIR}/unrar-system-types)
file(CONFIGURE OUTPUT ${KESTREL_UNRAR_SYSTEM_TYPES}/unrar_system_types.h CONTENT "#define _UNIX\n")
add_library(kestrel_dep_unrar INTERFACE)
target_include_directories(kestrel_dep_unrar SYSTEM INTERFACE ${UNRAR_SOURCE_DIR} ${KESTREL_UNRAR_SYSTEM_TYPES})
# It stores no NTFS streams here, and hands none out.
target_compile_definitions(kestrel_dep_unrar INTERFACE KESTREL_UNRAR_HANDS_OUT_STREAMS=0)
target_link_libraries(kestrel_dep_unrar INTERFACE ${UNRAR_LIBRARY})
