# The Windows installer with its window, included at the end of cmake/KorvidWindows.cmake: JUCE's GUI modules for
# mingw (korvid_juce), the window, the pages and the theme (korvid), and "KORVID Installer.exe".
#
# Two of JUCE's module files are compiled from build-tree copies that CMake writes at configure time; the packaged
# sources under /usr/share/juce stay as they are, and nothing of JUCE's is committed here:
# - juce_graphics.cpp without its PNG and JPEG loaders, which need libpng and libjpeg (Debian strips JUCE's bundled
#   copies and has no mingw build of either); cmake/windows/JuceImageFormatsAbsent.cpp stands in for them.
# - juce_gui_basics.cpp with its Windows peer (juce_win32_Windowing.cpp) patched to repaint at once under wine.

set(KORVID_JUCE_COPIES "${CMAKE_BINARY_DIR}/juce_windows")
file(MAKE_DIRECTORY "${KORVID_JUCE_COPIES}")

# Replaces `from` with `to` in `text` (a variable's name), and stops the configure if `from` is not found exactly
# once: a JUCE release that reads otherwise must be looked at again, not built unpatched.
function(korvid_replace_once text from to)
    string(FIND "${${text}}" "${from}" first)
    string(FIND "${${text}}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "JUCE's sources differ from what the Windows build patches: '${from}'")
    endif()
    string(REPLACE "${from}" "${to}" result "${${text}}")
    set(${text} "${result}" PARENT_SCOPE)
endfunction()

# Writes a copy only when its text changed, so that a configure does not rebuild JUCE.
function(korvid_write_if_changed path text)
    file(WRITE "${path}.new" "${text}")
    configure_file("${path}.new" "${path}" COPYONLY)
endfunction()

# juce_graphics.cpp: the two loaders out, the stand-in in their place.
set(graphics_source "${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp")
file(READ "${graphics_source}" graphics)
korvid_replace_once(graphics "#include \"image_formats/juce_JPEGLoader.cpp\""
    "// The PNG and JPEG loaders: the Windows build's stand-in (see KorvidWindowsGui.cmake)")
korvid_replace_once(graphics "#include \"image_formats/juce_PNGLoader.cpp\""
    "#include \"${CMAKE_SOURCE_DIR}/cmake/windows/JuceImageFormatsAbsent.cpp\"")
korvid_write_if_changed("${KORVID_JUCE_COPIES}/juce_graphics.cpp" "${graphics}")

# juce_win32_Windowing.cpp: JUCE holds every repaint until IDXGIOutput::WaitForVBlank returns, which wine 8 does not
# implement (wine bug 56799), so a window never repaints after it first shows. Under wine (JUCE's own
# juce_isRunningInWine: ntdll exports wine_get_version) a repaint is passed on at once, as the next vertical blank
# would; on Windows the test is false and nothing changes.
set(windowing_source "${JUCE_MODULES_DIR}/juce_gui_basics/native/juce_win32_Windowing.cpp")
file(READ "${windowing_source}" windowing)
korvid_replace_once(windowing
    "        deferredRepaints.add ((area.toDouble() * getPlatformScaleFactor()).getSmallestIntegerContainer());\n    }\n"
    "        deferredRepaints.add ((area.toDouble() * getPlatformScaleFactor()).getSmallestIntegerContainer());

        static const bool underWine = juce_isRunningInWine();

        if (underWine)
            dispatchDeferredRepaints();
    }
")
korvid_write_if_changed("${KORVID_JUCE_COPIES}/juce_win32_Windowing.cpp" "${windowing}")

set(gui_basics_source "${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp")
file(READ "${gui_basics_source}" gui_basics)
korvid_replace_once(gui_basics "#include \"native/juce_win32_Windowing.cpp\""
    "#include \"${KORVID_JUCE_COPIES}/juce_win32_Windowing.cpp\"")
korvid_write_if_changed("${KORVID_JUCE_COPIES}/juce_gui_basics.cpp" "${gui_basics}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${graphics_source}" "${windowing_source}" "${gui_basics_source}")

#==============================================================================
# JUCE's GUI modules, as on Linux, with the two copies in place of their originals, and the system libraries the
# modules name for mingw and Windows.
korvid_add_juce_gui("${KORVID_JUCE_COPIES}")
target_link_libraries(korvid_juce PUBLIC dxgi gdi32 user32 comdlg32 imm32 shell32 ole32 oleaut32 uuid version winmm)

#==============================================================================
# The window, the pages and the theme, as on Linux.
korvid_add_window()

#==============================================================================
# "KORVID Installer.exe": one self-contained program (static, see the toolchain file) that asks for no more rights
# than its caller has (cmake/windows/KorvidInstaller.manifest).
korvid_add_app()
target_sources(KorvidInstaller PRIVATE "${CMAKE_SOURCE_DIR}/cmake/windows/KorvidInstallerManifest.rc")
set_source_files_properties("${CMAKE_SOURCE_DIR}/cmake/windows/KorvidInstallerManifest.rc" PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/windows/KorvidInstaller.manifest"
    # windres looks for the files a resource names in its include folders.
    INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/cmake/windows")

# Its console twin, "KORVID Installer.com", the same program built for the console subsystem: cmd.exe and PowerShell
# wait for a console program and take its exit code, but return at once from a GUI one (the .exe still prints to
# their console). Typed without an extension, "KORVID Installer" finds the .com first (PATHEXT).
add_executable(KorvidInstallerConsole "${CMAKE_SOURCE_DIR}/app/Main.cpp"
    "${CMAKE_SOURCE_DIR}/cmake/windows/KorvidInstallerManifest.rc")
set_target_properties(KorvidInstallerConsole PROPERTIES OUTPUT_NAME "KORVID Installer" SUFFIX ".com"
    RUNTIME_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:KorvidInstaller>")
target_link_libraries(KorvidInstallerConsole PRIVATE korvid korvid_warnings)
target_link_options(KorvidInstallerConsole PRIVATE -mconsole)

#==============================================================================
# The test host (tests/tools/korvid_vst3_host.cpp) on JUCE's VST3 hosting, built with mingw like the plug-in
# (tests/windows runs it over the prefix's VST3 folders).
korvid_add_juce_audio()
add_executable(korvid_vst3_host "${CMAKE_SOURCE_DIR}/tests/tools/korvid_vst3_host.cpp")
target_link_libraries(korvid_vst3_host PRIVATE korvid_juce_audio korvid_warnings)
target_link_options(korvid_vst3_host PRIVATE -mconsole)
