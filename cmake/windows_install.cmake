# SPDX-License-Identifier: GPL-3.0-or-later
# The program's folder on Windows (cmake --install), which the installer and the portable zip
# hold: the program and its icon, the libraries it loads (Qt's, and the compiler's found from the
# program's imports), the Qt plugins it needs (the windows platform and the Windows styles), the
# firmware and its notes, the lab guide, the licence texts; then the zip and the installer.
# Included at the end of cmake/packaging.cmake for a build for Windows.

# The libraries a program imports, read by the compiler's objdump: this machine cannot run it.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    string(REGEX REPLACE "g\\+\\+(-posix)?$" "objdump" CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND
        ${CMAKE_CXX_COMPILER})
endif()
# The compiler's runtime libraries that the program imports, from the compiler's folders. Not Qt's:
# CMake matches the imports in lower case, as Windows does, and this machine's file names keep
# their case (Qt6Core.dll), so Qt's three are named below.
install(TARGETS spectrophotometer RUNTIME_DEPENDENCY_SET program_dlls RUNTIME DESTINATION .)
install(RUNTIME_DEPENDENCY_SET program_dlls DESTINATION .
    PRE_INCLUDE_REGEXES "^libstdc\\+\\+" "^libgcc_s" "^libwinpthread"
    PRE_EXCLUDE_REGEXES ".*"
    DIRECTORIES ${SPECTRO_RUNTIME_DLL_DIRS})
foreach(module Core Gui Widgets)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}/Qt6${module}.dll DESTINATION .)
endforeach()
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
install(FILES ${qt_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_plugins}/styles/qmodernwindowsstyle.dll DESTINATION styles)
install(FILES assets/uv_icon.png DESTINATION .)
install(FILES LICENSE DESTINATION licenses RENAME spectrophotometer.txt)

# Who publishes the program: the installer's manufacturer, the program file's company.
set(SPECTRO_PUBLISHER "Orvandel" CACHE STRING "Publisher named by the Windows installer")

# The icon, in the sizes Windows asks for, and the version, in the program's resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SPECTRO_WINDOWS_ICON ${CMAKE_CURRENT_BINARY_DIR}/windows/uv_icon.ico)
add_custom_command(OUTPUT ${SPECTRO_WINDOWS_ICON}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make_icon.py
        ${CMAKE_CURRENT_SOURCE_DIR}/assets/uv_icon.png ${SPECTRO_WINDOWS_ICON}
    DEPENDS assets/uv_icon.png packaging/windows/make_icon.py
    COMMENT "Scaling the icon for Windows (Pillow)"
    VERBATIM)
enable_language(RC)
configure_file(packaging/windows/spectrophotometer.rc.in windows/spectrophotometer.rc @ONLY)
set(resources ${CMAKE_CURRENT_BINARY_DIR}/windows/spectrophotometer.rc)
set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${SPECTRO_WINDOWS_ICON})
target_sources(spectrophotometer PRIVATE ${resources})
# No link time in the program: the same sources give the same file.
target_link_options(spectrophotometer PRIVATE -Wl,--no-insert-timestamp)

# The licence texts of what the folder holds, beside the program's own: Debian's records of the
# sources that Qt's base (with the libraries bundled into it), the compiler's runtime libraries
# (libstdc++, libgcc, winpthreads) and the firmware's avr-libc were built from, and every licence
# text from Debian's common-licenses that those records name.
set(SPECTRO_WINDOWS_NOTICES
    "Qt=/usr/share/doc/libqt6core6t64/copyright"
    "gcc-runtime=/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
    "mingw-w64=/usr/share/doc/mingw-w64-x86-64-dev/copyright"
    CACHE STRING "Licence records installed for Windows, as name=file")
set(notices ${SPECTRO_WINDOWS_NOTICES})
if(SPECTRO_FIRMWARE)
    list(APPEND notices "avr-libc=/usr/share/doc/avr-libc/copyright")
endif()
set(common_licenses)
foreach(notice IN LISTS notices)
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${notice}")
    if(NOT matched OR NOT EXISTS "${CMAKE_MATCH_2}")
        message(FATAL_ERROR "No licence record \"${notice}\" for the Windows folder")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(record ${CMAKE_MATCH_2})
    install(FILES ${record} DESTINATION licenses RENAME ${name}.txt)
    file(READ ${record} text)
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${text}")
    list(APPEND common_licenses ${named})
endforeach()
list(REMOVE_DUPLICATES common_licenses)
foreach(path IN LISTS common_licenses)
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "A licence record names ${path}, which is missing")
    endif()
    get_filename_component(name ${path} NAME)
    file(REAL_PATH ${path} real) # GPL is a link to GPL-3
    install(FILES ${real} DESTINATION licenses/common-licenses RENAME ${name}.txt)
