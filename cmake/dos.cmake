# The genuine DOS build: the same sources of common/ and of each program,
# compiled as 16-bit freestanding code and linked with platform/dos/ into a
# small-model MZ executable (the code in one segment, the data and stack in
# another, DS = ES = SS) by platform/dos/dos.ld.
# Floating-point arithmetic becomes calls to platform/dos/soft_float_calls.cpp,
# so the programs need no floating-point unit; cmake/no_x87.cmake checks it.
#
# build/dos/ holds the programs alone; the test programs go to build/tests/dos/,
# objects, ELF files and link maps to build/dos-obj/.
find_program(DOS_LINKER ld REQUIRED)
find_program(DOS_OBJCOPY objcopy REQUIRED)
find_program(DOS_OBJDUMP objdump REQUIRED)

set(DOS_FLAGS -std=c++17 -m16 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -nostdlib -march=i386 -msoft-float -fno-threadsafe-statics -fno-math-errno
    -fno-stack-protector -fcf-protection=none -ffunction-sections -fdata-sections
    -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR} -I${BANNER_DIR})
set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_TEST_DIR ${CMAKE_BINARY_DIR}/tests/dos)
set(DOS_OBJECT_DIR ${CMAKE_BINARY_DIR}/dos-obj)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp)
file(GLOB DOS_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)

# The FLAGS bits that the processor check (platform/dos/start.cpp) finds set
# after clearing them on an 8086 or 80186: F000h; and those it asks the
# processor to keep when set: 7000h, which a 386 keeps and an 80286 clears.
# A build that refuses every processor as an 80286 asks to keep 8000h, which
# no processor keeps in real mode; one that refuses it as an 8086 looks at no
# bits, which every processor "finds set".
set(DOS_OLDER_BITS 0xF000)
set(DOS_PROCESSOR_BITS 0x7000)
set(DOS_REFUSING_BITS_286 0x8000)
set(DOS_REFUSING_BITS_8086 0)

# Links OBJECTS into DIR/FILE.EXE, keeping FILE.elf and FILE.map in
# build/dos-obj/. The code's offsets and the data's are counted in segments
# of their own, so the sections overlap by design: dos.ld lays them out and
# checks their sizes itself (--no-check-sections).
function(link_dos_program target dir file stack older bits)
  set(script ${CMAKE_SOURCE_DIR}/platform/dos/dos.ld)
  set(check ${CMAKE_SOURCE_DIR}/cmake/no_x87.cmake)
  set(elf ${DOS_OBJECT_DIR}/${file}.elf)
  add_custom_command(OUTPUT ${dir}/${file}.EXE
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${DOS_OBJDUMP} -DPROGRAM=${file} -P ${check} -- ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${DOS_LINKER} -m elf_i386 -T ${script} --defsym=__stack_size=${stack}
            --defsym=__older_bits=${older} --defsym=__processor_bits=${bits} --gc-sections
            --no-check-sections --no-warn-rwx-segments ${DOS_LINK_WRAPS} -Map=${DOS_OBJECT_DIR}/${file}.map
            -o ${elf} ${ARGN}
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${dir}/${file}.EXE
    DEPENDS ${ARGN} ${script} ${check}
    BYPRODUCTS ${elf} ${DOS_OBJECT_DIR}/${file}.map
    COMMENT "Linking ${file}.EXE"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${dir}/${file}.EXE)
endfunction()

# add_dos_program(NAME STACK_BYTES [TEST] [TITLE PROGRAM] SOURCES... [WRAP
# SERVICE...]): builds NAME.EXE from the sources, common/ and platform/dos/,
# with a stack of STACK_BYTES, in build/dos/ (with TEST in build/tests/dos/);
# PROGRAM, when the program's name is longer than a DOS file name, is what it
# calls itself.
function(add_dos_program name stack)
  cmake_parse_arguments(PARSE_ARGV 2 arg "TEST" "TITLE" "WRAP")
  # Each SERVICE reaches the probe's ProbeSERVICE (tests/common/wrap.h).
  set(DOS_LINK_WRAPS)
  foreach(wrapped ${arg_WRAP})
    list(APPEND DOS_LINK_WRAPS --wrap=${wrapped})
  endforeach()
  set(title ${name})
  if(arg_TITLE)
    set(title ${arg_TITLE})
  endif()
  set(objects)
  foreach(source ${arg_UNPARSED_ARGUMENTS} ${DOS_COMMON_SOURCES} ${DOS_PLATFORM_SOURCES})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" relative "${relative}")
    set(object ${DOS_OBJECT_DIR}/${name}/${relative}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OBJECT_DIR}/${name}
      COMMAND ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} -DPROGRAM_NAME="${title}" -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${BANNER_DIR}/banner_settings.h
      DEPFILE ${object}.d
      COMMENT "DOS compile of ${relative} for ${name}.EXE"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set_property(GLOBAL PROPERTY DOS_OBJECTS_${name} ${objects})
  set(dir ${DOS_DIR})
  if(arg_TEST)
    set(dir ${DOS_TEST_DIR})
  endif()
  string(TOLOWER "dos_${name}" target)
  link_dos_program(${target} ${dir} ${name} ${stack} ${DOS_OLDER_BITS} ${DOS_PROCESSOR_BITS} ${objects})
endfunction()

# add_dos_refusing_build(NAME STACK_BYTES FILE 286|8086): links the objects
# of NAME as build/tests/dos/FILE.EXE, whose processor check fails on every
# processor, by the 80286's way or by the 8086's.
function(add_dos_refusing_build name stack file as)
  get_property(objects GLOBAL PROPERTY DOS_OBJECTS_${name})
  string(TOLOWER "dos_${file}" target)
  if(as STREQUAL "286")
    link_dos_program(${target} ${DOS_TEST_DIR} ${file} ${stack} ${DOS_OLDER_BITS} ${DOS_REFUSING_BITS_286} ${objects})
  elseif(as STREQUAL "8086")
    link_dos_program(${target} ${DOS_TEST_DIR} ${file} ${stack} ${DOS_REFUSING_BITS_8086} ${DOS_PROCESSOR_BITS}
                     ${objects})
  else()
    message(FATAL_ERROR "add_dos_refusing_build: 286 or 8086, not ${as}")
  endif()
endfunction()

file(GLOB DOS_TWINSEEK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/twinseek/*.cpp)
file(GLOB DOS_BLINKUP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/blinkup/*.cpp)
add_dos_program(TWINSEEK 30720 ${DOS_TWINSEEK_SOURCES})
add_dos_program(BLINKUP 16384 ${DOS_BLINKUP_SOURCES})
# DOS names are eight-dot-three: the file is TWINCHEC.EXE, which DOS runs
# for TWINCHECK as typed, cutting the name at eight letters.
file(GLOB DOS_TWINCHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/twincheck/*.cpp)
list(FILTER DOS_TWINCHECK_SOURCES EXCLUDE REGEX "/script_(posix|cmd)\\.cpp$")
add_dos_program(TWINCHEC 6144 TITLE TWINCHECK ${DOS_TWINCHECK_SOURCES})
add_custom_target(dos ALL DEPENDS dos_twinseek dos_blinkup dos_twinchec)
