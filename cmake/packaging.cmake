# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program (cmake --install), which the Debian packages (debian/) are made
# of.
# Included at the end of the top-level CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

# The reverse-domain id names the menu entry, its icon and the AppStream data; the program
# announces it as its desktop file name.
set(SPECTRO_APP_ID io.github.orvandel.spectrophotometer)

# Who publishes the program, and under which terms: a distributor sets these when configuring.
set(SPECTRO_HOMEPAGE "https://github.com/orvandel/spectrophotometer"
    CACHE STRING "Project home page, named in the AppStream data (debian/control's Homepage too)")
set(SPECTRO_PROJECT_LICENSE GPL-3.0-or-later
    CACHE STRING "The program's licence as an SPDX expression (AppStream)")
set(SPECTRO_APPSTREAM_SCREENSHOT_URL ""
    CACHE STRING "Address of a screenshot of the window (docs/window.png) for software centres; \
none when empty")
# The date of this version, for the AppStream release: its heading in
# CHANGELOG.md, "## [1.0.0] - 2026-12-16".
string(REPLACE "." "\\." version_re ${PROJECT_VERSION})
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
    REGEX "^## \\[${version_re}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
if(NOT release_heading)
    message(FATAL_ERROR "CHANGELOG.md has no heading \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" "
                        "for the version in CMakeLists.txt")
endif()
string(REGEX MATCH "[0-9-]+$" SPECTRO_RELEASE_DATE "${release_heading}")

