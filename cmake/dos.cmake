# The genuine DOS build: the same sources of common/ and of each program,
# compiled as 16-bit freestanding code and linked with platform/dos/ into a
# tiny-model MZ executable (CS = DS = ES = SS) by platform/dos/dos.ld.
# Floating-point arithmetic becomes calls to platform/dos/soft_float_calls.cpp,
# so the programs need no floating-point unit; cmake/no_x87.cmake checks it.
find_program(DOS_LINKER ld REQUIRED)
find_program(DOS_OBJCOPY objcopy REQUIRED)
find_program(DOS_OBJDUMP objdump REQUIRED)

set(DOS_FLAGS -std=c++17 -m16 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -nostdlib -march=i386 -msoft-float -fno-threadsafe-statics -fno-math-errno
    -fno-stack-protector -fcf-protection=none -ffunction-sections -fdata-sections
    -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR} -I${BANNER_DIR})
set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp)
file(GLOB DOS_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)

# add_dos_program(NAME STACK_BYTES SOURCE...): builds ${DOS_DIR}/NAME.EXE from
# the sources, common/ and platform/dos/, with a stack of STACK_BYTES.
function(add_dos_program name stack)
  set(objects)
  foreach(source ${ARGN} ${DOS_COMMON_SOURCES} ${DOS_PLATFORM_SOURCES})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" relative "${relative}")
    set(object ${DOS_DIR}/obj/${name}/${relative}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_DIR}/obj/${name}
      COMMAND ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${BANNER_DIR}/banner_settings.h
      DEPFILE ${object}.d
      COMMENT "DOS compile of ${relative} for ${name}.EXE"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(script ${CMAKE_SOURCE_DIR}/platform/dos/dos.ld)
  set(check ${CMAKE_SOURCE_DIR}/cmake/no_x87.cmake)
  add_custom_command(OUTPUT ${DOS_DIR}/${name}.EXE
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${DOS_OBJDUMP} -DPROGRAM=${name} -P ${check} -- ${objects}
    COMMAND ${DOS_LINKER} -m elf_i386 -T ${script} --defsym=__stack_size=${stack} --gc-sections
            --no-warn-rwx-segments -Map=${DOS_DIR}/${name}.map -o ${DOS_DIR}/${name}.elf ${objects}
    COMMAND ${DOS_OBJCOPY} -O binary ${DOS_DIR}/${name}.elf ${DOS_DIR}/${name}.EXE
    DEPENDS ${objects} ${script} ${check}
    BYPRODUCTS ${DOS_DIR}/${name}.elf ${DOS_DIR}/${name}.map
    COMMENT "Linking ${name}.EXE"
    VERBATIM)
  string(TOLOWER "dos_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${DOS_DIR}/${name}.EXE)
endfunction()

file(GLOB DOS_TWINSEEK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/twinseek/*.cpp)
file(GLOB DOS_BLINKUP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/blinkup/*.cpp)
add_dos_program(TWINSEEK 30720 ${DOS_TWINSEEK_SOURCES})
add_dos_program(BLINKUP 16384 ${DOS_BLINKUP_SOURCES})
add_custom_target(dos ALL DEPENDS dos_twinseek dos_blinkup)
