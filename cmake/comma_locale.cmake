# SPDX-License-Identifier: GPL-3.0-or-later
# The decimal-comma locale (de_DE.UTF-8) that tests and fuzz targets run under, made in the build
# folder from the C library's locale sources (Debian: locales) and found through LOCPATH: nothing
# is added to the system, and nothing depends on the locales the system happens to have. localedef
# is the build machine's own, in a cross build too: the files it writes serve the C library of
# either architecture.
#     spectro_comma_locale(<folder>)   the target comma_locale makes <folder>/de_DE.UTF-8
function(spectro_comma_locale folder)
    find_program(LOCALEDEF localedef REQUIRED)
    set(locale ${folder}/de_DE.UTF-8)
    add_custom_command(OUTPUT ${locale}/LC_NUMERIC
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${locale}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${LOCALEDEF} -i de_DE -f UTF-8 ${locale}
        COMMENT "Making the de_DE.UTF-8 locale"
        VERBATIM)
    add_custom_target(comma_locale ALL DEPENDS ${locale}/LC_NUMERIC)
endfunction()
