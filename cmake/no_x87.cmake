# Stops the build of a DOS program when one of its objects holds an x87
# instruction: the programs must run on a 386 or a 486SX without a
# floating-point unit, where such an instruction traps.
#   cmake -DOBJDUMP=objdump -DPROGRAM=NAME -P no_x87.cmake -- OBJECT...
# Every x87 mnemonic begins with "f" (fld, fstp, fnstcw, fwait, ...), no other
# does but the segment prefix "fs".
set(x87 "^ *[0-9a-f]+:\t((addr|data)(16|32) |[c-gs]s |rep[a-z]* |lock )*(f[a-rt-z0-9]|fs[a-z0-9])[a-z0-9]*( |$)")

set(objects)
set(listed FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(listed)
    list(APPEND objects "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(listed TRUE)
  endif()
endforeach()

set(found)
foreach(object ${objects})
  execute_process(COMMAND ${OBJDUMP} -d -C -M i8086 --no-show-raw-insn ${object}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${object}")
  endif()
  # One list element per line; the characters that lists treat specially
  # play no part in what is looked for.
  string(REGEX REPLACE "[][;\\]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # Each routine is named once, with its first x87 instruction.
  get_filename_component(file ${object} NAME)
  set(routine "")
  set(named FALSE)
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      set(routine "${CMAKE_MATCH_1}")
      set(named FALSE)
    elseif(NOT named AND line MATCHES "${x87}")
      string(REGEX REPLACE "^ *[0-9a-f]+:\t" "" line "${line}")
      string(APPEND found "\n  ${file}: ${routine}: ${line}")
      set(named TRUE)
    endif()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "${PROGRAM}.EXE would need a floating-point unit; x87 instructions in:${found}")
endif()
