# The layer rule, checked over the include lines of every folder: a layer
# includes only its own headers and those of the layers below it (the graph in
# layers.cmake), a layer's tests also tests/support and the tests of the layers
# below, and only the POSIX layers include POSIX headers in production code.
# Run as `cmake -DROOT=<repository> -P tools/check_layers.cmake`; the build
# runs it before any library is compiled.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# Every layer below `layer`, however far down.
function(layers_below layer out)
  set(found "")
  set(pending ${uses_${layer}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST found)
      list(APPEND found ${next})
      list(APPEND pending ${uses_${next}})
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(posix_headers
    "unistd\\.h|termios\\.h|poll\\.h|fcntl\\.h|signal\\.h|time\\.h|dirent\\.h|pwd\\.h|grp\\.h|pthread\\.h|netdb\\.h|sys/[a-z_]+\\.h|arpa/[a-z_]+\\.h|netinet/[a-z_]+\\.h")

set(faults "")

# `folder` is what the file belongs to, `allowed` the folders it may include
# besides its own.
function(check_file file folder allowed posix_allowed)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"(tests/[a-z0-9_]+|[a-z0-9_]+)/")
      set(used "${CMAKE_MATCH_1}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST allowed)
        list(APPEND faults "${shown}: ${folder}/ may not include ${used}/ (${line})")
      endif()
    elseif(NOT posix_allowed AND line MATCHES "#[ \t]*include[ \t]*<(${posix_headers})>")
      list(APPEND faults "${shown}: ${folder}/ may not include POSIX headers (${line})")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

function(check_folder folder allowed posix_allowed)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    check_file("${source}" "${folder}" "${allowed}" ${posix_allowed})
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS aphorium_layers)
  layers_below(${layer} below)
  set(posix OFF)
  if(layer IN_LIST posix_layers)
    set(posix ON)
  endif()
  check_folder(${layer} "${below}" ${posix})
  # Its tests see what it sees, the test support, and the tests below it.
  set(test_allowed ${layer} ${below} tests/support)
  foreach(lower IN LISTS below)
    list(APPEND test_allowed tests/${lower})
  endforeach()
  check_folder(tests/${layer} "${test_allowed}" ON)
endforeach()

foreach(area IN LISTS aphorium_areas)
  set(allowed tests/support)
  foreach(layer IN LISTS uses_${area})
    layers_below(${layer} below)
    list(APPEND allowed ${layer} ${below})
  endforeach()
  foreach(layer IN LISTS allowed)
    list(APPEND allowed tests/${layer})
  endforeach()
  check_folder(${area} "${allowed}" ON)
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer rule broken:\n  ${text}")
endif()
