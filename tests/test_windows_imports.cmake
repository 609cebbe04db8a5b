# SPDX-License-Identifier: GPL-3.0-or-later
# Every library that a program or library of the Windows folder imports is shipped in the folder or
# is one of Windows' own (named below, each on every Windows 10 and 11), read with the compiler's
# objdump -p. The check is first shown to fail on the folder with Qt6Core.dll taken away.
#     cmake -DOBJDUMP=<objdump> -DFOLDER=<the folder> -P test_windows_imports.cmake
cmake_minimum_required(VERSION 3.25)

# Windows' own libraries, and its API sets (api-ms-win-*), which every Windows since 8 resolves.
set(windows_dlls advapi32 authz comdlg32 d3d9 d3d11 d3d12 dwmapi dwrite dxgi gdi32 imm32 kernel32
    mpr msvcrt netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme
    version winmm ws2_32 wtsapi32)
list(TRANSFORM windows_dlls APPEND .dll)

file(GLOB_RECURSE binaries ${FOLDER}/*.exe ${FOLDER}/*.dll)
if(NOT binaries)
    message(FATAL_ERROR "No program or library in ${FOLDER}")
endif()
set(imports)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" named "${dump}")
    file(RELATIVE_PATH name ${FOLDER} ${binary})
    foreach(entry IN LISTS named)
        string(REGEX REPLACE "^DLL Name: " "" dll "${entry}")
        string(STRIP "${dll}" dll)
        string(TOLOWER "${dll}" dll)
        list(APPEND imports "${name}=${dll}")
    endforeach()
endforeach()

# unresolved(<out> <shipped libraries...>): "<binary> imports <library>" for each import that is
# neither shipped nor Windows' own. Windows matches names without regard to case.
function(unresolved out)
    set(shipped ${ARGN})
    list(TRANSFORM shipped TOLOWER)
    set(left)
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^(.*)=(.*)$" "\\1;\\2" pair "${import}")
        list(GET pair 0 binary)
        list(GET pair 1 dll)
        if(NOT dll IN_LIST shipped AND NOT dll IN_LIST windows_dlls AND NOT dll MATCHES "^api-ms-win-")
            list(APPEND left "${binary} imports ${dll}")
        endif()
    endforeach()
    set(${out} "${left}" PARENT_SCOPE)
endfunction()

set(shipped)
foreach(binary IN LISTS binaries)
    get_filename_component(name ${binary} NAME)
    list(APPEND shipped ${name})
endforeach()
set(without_core ${shipped})
list(REMOVE_ITEM without_core Qt6Core.dll)
unresolved(left ${without_core})
if(NOT "spectrophotometer.exe imports qt6core.dll" IN_LIST left)
    message(FATAL_ERROR "Without Qt6Core.dll the check sees nothing amiss: ${left}")
endif()
message(STATUS "without Qt6Core.dll: ${left}")

unresolved(left ${shipped})
if(left)
    string(REPLACE ";" "\n  " left "${left}")
    message(FATAL_ERROR "Neither shipped nor Windows' own:\n  ${left}")
endif()
list(LENGTH binaries n)
list(LENGTH imports m)
message(STATUS "${m} imports of ${n} programs and libraries: each shipped or Windows' own")