# Debian wants manual pages compressed to the maximum and without a time stamp (gzip -9n).
function(spectro_gzip source output)
    find_program(GZIP_EXECUTABLE gzip REQUIRED)
    get_filename_component(dir ${output} DIRECTORY)
    get_filename_component(name ${output} NAME)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${output}
        DEPENDS ${source})
    string(MAKE_C_IDENTIFIER "spectro_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

target_compile_definitions(spectrophotometer PRIVATE SPECTRO_DESKTOP_ID="${SPECTRO_APP_ID}")

# Two packages: the program with what a real board needs, and the virtual instrument, which
# brings the AVR emulator (simavr) along.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)
set(instrument_component virtual_instrument)

# We install no libraries of our own: no run path into the installation (Debian's policy, too).
if(LINUX)
    set_target_properties(spectrophotometer PROPERTIES INSTALL_RPATH "")
endif()
if(NOT WIN32) # cmake/windows_install.cmake, at the end
    install(TARGETS spectrophotometer
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        BUNDLE DESTINATION .)
endif()

# In the build tree the virtual instrument keeps its short name, which run.sh uses; installed
# next to other programs it gets one that cannot clash.
if(TARGET virtual-instrument)
    set(instrument_name spectrophotometer-virtual-instrument${CMAKE_EXECUTABLE_SUFFIX})
    install(PROGRAMS $<TARGET_FILE:virtual-instrument>
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${instrument_name}
        COMPONENT ${instrument_component})
    # install(PROGRAMS) neither drops the build tree's run path nor strips, as install(TARGETS)
    # does; do both here.
    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${instrument_name}")
        install(CODE "file(RPATH_REMOVE FILE \"${installed}\")" COMPONENT ${instrument_component})
        if(CMAKE_STRIP)
            install(CODE "
                if(CMAKE_INSTALL_DO_STRIP)
                    execute_process(COMMAND \"${CMAKE_STRIP}\" \"${installed}\"
                        COMMAND_ERROR_IS_FATAL ANY)
                endif()" COMPONENT ${instrument_component})
        endif()
    endif()
endif()

set(firmware_dir ${CMAKE_INSTALL_DATADIR}/spectrophotometer/firmware)
if(WIN32)
    set(firmware_dir firmware) # beside the program
endif()
install(FILES firmware/spectrophotometer/spectrophotometer.ino
    DESTINATION ${firmware_dir}/spectrophotometer)
install(FILES packaging/firmware-README.md DESTINATION ${firmware_dir} RENAME README.md)
if(TARGET spectro_firmware)
    get_target_property(firmware_elf spectro_firmware FIRMWARE_ELF)
    string(REGEX REPLACE "\\.elf$" ".hex" firmware_hex "${firmware_elf}")
    install(FILES ${firmware_hex} DESTINATION ${firmware_dir})
endif()

# The lab guide (docs/lab-guide.md) as one HTML page, which the menu entry's "Lab guide" action
# (on Windows its Start menu entry) opens in the desktop's browser. No way to open it is built for
# macOS yet.
set(guide_default ON)
if(APPLE)
    set(guide_default OFF)
endif()
option(SPECTRO_LAB_GUIDE "Install the lab guide as HTML, with a Lab guide action in the menu \
entry (needs cmark-gfm)" ${guide_default})
if(SPECTRO_LAB_GUIDE)
    find_program(CMARK_GFM_EXECUTABLE cmark-gfm)
    if(NOT CMARK_GFM_EXECUTABLE)
        message(FATAL_ERROR "The lab guide's HTML is made with cmark-gfm, which is missing: "
            "install it (Debian's package cmark-gfm; ./run.sh, ./test.sh and "
            "scripts/debian_package.sh do), or configure with -DSPECTRO_LAB_GUIDE=OFF for a build without the guide "
            "and its menu action")
    endif()
    set(guide_html ${CMAKE_CURRENT_BINARY_DIR}/lab-guide/lab-guide.html)
    add_custom_command(OUTPUT ${guide_html}
        COMMAND ${CMAKE_COMMAND} -DCMARK_GFM=${CMARK_GFM_EXECUTABLE}
            -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/docs/lab-guide.md -DOUTPUT=${guide_html}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lab_guide_html.cmake
        DEPENDS docs/lab-guide.md cmake/lab_guide_html.cmake
        COMMENT "Making the lab guide's HTML"
        VERBATIM)
    add_custom_target(spectro_lab_guide ALL DEPENDS ${guide_html})
    if(WIN32)
        install(FILES ${guide_html} DESTINATION .)
    endif()
endif()

if(UNIX AND NOT APPLE)
    # The guide lives in /usr/share/spectrophotometer/, because a minimal system may drop
    # /usr/share/doc (dpkg's path-exclude); the documentation folder holds the Markdown and a link
    # to the page.
    set(guide_dir ${CMAKE_INSTALL_DATADIR}/spectrophotometer)
    set(desktop_in ${CMAKE_CURRENT_BINARY_DIR}/desktop/${SPECTRO_APP_ID}.desktop.in)
    set(desktop_out ${CMAKE_CURRENT_BINARY_DIR}/${SPECTRO_APP_ID}.desktop)
    # Filled in when installing, under the prefix installed to (cmake/desktop_entry.cmake).
    set(SPECTRO_LAB_GUIDE_ARGUMENT @SPECTRO_LAB_GUIDE_ARGUMENT@)
    configure_file(packaging/spectrophotometer.desktop.in ${desktop_in} @ONLY)
    if(SPECTRO_LAB_GUIDE)
        install(FILES ${guide_html} DESTINATION ${guide_dir})
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lab-guide/doc)
        file(CREATE_LINK ../../spectrophotometer/lab-guide.html
            ${CMAKE_CURRENT_BINARY_DIR}/lab-guide/doc/lab-guide.html SYMBOLIC)
        install(FILES docs/lab-guide.md ${CMAKE_CURRENT_BINARY_DIR}/lab-guide/doc/lab-guide.html
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/spectrophotometer)
        install(CODE "
            set(DESKTOP_IN \"${desktop_in}\")
            set(DESKTOP_OUT \"${desktop_out}\")
            set(GUIDE \"\${CMAKE_INSTALL_PREFIX}/${guide_dir}/lab-guide.html\")
            include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/desktop_entry.cmake\")")
    else()
        # No guide, no action.
        file(READ ${desktop_in} entry)
        string(REGEX REPLACE "Actions=[^\n]*\n" "" entry "${entry}")
        string(REGEX REPLACE "\n\\[Desktop Action .*$" "" entry "${entry}")
        file(WRITE ${desktop_out} "${entry}")
    endif()
    install(FILES ${desktop_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The menu entry as the tests install it (fixture installed_program, tests/CMakeLists.txt): its
    # Lab guide action opens the guide's page under the prefix installed to, and the documentation
    # folder's link to the page resolves. desktop-file-validate (Debian: desktop-file-utils, in the
    # Build-Depends) checks the entry; without it the test fails rather than passing unchecked.
    if(SPECTRO_LAB_GUIDE AND BUILD_TESTING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        add_test(NAME installed_lab_guide_action COMMAND sh -c [=[
            set -e
            desktop="$1/$2/applications/$3.desktop"
            guide="$1/$2/spectrophotometer/lab-guide.html"
            exec_line="$(awk '/^\[/ { in_group = ($0 == "[Desktop Action lab-guide]") }
                in_group && /^Exec=/ { print substr($0, 6); exit }' "$desktop")"
            [ "$exec_line" = "xdg-open $guide" ] || [ "$exec_line" = "xdg-open \"$guide\"" ] ||
                { echo "the Lab guide action runs: $exec_line" >&2; exit 1; }
            grep -q '<title>Lab guide' "$guide"
            [ -f "$1/$2/doc/spectrophotometer/lab-guide.html" ]
            [ -f "$1/$2/doc/spectrophotometer/lab-guide.md" ]
            desktop-file-validate "$desktop"
            ]=] sh ${PROJECT_BINARY_DIR}/tests/installed ${CMAKE_INSTALL_DATADIR} ${SPECTRO_APP_ID})
        set_tests_properties(installed_lab_guide_action PROPERTIES
            FIXTURES_REQUIRED installed_program)
    endif()

    # No screenshot rather than one that points nowhere.
    set(SPECTRO_APPSTREAM_SCREENSHOTS "")
    if(SPECTRO_APPSTREAM_SCREENSHOT_URL)
        string(CONCAT SPECTRO_APPSTREAM_SCREENSHOTS
            "  <screenshots>\n"
            "    <screenshot type=\"default\">\n"
            "      <caption>The main window after a blank, three standards and an unknown"
            "</caption>\n"
            "      <image>${SPECTRO_APPSTREAM_SCREENSHOT_URL}</image>\n"
            "    </screenshot>\n"
            "  </screenshots>\n")
    endif()
    configure_file(packaging/spectrophotometer.metainfo.xml.in ${SPECTRO_APP_ID}.metainfo.xml
        @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${SPECTRO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The icon theme's sizes, scaled from the window icon when the project builds.
    add_executable(icon-sizes tools/icon_sizes.cpp)
    target_link_libraries(icon-sizes PRIVATE Qt6::Gui)
    set(icons_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
    add_custom_command(OUTPUT ${icons_dir}/stamp
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${icons_dir}/hicolor
        COMMAND icon-sizes ${CMAKE_CURRENT_SOURCE_DIR}/assets/uv_icon.png ${icons_dir}
                ${SPECTRO_APP_ID}
        COMMAND ${CMAKE_COMMAND} -E touch ${icons_dir}/stamp
        DEPENDS icon-sizes assets/uv_icon.png
        COMMENT "Scaling the icon for the icon theme"
        VERBATIM)
    add_custom_target(spectro_icons ALL DEPENDS ${icons_dir}/stamp)
    install(DIRECTORY ${icons_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

    foreach(page spectrophotometer.1 spectrophotometer-virtual-instrument.1)
        spectro_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}
            ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    endforeach()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/spectrophotometer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(TARGET virtual-instrument)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/spectrophotometer-virtual-instrument.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${instrument_component})
    endif()
endif()

if(LINUX)
    # udev reads /usr/lib/udev and /usr/local/lib/udev, never the multiarch library folder.
    install(FILES packaging/70-spectrophotometer.rules DESTINATION lib/udev/rules.d)
endif()

if(WIN32)
    include(cmake/windows_install.cmake)
endif()
