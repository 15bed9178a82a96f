# The five families' libraries for the Windows build. zlib comes from the
# distribution's mingw-w64 package; minizip, libbz2, liblzma, libzstd,
# libmspack and the UnRAR library are compiled here as static libraries from the distribution's
# source packages, which scripts/setup unpacks into third_party/windows/ at
# the versions the Linux build links. The targets carry the Linux build's
# names, so the families link them unchanged. Everything is linked
# statically: the DLL imports nothing but Windows system DLLs.
set(KESTREL_WINDOWS_SOURCES ${PROJECT_SOURCE_DIR}/third_party/windows)
set(KESTREL_DEPENDENCY_HEADERS ${CMAKE_BINARY_DIR}/dependency-headers)
# Every offset is 64 bits wide on the 32-bit target too, in our code and
# in the libraries (their own build files ask for the same).
add_compile_definitions(_FILE_OFFSET_BITS=64)

# The unpacked source folder of one library, checked and announced.
function(kestrel_windows_source folder out_dir)
  set(dir ${KESTREL_WINDOWS_SOURCES}/${folder})
  if(NOT EXISTS ${dir}/.source-version)
    message(FATAL_ERROR "The source of ${folder} for the Windows build is missing from ${dir}: run scripts/setup")
  endif()
  file(STRINGS ${dir}/.source-version version LIMIT_COUNT 1)
  message(STATUS "Windows build: ${version} from ${dir}")
  set(${out_dir} ${dir} PARENT_SCOPE)
endfunction()

# kestrel_windows_library(TARGET FOLDER SOURCES ... [DEFINITIONS ...]
#                         [INCLUDES ...] [LIBRARIES ...])
# A static library from the named files of an unpacked source package,
# compiled without our warnings: the code is not ours.
function(kestrel_windows_library target folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS;INCLUDES;LIBRARIES" ${ARGN})
  kestrel_windows_source(${folder} dir)
  list(TRANSFORM ARG_SOURCES PREPEND ${dir}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE -w)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  target_include_directories(${target} PRIVATE ${dir} ${ARG_INCLUDES})
  target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})
  set(${target}_SOURCE_DIR ${dir} PARENT_SCOPE)
endfunction()

# zlib: the static archive, not the import library of zlib1.dll.
find_library(KESTREL_ZLIB_STATIC NAMES libz.a REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${KESTREL_ZLIB_STATIC})

# minizip: the library's files as its automake file lists them for Windows.
kestrel_windows_library(kestrel_dep_minizip minizip
  SOURCES ioapi.c mztools.c unzip.c zip.c iowin32.c
  LIBRARIES ZLIB::ZLIB)
file(COPY ${kestrel_dep_minizip_SOURCE_DIR}/
  DESTINATION ${KESTREL_DEPENDENCY_HEADERS}/minizip FILES_MATCHING PATTERN "*.h")
target_include_directories(kestrel_dep_minizip SYSTEM INTERFACE ${KESTREL_DEPENDENCY_HEADERS})
add_library(PkgConfig::MINIZIP ALIAS kestrel_dep_minizip)

# libbz2: the objects of the library target in its makefile.
kestrel_windows_library(kestrel_dep_bz2 bzip2
  SOURCES blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c)
target_include_directories(kestrel_dep_bz2 SYSTEM INTERFACE ${kestrel_dep_bz2_SOURCE_DIR})
add_library(BZip2::BZip2 ALIAS kestrel_dep_bz2)

# libmspack: the library's files from its automake file; the definitions are
# what its configure script finds for this toolchain.
kestrel_windows_library(kestrel_dep_mspack_code libmspack
  SOURCES mspack/system.c mspack/cabc.c mspack/cabd.c mspack/chmc.c mspack/chmd.c mspack/hlpc.c
          mspack/hlpd.c mspack/litc.c mspack/litd.c mspack/kwajc.c mspack/kwajd.c mspack/szddc.c
          mspack/szddd.c mspack/oabc.c mspack/oabd.c mspack/lzxc.c mspack/lzxd.c mspack/mszipc.c
          mspack/mszipd.c mspack/qtmd.c mspack/lzssd.c mspack/crc32.c
  DEFINITIONS HAVE_FSEEKO=1 HAVE_INTTYPES_H=1 HAVE_MKDIR=1 HAVE_STDINT_H=1 HAVE_STDIO_H=1 HAVE_STDLIB_H=1
              HAVE_STRINGS_H=1 HAVE_STRING_H=1 HAVE_SYS_STAT_H=1 HAVE_SYS_TYPES_H=1 HAVE_TOWLOWER=1
              HAVE_UNISTD_H=1 HAVE__MKDIR=1 MKDIR_TAKES_ONE_ARG=1 SIZEOF_OFF_T=8 STDC_HEADERS=1
  INCLUDES ${KESTREL_WINDOWS_SOURCES}/libmspack/mspack)
