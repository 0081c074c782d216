# The publisher as a Debian package (cpack -G DEB), for the people who run a
# patch server. The launcher is not installed: studios ship it with their
# game as a self-contained bundle (scripts/bundle.sh).
install(TARGETS tarn-publish RUNTIME DESTINATION bin)

find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(man_page ${CMAKE_BINARY_DIR}/man/tarn-publish.1)
  add_custom_command(OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=write the files a game patch server serves"
            --output=${man_page} $<TARGET_FILE:tarn-publish>
    COMMAND ${GZIP} -9nf ${man_page}
    DEPENDS tarn-publish
    VERBATIM
    COMMENT "Man page of tarn-publish from its --help")
  add_custom_target(tarn-publish-man ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION share/man/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn-publish)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TarnUpdater maintainers <tarn-updater@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publisher of game patch trees for the TarnUpdater launcher")
set(CPACK_PACKAGE_DESCRIPTION
  "tarn-publish turns a game directory into what a patch server serves: every
file compressed on its own with bzip2 and the patch list that the TarnUpdater
launcher reads. It can upload the result to a bucket with rclone, copies first
and the list last.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "rclone, nginx | httpd")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
