# Builds each check of the layers (tests/CMakeLists.txt): those in BUILDS
# must build; each of REFUSES, target=header, must fail because the header
# is not found. And no include in the layered folders climbs with "..",
# which would reach the source root from the folder of the including file.
string(REPLACE "," ";" builds "${BUILDS}")
string(REPLACE "," ";" refuses "${REFUSES}")
string(REPLACE "," ";" folders "${FOLDERS}")

function(build target)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --config ${CONFIG} --target ${target}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  set(out "${out}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

foreach(target ${builds})
  build(${target})
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${target} does not build:\n${out}")
  endif()
endforeach()

foreach(pair ${refuses})
  string(REGEX REPLACE "=.*" "" target "${pair}")
  string(REGEX REPLACE ".*=" "" header "${pair}")
  if(NOT EXISTS ${SOURCE}/${header})
    message(SEND_ERROR "${header}, which ${target} includes, is not in the source")
  endif()
  build(${target})
  string(REPLACE "." "\\." pattern "${header}")
  if(status EQUAL 0)
    message(SEND_ERROR "${target} builds: ${header} is seen from a layer below it")
  elseif(NOT out MATCHES "${pattern}'?:? (No such file or directory|file not found)")
    message(SEND_ERROR "${target} fails, but not for want of ${header}:\n${out}")
  endif()
endforeach()

foreach(folder ${folders})
  file(GLOB files ${SOURCE}/${folder}/*)
  foreach(file ${files})
    file(STRINGS ${file} climbs REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    if(climbs)
      message(SEND_ERROR "${file}: ${climbs}")
    endif()
  endforeach()
endforeach()
