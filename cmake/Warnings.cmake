# The warnings our own code is held to, in one place for the installer's build and the fuzz build alike; JUCE's
# sources are not held to them.
if(NOT TARGET korvid_warnings)
    add_library(korvid_warnings INTERFACE)
    target_compile_options(korvid_warnings INTERFACE -Wall -Wextra)
endif()
