# The layers, lowest first, and the layers each one uses directly. The build's
# link lines and the layer check (check_layers.cmake) both read this list, so
# the graph is written down once.
set(aphorium_layers terminal platform common dropfile framework door publisher setup merge)
set(uses_terminal "")
set(uses_platform terminal)
set(uses_common platform)
set(uses_dropfile common)
set(uses_framework dropfile)
set(uses_door framework)
set(uses_publisher common)
set(uses_setup common)
set(uses_merge common)

# The framework's check points call back into what called them (a handler
# runs inside line input, line input inside a handler): its one include cycle
# is by design. Every other layer's includes form no cycle.
set(cyclic_layers framework)

# Only these folders talk to the operating system through POSIX headers.
set(posix_layers platform)

# The folders that are not layers, and the layers they may use. Each may also
# include its own files, tests/support and the tests of those layers; all of
# them may use POSIX headers.
set(aphorium_areas tests/support tests/e2e fuzz bench)
set(uses_tests/support platform)
set(uses_tests/e2e common)
set(uses_fuzz framework setup)
set(uses_bench platform)
