# The layer rule, checked over the include lines of every folder: a layer
# includes only its own headers and those of the layers below it (the graph in
# layers.cmake), a layer's tests also tests/support and the tests of the layers
# below, and only the POSIX layers include POSIX headers in production code.
# Run as `cmake -DROOT=<repository> -P tools/check_layers.cmake`; the build
# runs it before any library is compiled.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# Every node that `start` reaches, however far, where `${edges}${node}` lists
# what a node uses directly. `start` itself is among them only through a cycle.
function(reachable edges start out)
  set(found "")
  set(pending ${${edges}${start}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST found)
      list(APPEND found ${next})
      list(APPEND pending ${${edges}${next}})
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
  reachable(uses_ ${layer} below)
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
    reachable(uses_ ${layer} below)
    list(APPEND allowed ${layer} ${below})
  endforeach()
  foreach(layer IN LISTS allowed)
    list(APPEND allowed tests/${layer})
  endforeach()
  check_folder(${area} "${allowed}" ON)
endforeach()

# No include cycle among a layer's own concepts (foo.h with foo.cpp), but in
# the layers that layers.cmake names: a concept in a cycle reaches itself.
foreach(layer IN LISTS aphorium_layers)
  if(layer IN_LIST cyclic_layers)
    continue()
  endif()
  file(GLOB sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  set(concepts "")
  foreach(source IN LISTS sources)
    get_filename_component(concept "${source}" NAME_WE)
    if(concept STREQUAL "main")
      continue()
    endif()
    list(APPEND concepts ${concept})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${layer}/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*\"${layer}/([a-z0-9_]+)\\.h\".*" "\\1" used "${line}")
      if(NOT used STREQUAL concept)
        list(APPEND uses_concept_${concept} ${used})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES concepts)
  foreach(concept IN LISTS concepts)
    reachable(uses_concept_ ${concept} reached)
    if(concept IN_LIST reached)
      list(APPEND faults "${layer}/${concept}: in an include cycle of ${layer}/ (it reaches itself)")
    endif()
  endforeach()
  foreach(concept IN LISTS concepts)
    unset(uses_concept_${concept})
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer rule broken:\n  ${text}")
endif()