add_library(kestrel_dep_mspack INTERFACE)
target_include_directories(kestrel_dep_mspack SYSTEM INTERFACE ${kestrel_dep_mspack_code_SOURCE_DIR}/mspack)
target_link_libraries(kestrel_dep_mspack INTERFACE kestrel_dep_mspack_code)

# The UnRAR library: the files and definitions of its Windows DLL project
# (less the precompiled-header stub). Its sources name Windows headers with
# capitals that the mingw-w64 headers spell in lower case; forwarding
# headers in the build tree bridge the two.
set(KESTREL_UNRAR_CASE_FIX ${CMAKE_BINARY_DIR}/unrar-header-case)
foreach(header PowrProf Wbemidl)
  string(TOLOWER ${header} lower)
  file(CONFIGURE OUTPUT ${KESTREL_UNRAR_CASE_FIX}/${header}.h CONTENT "#include <${lower}.h>\n")
endforeach()
kestrel_windows_library(kestrel_dep_unrar_code unrar
  SOURCES archive.cpp arcread.cpp blake2s.cpp cmddata.cpp consio.cpp crc.cpp crypt.cpp dll.cpp
          encname.cpp errhnd.cpp extinfo.cpp extract.cpp filcreat.cpp file.cpp filefn.cpp filestr.cpp
          find.cpp getbits.cpp global.cpp hash.cpp headers.cpp isnt.cpp match.cpp options.cpp pathfn.cpp
          qopen.cpp rar.cpp rarvm.cpp rawread.cpp rdwrfn.cpp rijndael.cpp rs.cpp rs16.cpp scantree.cpp
          secpassword.cpp sha1.cpp sha256.cpp smallfn.cpp strfn.cpp strlist.cpp system.cpp threadpool.cpp
          timefn.cpp ui.cpp unicode.cpp unpack.cpp volume.cpp
  DEFINITIONS RARDLL UNRAR SILENT
  INCLUDES ${KESTREL_UNRAR_CASE_FIX}
  LIBRARIES wbemuuid ole32 oleaut32 powrprof)
target_sources(kestrel_dep_unrar_code PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows/com_string_conversion.cc)
# The header takes its types, and the library's calling convention, from
# the system's headers.
set(KESTREL_UNRAR_SYSTEM_TYPES ${CMAKE_BINARY_DIR}/unrar-system-types)
file(CONFIGURE OUTPUT ${KESTREL_UNRAR_SYSTEM_TYPES}/unrar_system_types.h
  CONTENT "#define WIN32_LEAN_AND_MEAN\n#define NOMINMAX\n#include <windows.h>\n")
add_library(kestrel_dep_unrar INTERFACE)
target_include_directories(kestrel_dep_unrar SYSTEM INTERFACE ${kestrel_dep_unrar_code_SOURCE_DIR}
                                                              ${KESTREL_UNRAR_SYSTEM_TYPES})
target_link_libraries(kestrel_dep_unrar INTERFACE kestrel_dep_unrar_code)
# Decoding an entry, it hands out the entry's NTFS streams behind its data.
target_compile_definitions(kestrel_dep_unrar INTERFACE KESTREL_UNRAR_HANDS_OUT_STREAMS=1)

