# SPDX-License-Identifier: GPL-3.0-or-later
# The program's folder for Windows, installed and stripped, packed as a portable zip and as an
# installer (wixl, from msitools), both reproducible: every file time is SOURCE_DATE_EPOCH's, the
# zip's entries are in one order, and the installer's product and package codes are derived from
# the version and the build's id (the commit) instead of drawn at random.
#     cmake -DBUILD_DIR=<build> -DSTAGE=<folder> -DZIP=<file> -DMSI=<file> -DWXS=<file>
#           -DICON=<.ico> -DVERSION=<1.0.0> -DLABEL=<version named> -DBUILD_ID=<commit>
#           -DPUBLISHER=<name> -DSTRIP=<strip> -DZIP_PROGRAM=<zip> -DWIXL=<wixl>
#           -DWIXL_HEAT=<wixl-heat> -DMSIBUILD=<msibuild> -DFAKETIME=<faketime>
#           -P windows_packages.cmake
# The folder is <STAGE>/Spectrophotometer; the installer's file list, <STAGE>/files.wxs.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    # A build by hand: the time of the commit checked out, else a fixed one.
    execute_process(COMMAND git -C ${CMAKE_CURRENT_LIST_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch 315532800) # 1980-01-01, the earliest time a zip holds
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
set(folder ${STAGE}/Spectrophotometer)

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${folder}
    --component program --strip OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# install(TARGETS) strips the program; the libraries beside it are stripped here.
file(GLOB_RECURSE libraries ${folder}/*.dll)
foreach(library IN LISTS libraries)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${library} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${STAGE} ${folder}/*)
list(SORT files)
execute_process(COMMAND touch -h -d @${epoch} ${folder} ${files}
    WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
set(regular_files)
foreach(f IN LISTS files)
    if(NOT IS_DIRECTORY ${STAGE}/${f})
        list(APPEND regular_files ${f})
    endif()
endforeach()
string(REPLACE ";" "\n" list_text "${regular_files}")
file(WRITE ${STAGE}/files.txt "${list_text}\n")

# Info-ZIP's zip without the extra fields (-X), whose Unix times hold the inode's change time, with
# no folder entries (-D), each time the DOS time of SOURCE_DATE_EPOCH in UTC.
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q -9 ${ZIP} -@
    INPUT_FILE ${STAGE}/files.txt WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)

# The codes: a new product code for each version and build, so that a newer build replaces the one
# installed (the upgrade code, in the .wxs, stays), and a package code for each installer.
set(namespace 46E6FE65-CEF7-433D-9043-D7B54669C4E3)
string(UUID product_code NAMESPACE ${namespace} NAME "product ${VERSION} ${BUILD_ID}" TYPE SHA1
    UPPER)
string(UUID package_code NAMESPACE ${namespace} NAME "package ${LABEL} ${BUILD_ID}" TYPE SHA1
    UPPER)
execute_process(COMMAND ${WIXL_HEAT} --prefix Spectrophotometer/ --directory-ref INSTALLDIR
    --component-group ProgramFiles --var var.SourceDir --win64
    INPUT_FILE ${STAGE}/files.txt OUTPUT_FILE ${STAGE}/files.wxs WORKING_DIRECTORY ${STAGE}
    COMMAND_ERROR_IS_FATAL ANY)
# wixl-heat names each folder at random: the folders are numbered in their order instead.
file(READ ${STAGE}/files.wxs wxs)
string(REGEX MATCHALL "<Directory Id=\"dir[0-9A-F]+\"" folders "${wxs}")
set(n 0)
foreach(f IN LISTS folders)
    math(EXPR n "${n} + 1")
    string(REPLACE "${f}" "<Directory Id=\"folder${n}\"" wxs "${wxs}")
endforeach()
file(WRITE ${STAGE}/files.wxs "${wxs}")
# wixl dates the installer and its files by the clock, and draws its package code: the clock is
# stopped at SOURCE_DATE_EPOCH for it (faketime), and msibuild writes the package code.
file(REMOVE ${MSI})
string(TIMESTAMP frozen "%Y-%m-%d %H:%M:%S" UTC) # SOURCE_DATE_EPOCH's, the clock stopped there
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f ${frozen}
    ${WIXL} --arch x64 -o ${MSI} -D SourceDir=${folder} -D Version=${VERSION} -D Label=${LABEL}
    -D ProductCode=${product_code} -D Icon=${ICON} -D Win64=yes ${WXS} ${STAGE}/files.wxs
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSIBUILD} ${MSI} -s "Spectrophotometer ${LABEL}" "${PUBLISHER}" "x64;1033"
    {${package_code}} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Windows: ${ZIP}, ${MSI} (product code {${product_code}})")
