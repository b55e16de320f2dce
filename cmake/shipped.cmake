# What makes a program one that ships in the release zips, in one call per program:
#
#   qm_shipped_program(TARGET "File description")
#
# On Windows it gives TARGET a version resource made from the project's one version (FileVersion,
# ProductVersion, ProductName, FileDescription, OriginalFilename, LegalCopyright) and the
# application manifest of every shipped program (cmake/program.manifest.in), and lists its exe
# in shipped.txt of the build folder, which scripts/package.sh reads to fill the zip, and adds it to
# the target `shipped` that the package builds. In the native build it does nothing: the
# resource and the zips are Windows matters.
#
# Also here: what makes every Windows file of the build the same bytes from any folder at any
# time, since the package must be reproducible from the commit alone.

set(QM_COPYRIGHT "Copyright (C) 2026 The Quillmere developers. MIT License.")
set(QM_SHIPPED_LIST ${CMAKE_BINARY_DIR}/shipped.txt)

if(NOT QM_TARGET STREQUAL "native")
    # No time of the build in the files: the PE header's and the export directory's time stamps
    # are written as 0 (windres already writes 0 into the resource directory).
    add_link_options(-Wl,--no-insert-timestamp)
    # No folder of the build machine in the files: whatever records a source or build path
    # (__FILE__, debug info if ever switched on) records it relative to the tree instead.
    add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                        -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
    add_custom_target(shipped)
    # Written anew at each configure; each call below adds its program's line.
    file(WRITE ${QM_SHIPPED_LIST} "")
    # The version the zips are named with, for scripts/package.sh.
    file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")
endif()

function(qm_shipped_program target description)
    if(QM_TARGET STREQUAL "native")
        return()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(QM_RC_DESCRIPTION "${description}")
    set(QM_RC_NAME "${name}")
    set(QM_RC_FILE "${name}.exe")
    set(QM_RC_COPYRIGHT "${QM_COPYRIGHT}")
    set(QM_RC_MANIFEST ${CMAKE_BINARY_DIR}/versioninfo/${target}.manifest)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/program.manifest.in ${QM_RC_MANIFEST} @ONLY)
    set(rc ${CMAKE_BINARY_DIR}/versioninfo/${target}.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/versioninfo.rc.in ${rc} @ONLY)
    # windres reads the manifest when it compiles the .rc; a changed manifest must rebuild it.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QM_RC_MANIFEST})
    target_sources(${target} PRIVATE ${rc})
    # Without symbols and the static runtime's debug sections, which carry the paths of the
    # machine that built the toolchain and no use to a user.
    target_link_options(${target} PRIVATE -s)
    add_dependencies(shipped ${target})
    file(APPEND ${QM_SHIPPED_LIST} "${name}.exe\n")
endfunction()