# liblzma (source package xz-utils): the decoding half of the library, as
# its own CMake file lists the files, single-threaded; the definitions are
# the features of those files and what that file finds for this toolchain.
kestrel_windows_library(kestrel_dep_lzma_code xz-utils
  SOURCES src/liblzma/check/check.c src/liblzma/check/crc32_fast.c src/liblzma/check/crc32_table.c
          src/liblzma/check/crc64_fast.c src/liblzma/check/crc64_table.c src/liblzma/check/sha256.c
          src/liblzma/common/alone_decoder.c src/liblzma/common/auto_decoder.c
          src/liblzma/common/block_buffer_decoder.c src/liblzma/common/block_decoder.c
          src/liblzma/common/block_header_decoder.c src/liblzma/common/block_util.c src/liblzma/common/common.c
          src/liblzma/common/file_info.c src/liblzma/common/filter_buffer_decoder.c
          src/liblzma/common/filter_common.c src/liblzma/common/filter_decoder.c
          src/liblzma/common/filter_flags_decoder.c src/liblzma/common/index.c
          src/liblzma/common/index_decoder.c src/liblzma/common/index_hash.c src/liblzma/common/lzip_decoder.c
          src/liblzma/common/microlzma_decoder.c src/liblzma/common/stream_buffer_decoder.c
          src/liblzma/common/stream_decoder.c src/liblzma/common/stream_flags_common.c
          src/liblzma/common/stream_flags_decoder.c src/liblzma/common/vli_decoder.c
          src/liblzma/common/vli_size.c src/liblzma/delta/delta_common.c src/liblzma/delta/delta_decoder.c
          src/liblzma/lz/lz_decoder.c src/liblzma/lzma/lzma2_decoder.c src/liblzma/lzma/lzma_decoder.c
          src/liblzma/simple/arm.c src/liblzma/simple/armthumb.c src/liblzma/simple/arm64.c
          src/liblzma/simple/ia64.c src/liblzma/simple/powerpc.c src/liblzma/simple/simple_coder.c
          src/liblzma/simple/simple_decoder.c src/liblzma/simple/sparc.c src/liblzma/simple/x86.c
  DEFINITIONS LZMA_API_STATIC HAVE_CHECK_CRC32 HAVE_CHECK_CRC64 HAVE_CHECK_SHA256 HAVE_DECODERS
              HAVE_DECODER_ARM HAVE_DECODER_ARMTHUMB HAVE_DECODER_ARM64 HAVE_DECODER_DELTA HAVE_DECODER_IA64
              HAVE_DECODER_LZMA1 HAVE_DECODER_LZMA2 HAVE_DECODER_POWERPC HAVE_DECODER_SPARC HAVE_DECODER_X86
              HAVE_LZIP_DECODER HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H
              TUKLIB_SYMBOL_PREFIX=lzma_ TUKLIB_FAST_UNALIGNED_ACCESS SIZEOF_SIZE_T=4
  INCLUDES ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/api ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/common
           ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/check ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/lz
           ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/rangecoder
           ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/lzma ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/delta
           ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/liblzma/simple ${KESTREL_WINDOWS_SOURCES}/xz-utils/src/common)
add_library(kestrel_dep_lzma INTERFACE)
# (Without LZMA_API_STATIC the header would ask for the DLL's imports.)
target_compile_definitions(kestrel_dep_lzma INTERFACE LZMA_API_STATIC)
target_include_directories(kestrel_dep_lzma SYSTEM INTERFACE ${kestrel_dep_lzma_code_SOURCE_DIR}/src/liblzma/api)
target_link_libraries(kestrel_dep_lzma INTERFACE kestrel_dep_lzma_code)

# libzstd: the decoder's files from its library makefile, without the
# legacy formats and without assembly.
kestrel_windows_library(kestrel_dep_zstd_code libzstd
  SOURCES lib/common/debug.c lib/common/entropy_common.c lib/common/error_private.c
          lib/common/fse_decompress.c lib/common/xxhash.c lib/common/zstd_common.c
          lib/decompress/huf_decompress.c lib/decompress/zstd_ddict.c lib/decompress/zstd_decompress.c
          lib/decompress/zstd_decompress_block.c
  DEFINITIONS ZSTD_LEGACY_SUPPORT=0 ZSTD_DISABLE_ASM
  INCLUDES ${KESTREL_WINDOWS_SOURCES}/libzstd/lib ${KESTREL_WINDOWS_SOURCES}/libzstd/lib/common)
add_library(kestrel_dep_zstd INTERFACE)
target_include_directories(kestrel_dep_zstd SYSTEM INTERFACE ${kestrel_dep_zstd_code_SOURCE_DIR}/lib)
target_link_libraries(kestrel_dep_zstd INTERFACE kestrel_dep_zstd_code)
