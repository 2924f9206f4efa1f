# Run by CPack while it lays out the package: copyright, the changelog and the manual page, the
# latter two compressed as Debian wants them (gzip -9n).
set(deb_dir ${CMAKE_CURRENT_LIST_DIR})
set(usr "$ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${usr}/share/doc/tessaro" "${usr}/share/man/man1")
file(COPY "${deb_dir}/copyright" DESTINATION "${usr}/share/doc/tessaro"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(pair "changelog;share/doc/tessaro/changelog.Debian.gz" "../tessaro.1;share/man/man1/tessaro.1.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  execute_process(COMMAND gzip -9 -n -c "${deb_dir}/${source}" OUTPUT_FILE "${usr}/${target}" RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed")
  endif()
endforeach()
