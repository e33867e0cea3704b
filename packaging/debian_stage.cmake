# Run by CPack on the staged files before it builds the .deb: checks that the release notes
# name this version, and puts the files in the shape Debian expects (what dh_strip,
# dh_installchangelogs and dh_compress do for a Debian source package).

foreach(source CHANGELOG METAINFO)
  if(NOT CPACK_VERADIN_${source}_VERSION STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "the project is at version ${CPACK_PACKAGE_VERSION} but the newest "
                        "release in the ${source} is ${CPACK_VERADIN_${source}_VERSION}: "
                        "add this release to packaging/debian/changelog and "
                        "packaging/org.veradin.Veradin.metainfo.xml")
  endif()
endforeach()

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${root}/share/doc/veradin)
  message(FATAL_ERROR "no staged files under ${root}")
endif()

# Manual pages that were installed uncompressed.
file(GLOB_RECURSE manual_pages ${root}/share/man/*)
foreach(page ${manual_pages})
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9 -n -f ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# CPack has stripped the programs; the compiler's notes go too, as dh_strip does.
file(GLOB programs ${root}/bin/*)
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

execute_process(COMMAND gzip -9 -n -c ${CPACK_VERADIN_DEBIAN_CHANGELOG}
                OUTPUT_FILE ${root}/share/doc/veradin/changelog.Debian.gz
                COMMAND_ERROR_IS_FATAL ANY)

# The desktop's caches belong to the system, which rebuilds them through its triggers.
file(GLOB stray LIST_DIRECTORIES true ${root}/share/mime/*)
list(FILTER stray EXCLUDE REGEX "/packages$")
if(stray)
  message(FATAL_ERROR "the staged files hold a MIME cache: ${stray}")
endif()
