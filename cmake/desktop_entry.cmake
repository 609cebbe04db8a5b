# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cmake --install (and so by dh_auto_install): writes the menu entry with the lab guide's
# path under the prefix installed to, which only then is known (the packages install to /usr, a
# build to /usr/local or to --prefix). Takes DESKTOP_IN, DESKTOP_OUT and GUIDE, the guide's absolute path.
# A path that holds anything but letters, digits and / . _ + - is quoted in the Exec key, with
# the escapes freedesktop.org's rules for desktop entries ask for.
# A relative --prefix is taken from the folder cmake --install runs in, as the files are.
get_filename_component(GUIDE "${GUIDE}" ABSOLUTE)
set(argument "${GUIDE}")
if(argument MATCHES "[^-A-Za-z0-9/._+]")
    foreach(char "\\" "\"" "`" "$")
        string(REPLACE "${char}" "\\${char}" argument "${argument}")
    endforeach()
    set(argument "\"${argument}\"")
    # The key's value is itself a string, with its own backslash escapes.
    string(REPLACE "\\" "\\\\" argument "${argument}")
endif()
string(REPLACE "%" "%%" argument "${argument}")
file(READ "${DESKTOP_IN}" entry)
string(REPLACE "@SPECTRO_LAB_GUIDE_ARGUMENT@" "${argument}" entry "${entry}")
# Rewritten only when it changes, so that an unchanged entry keeps its time and installs as usual.
set(old "")
if(EXISTS "${DESKTOP_OUT}")
    file(READ "${DESKTOP_OUT}" old)
endif()
if(NOT old STREQUAL entry)
    file(WRITE "${DESKTOP_OUT}" "${entry}")
endif()