endforeach()

# The portable zip and the installer, made whenever the program is built.
option(SPECTRO_WINDOWS_PACKAGES "Make the Windows installer (needs wixl) and the portable zip" OFF)
if(SPECTRO_WINDOWS_PACKAGES)
    set(SPECTRO_VERSION_LABEL ${PROJECT_VERSION} CACHE STRING
        "The version that names the installer and the zip (a snapshot's, between releases)")
    set(SPECTRO_BUILD_ID "" CACHE STRING
        "What the installer's product and package codes are derived from, with the version")
    if(NOT SPECTRO_LAB_GUIDE)
        message(FATAL_ERROR "The Windows installer's Start menu opens the lab guide: "
            "SPECTRO_LAB_GUIDE must be ON")
    endif()
    # Debian: wixl, msitools, zip, faketime.
    find_program(WIXL wixl REQUIRED)
    find_program(WIXL_HEAT wixl-heat REQUIRED)
    find_program(MSIBUILD msibuild REQUIRED)
    find_program(ZIP_PROGRAM zip REQUIRED)
    find_program(FAKETIME faketime REQUIRED)
    configure_file(packaging/windows/spectrophotometer.wxs.in windows/spectrophotometer.wxs @ONLY)
    set(SPECTRO_WINDOWS_STAGE ${PROJECT_BINARY_DIR}/windows/stage)
    set(SPECTRO_WINDOWS_MSI ${PROJECT_BINARY_DIR}/spectrophotometer-${SPECTRO_VERSION_LABEL}-x64.msi)
    set(SPECTRO_WINDOWS_ZIP
        ${PROJECT_BINARY_DIR}/spectrophotometer-${SPECTRO_VERSION_LABEL}-windows-x64.zip)
    add_custom_target(windows_packages ALL
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSTAGE=${SPECTRO_WINDOWS_STAGE}
            -DZIP=${SPECTRO_WINDOWS_ZIP} -DMSI=${SPECTRO_WINDOWS_MSI}
            -DWXS=${PROJECT_BINARY_DIR}/windows/spectrophotometer.wxs -DICON=${SPECTRO_WINDOWS_ICON}
            -DVERSION=${PROJECT_VERSION} -DLABEL=${SPECTRO_VERSION_LABEL}
            -DBUILD_ID=${SPECTRO_BUILD_ID} -DPUBLISHER=${SPECTRO_PUBLISHER}
            -DSTRIP=${CMAKE_STRIP} -DZIP_PROGRAM=${ZIP_PROGRAM} -DWIXL=${WIXL}
            -DWIXL_HEAT=${WIXL_HEAT} -DMSIBUILD=${MSIBUILD} -DFAKETIME=${FAKETIME}
            -P ${PROJECT_SOURCE_DIR}/cmake/windows_packages.cmake
        BYPRODUCTS ${SPECTRO_WINDOWS_MSI} ${SPECTRO_WINDOWS_ZIP}
        COMMENT "The Windows folder, its zip and its installer"
        VERBATIM)
    add_dependencies(windows_packages spectrophotometer spectro_lab_guide)
    if(TARGET spectro_firmware)
        add_dependencies(windows_packages spectro_firmware)
    endif()
    if(BUILD_TESTING)
        # The installer under Wine: install, start from the Start menu (a screenshot of the
        # window), upgrade, refuse the older, remove.
        add_test(NAME test_windows_installer COMMAND ${PROJECT_SOURCE_DIR}/tests/wine_msi.sh
            ${SPECTRO_WINDOWS_MSI} ${WIXL} ${PROJECT_BINARY_DIR}/windows/spectrophotometer.wxs
            ${SPECTRO_WINDOWS_STAGE}/files.wxs ${SPECTRO_WINDOWS_STAGE}/Spectrophotometer
            ${SPECTRO_WINDOWS_ICON} ${PROJECT_BINARY_DIR}/window-windows.png)
        set_tests_properties(test_windows_installer PROPERTIES TIMEOUT 600)
        # Each library imported by the folder's programs and libraries is shipped or Windows' own.
        add_test(NAME test_windows_imports COMMAND ${CMAKE_COMMAND}
            -DOBJDUMP=${CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND}
            -DFOLDER=${SPECTRO_WINDOWS_STAGE}/Spectrophotometer
            -P ${PROJECT_SOURCE_DIR}/tests/test_windows_imports.cmake)
    endif()
endif()
