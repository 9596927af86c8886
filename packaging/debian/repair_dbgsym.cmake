# Run by cpack (CPACK_POST_BUILD_SCRIPTS) once the packages are made. The -dbgsym package
# of CMake 3.25's CPackDeb lists the build machine's absolute paths in its md5sums and has
# no documentation directory. This repacks it the way debhelper makes one: md5sums of its
# own paths, /usr/share/doc/<name>-dbgsym pointing at the main package's directory (its
# copyright and changelog), a Source field naming the main package, debug files not
# executable.
find_program(P8_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(root ${package}.tree)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${P8_DPKG_DEB} --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)

  file(READ ${root}/DEBIAN/control control)
  if(NOT control MATCHES "(^|\n)Package: ([^\n]+)")
    message(FATAL_ERROR "${package}: no Package field")
  endif()
  set(name ${CMAKE_MATCH_2})
  if(NOT control MATCHES "(^|\n)Depends: ([^ \n]+) \\(=")
    message(FATAL_ERROR "${package}: no Depends field on the main package")
  endif()
  set(main ${CMAKE_MATCH_2})
  if(NOT control MATCHES "(^|\n)Source: ")
    file(WRITE ${root}/DEBIAN/control "Source: ${main}\n${control}")
  endif()

  set(directory_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  foreach(directory usr/share usr/share/doc)
    file(MAKE_DIRECTORY ${root}/${directory})
    file(CHMOD ${root}/${directory} PERMISSIONS ${directory_mode})
  endforeach()
  file(CREATE_LINK ${main} ${root}/usr/share/doc/${name} SYMBOLIC)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${root}/${file})
      continue()
    endif()
    file(CHMOD ${root}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${root}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")

  file(REMOVE ${package})
  execute_process(COMMAND ${P8_DPKG_DEB} --root-owner-group --build ${root} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
