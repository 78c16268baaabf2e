# The installer's own libraries, put together alike by the Linux build (CMakeLists.txt) and the Windows one
# (cmake/KorvidWindows.cmake and cmake/KorvidWindowsGui.cmake). Each build then links what its platform needs:
# SQLite, zlib, the hash and the system's libraries.
include("${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake")

# The install engine's sources: platform/, core/, data/ and install/. The platform layer's files under
# platform/windows/ and platform/mac/ are the Windows and the macOS builds', each in place of the POSIX file it stands
# for (platform/windows/X.cpp for platform/X.cpp). scripts/check-macos chooses the macOS files the same way. The
# platform code that needs JUCE's GUI modules (platform/gui/) is the window's.
file(GLOB_RECURSE KORVID_ENGINE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/platform/*.cpp"
    "${CMAKE_SOURCE_DIR}/core/*.cpp"
    "${CMAKE_SOURCE_DIR}/data/*.cpp"
    "${CMAKE_SOURCE_DIR}/install/*.cpp")
list(FILTER KORVID_ENGINE_SOURCES EXCLUDE REGEX "/platform/(windows|mac|gui)/")
set(korvid_platform_folder "")
if(WIN32)
    set(korvid_platform_folder windows)
elseif(APPLE)
    set(korvid_platform_folder mac)
endif()
if(korvid_platform_folder)
    file(GLOB korvid_platform_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/platform/${korvid_platform_folder}/*.cpp")
    foreach(platform_source IN LISTS korvid_platform_sources)
        get_filename_component(name "${platform_source}" NAME)
        list(REMOVE_ITEM KORVID_ENGINE_SOURCES "${CMAKE_SOURCE_DIR}/platform/${name}")
    endforeach()
    list(APPEND KORVID_ENGINE_SOURCES ${korvid_platform_sources})
endif()

# The window's sources: the pages, the theme, the application but the program's main, and the window's platform code.
file(GLOB_RECURSE KORVID_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/theme/*.cpp"
    "${CMAKE_SOURCE_DIR}/ui/*.cpp"
    "${CMAKE_SOURCE_DIR}/app/*.cpp"
    "${CMAKE_SOURCE_DIR}/platform/gui/*.cpp")
list(FILTER KORVID_SOURCES EXCLUDE REGEX "/app/Main\\.cpp$")

# JUCE's headers are most of every file's compile time; parsed once per target, they are not parsed again.
set(KORVID_PRECOMPILED <juce_gui_basics/juce_gui_basics.h>)

# Our files are small beside JUCE's headers, whose precompiled form each compile still loads: eight of them compiled
# as one unit load it an eighth as often. Names a file keeps to itself (an unnamed namespace) must then differ
# between the files of a target. KORVID_UNITY_BUILD=OFF compiles one file at a time, for quicker rebuilds of one.
option(KORVID_UNITY_BUILD "Compile our sources eight to a unit" ON)
function(korvid_compile_together target)
    if(KORVID_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()
# Reads JUCE's X11 settings, whose declarations need JUCE's header with the X headers switched on.
set_source_files_properties("${CMAKE_SOURCE_DIR}/platform/gui/DesktopSettings.cpp" PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)

# korvid_juce: JUCE's GUI modules (KORVID_JUCE_GUI_MODULES) on top of korvid_juce_core. Their sources are added one
# by one: linking JUCE's module targets would compile the core module a second time. A file of the same name in the
# folder given (the Windows build's patched copies) stands in for a module's own. Each build adds the system
# libraries the modules need on its platform.
function(korvid_add_juce_gui)
    set(copies "${ARGV0}")
    add_library(korvid_juce STATIC)
    foreach(module IN LISTS KORVID_JUCE_GUI_MODULES)
        get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
        foreach(module_source IN LISTS module_sources)
            get_filename_component(name "${module_source}" NAME)
            if(copies AND EXISTS "${copies}/${name}")
                # The copy's own includes are relative to the module's folder.
                get_filename_component(module_folder "${module_source}" DIRECTORY)
                set_source_files_properties("${copies}/${name}" PROPERTIES INCLUDE_DIRECTORIES "${module_folder}")
                set(module_source "${copies}/${name}")
            endif()
            target_sources(korvid_juce PRIVATE "${module_source}")
        endforeach()
        target_include_directories(korvid_juce SYSTEM PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(korvid_juce PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_link_libraries(korvid_juce PRIVATE juce::juce_recommended_config_flags PUBLIC korvid_juce_core)
    # JUCE's own headers trip warnings on g++ 12; keep them out of our build log.
    target_compile_options(korvid_juce PRIVATE -w)
endfunction()

# korvid_engine: the install engine, with JUCE's core module and no GUI module. Any front end, a test or a benchmark
# can discover, install and record an installation without a window.
function(korvid_add_engine)
    add_library(korvid_engine STATIC ${KORVID_ENGINE_SOURCES})
    target_include_directories(korvid_engine PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(korvid_engine PUBLIC korvid_juce_core korvid_identity)
    if(TARGET korvid_resources)
        target_link_libraries(korvid_engine PUBLIC korvid_resources)
    endif()
    target_link_libraries(korvid_engine PRIVATE korvid_warnings)
    target_precompile_headers(korvid_engine PRIVATE <juce_core/juce_core.h>)
    korvid_compile_together(korvid_engine)
endfunction()

# korvid: the window, the pages and the theme, on the engine and JUCE's GUI modules (korvid_juce).
function(korvid_add_window)
    add_library(korvid STATIC ${KORVID_SOURCES})
    target_include_directories(korvid PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(korvid PUBLIC korvid_engine korvid_juce)
    target_link_libraries(korvid PRIVATE korvid_warnings)
    target_precompile_headers(korvid PRIVATE ${KORVID_PRECOMPILED})
    korvid_compile_together(korvid)
endfunction()

# KorvidInstaller: the program, "KORVID Installer", on the window's library. Each build adds what its platform's
# program carries besides (Windows: its manifest and a console twin).
function(korvid_add_app)
    juce_add_gui_app(KorvidInstaller PRODUCT_NAME "KORVID Installer" COMPANY_NAME "${KORVID_COMPANY_NAME}"
        VERSION ${PROJECT_VERSION})
    target_sources(KorvidInstaller PRIVATE "${CMAKE_SOURCE_DIR}/app/Main.cpp")
    target_link_libraries(KorvidInstaller PRIVATE korvid korvid_warnings)
endfunction()

# korvid_juce_audio: JUCE's audio modules with its VST3 hosting, on top of korvid_juce, for the test host that loads
# the installed plug-in (tests/tools/korvid_vst3_host.cpp); nothing the installer ships links it. The host only has
# to load a plug-in and run one block, so the modules are compiled without optimisation, which takes a fraction of
# the time.
function(korvid_add_juce_audio)
    add_library(korvid_juce_audio STATIC)
    foreach(module IN ITEMS juce_audio_basics juce_gui_extra juce_audio_processors)
        get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
        target_sources(korvid_juce_audio PRIVATE ${module_sources})
        target_include_directories(korvid_juce_audio SYSTEM PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(korvid_juce_audio PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(korvid_juce_audio PUBLIC
        JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_AU=0 JUCE_PLUGINHOST_ARA=0)
    target_link_libraries(korvid_juce_audio PUBLIC korvid_juce)
    target_compile_options(korvid_juce_audio PRIVATE -O0 -w)
    if(WIN32)
        # Unoptimised, juce_audio_processors.cpp makes more sections than a COFF object holds by default.
        target_compile_options(korvid_juce_audio PRIVATE -Wa,-mbig-obj)
    endif()
endfunction()
