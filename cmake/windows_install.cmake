# SPDX-License-Identifier: GPL-3.0-or-later
# The program's folder on Windows (cmake --install), which the installer and the portable zip
# hold: the program and its icon, the libraries it loads (Qt's, and the compiler's found from the
# program's imports), the Qt plugins it needs (the windows platform and the Windows styles), the
# firmware notes. Included by cmake/packaging.cmake for a build for Windows.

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
