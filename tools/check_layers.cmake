# The layer rule, checked over the include lines: a folder includes only its
# own headers and those of the folders below it, and only platform/ includes
# POSIX headers. Run as `cmake -DROOT=<repository> -P tools/check_layers.cmake`;
# the build runs it before any library is compiled.

cmake_minimum_required(VERSION 3.20)

set(below_platform "")
set(below_common platform)
set(below_dropfile common platform)
set(below_framework dropfile common platform)
set(below_door framework dropfile common platform)
set(below_publisher common platform)
set(below_setup common platform)
set(below_merge common platform)
set(layers platform common dropfile framework door publisher setup merge)

# What a test folder, a benchmark or a fuzz target may use besides its own.
set(below_tests_extra tests)

set(posix_headers
    "unistd\\.h|termios\\.h|poll\\.h|fcntl\\.h|signal\\.h|time\\.h|dirent\\.h|pwd\\.h|grp\\.h|pthread\\.h|sys/[a-z_]+\\.h")

set(faults "")

function(check_file file folder allowed posix_allowed)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
      set(used "${CMAKE_MATCH_1}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST allowed)
        list(APPEND faults "${shown}: ${folder}/ may not include ${used}/ (${line})")
      endif()
    elseif(NOT posix_allowed AND line MATCHES "#[ \t]*include[ \t]*<(${posix_headers})>")
      list(APPEND faults "${shown}: only platform/ includes POSIX headers (${line})")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS layers)
  file(GLOB sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  set(posix OFF)
  if(layer STREQUAL "platform")
    set(posix ON)
  endif()
  foreach(source IN LISTS sources)
    check_file("${source}" "${layer}" "${below_${layer}}" ${posix})
  endforeach()
  # Its tests see what it sees, and the test support.
  file(GLOB tests "${ROOT}/tests/${layer}/*.h" "${ROOT}/tests/${layer}/*.cpp")
  foreach(test IN LISTS tests)
    check_file("${test}" "${layer}" "${below_${layer}};${below_tests_extra}" ON)
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer rule broken:\n  ${text}")
endif()
