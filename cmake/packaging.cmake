# Installation as a desktop program (cmake --install) and the Debian package made from it (cpack).
# Included at the end of the top-level CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

# The reverse-domain id names the menu entry, its icon and the AppStream data; the program
# announces it as its desktop file name.
set(SPECTRO_APP_ID io.github.orvandel.spectrophotometer)
set(SPECTRO_HOMEPAGE "https://github.com/orvandel/spectrophotometer"
    CACHE STRING "Project home page, named in the package and its AppStream data")
set(SPECTRO_SCREENSHOT_URL "${SPECTRO_HOMEPAGE}/raw/HEAD/docs/window.png"
    CACHE STRING "Where software centres fetch docs/window.png from")
set(SPECTRO_PACKAGE_MAINTAINER "Orvandel <orvandel@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package")
# SPDX expression for AppStream; keep in step with packaging/copyright.in.
set(SPECTRO_PROJECT_LICENSE LicenseRef-proprietary)
# The date of this version, for the AppStream release and the Debian changelog.
set(SPECTRO_RELEASE_DATE 2026-12-16)
set(SPECTRO_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

# Debian wants documentation compressed to the maximum and without a time stamp (gzip -9n).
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

# We install no libraries of our own: no run path into the installation (Debian's policy, too).
if(LINUX)
    set_target_properties(spectrophotometer PROPERTIES INSTALL_RPATH "")
endif()
install(TARGETS spectrophotometer
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)

# In the build tree the virtual instrument keeps its short name, which run.sh uses; installed
# next to other programs it gets one that cannot clash.
if(TARGET virtual-instrument)
    set(instrument_name spectrophotometer-virtual-instrument${CMAKE_EXECUTABLE_SUFFIX})
    install(PROGRAMS $<TARGET_FILE:virtual-instrument>
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${instrument_name})
    # install(PROGRAMS) neither drops the build tree's run path nor strips, as install(TARGETS)
    # does; do both here.
    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${instrument_name}")
        install(CODE "file(RPATH_REMOVE FILE \"${installed}\")")
        if(CMAKE_STRIP)
            install(CODE "
                if(CMAKE_INSTALL_DO_STRIP)
                    execute_process(COMMAND \"${CMAKE_STRIP}\" \"${installed}\"
                        COMMAND_ERROR_IS_FATAL ANY)
                endif()")
        endif()
    endif()
endif()

set(firmware_dir ${CMAKE_INSTALL_DATADIR}/spectrophotometer/firmware)
install(FILES firmware/spectrophotometer/spectrophotometer.ino
    DESTINATION ${firmware_dir}/spectrophotometer)
install(FILES packaging/firmware-README.md DESTINATION ${firmware_dir} RENAME README.md)
if(TARGET spectro_firmware)
    get_target_property(firmware_elf spectro_firmware FIRMWARE_ELF)
    string(REGEX REPLACE "\\.elf$" ".hex" firmware_hex "${firmware_elf}")
    install(FILES ${firmware_hex} DESTINATION ${firmware_dir})
endif()

if(UNIX AND NOT APPLE)
    configure_file(packaging/spectrophotometer.desktop.in ${SPECTRO_APP_ID}.desktop @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${SPECTRO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
endif()

if(LINUX)
    # udev reads /usr/lib/udev and /usr/local/lib/udev, never the multiarch library folder.
    install(FILES packaging/70-spectrophotometer.rules DESTINATION lib/udev/rules.d)
endif()

set(CPACK_PACKAGE_NAME spectrophotometer)
set(CPACK_PACKAGE_VENDOR Orvandel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "absorbance and concentration from an Arduino photometer")
set(CPACK_PACKAGE_DESCRIPTION "\
The desktop program of a home-made visible-light spectrophotometer, for lab
users, teachers and students. An Arduino board measures the light through a
sample with a light-dependent resistor and sends one voltage per line over a
USB serial port. The program shows the voltage and the absorbance against a
blank, records calibration standards, fits and plots the least-squares line
and turns an unknown sample's absorbance into a concentration.
.
The package also holds the board's firmware with its wiring notes, a virtual
instrument that stands in for the board, and a udev rule that lets the user
at the desktop open the board's port.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${SPECTRO_HOMEPAGE})
set(CPACK_PACKAGE_CONTACT ${SPECTRO_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(LINUX)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SPECTRO_PACKAGE_MAINTAINER})
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Without it Qt runs under Wayland through XWayland.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
    set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

    set(SPECTRO_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
    set(deb_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/deb-doc)
    configure_file(packaging/copyright.in ${deb_doc_dir}/copyright @ONLY)
    configure_file(packaging/changelog.Debian.in ${deb_doc_dir}/changelog.Debian @ONLY)
    spectro_gzip(${deb_doc_dir}/changelog.Debian ${deb_doc_dir}/changelog.Debian.gz)
    install(FILES ${deb_doc_dir}/copyright ${deb_doc_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
